#include "table/table_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "table/seat_names.h"
#include "table/table_view_fixture.h"
#include "testing/scratch_folder.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::card;
using testing::cards;
using testing::collect;

// The asks of a table game that has no view yet: prompts, pending choices and answers alone.
class TableGameAsksTest : public ::testing::Test {
 protected:
  TableGameAsksTest() : settings_(memory_) {
    AppStrings::load(englishLocale());
    game_ = std::make_unique<TableGame>(settings_, scheduler_, testing::tableArt(),
                                        TableMatchSetup{.seed = 7},
                                        std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
  }
  ~TableGameAsksTest() override { scope_.cancelAll(); }

  template <typename T>
  std::shared_ptr<Answer<T>> ask(Task<T> task) {
    auto out = std::make_shared<Answer<T>>();
    scope_.spawn(collect<T>(std::move(task), out));
    scheduler_.runDue();
    return out;
  }
  template <typename P>
  P* shown() {
    return dynamic_cast<P*>(game_->prompts().currentPrompt().get());
  }
  BidRequest bid(const char* hand, Points high, bool mustOpen) {
    BidRequest r;
    r.hand = shareCards(cards(hand));
    r.currentHigh = high;
    r.mustOpen = mustOpen;
    return r;
  }
  DistributionRequest distribution() {
    DistributionRequest r;
    r.hand = shareCards(cards("AH KH QH JH 10H 9H AS 10S KS QS"));
    r.seat = 0;
    r.opponents = {1, 2};
    r.contract = 100;
    return r;
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  VirtualScheduler scheduler_;
  GameLog log_;
  std::unique_ptr<TableGame> game_;
  TaskScope scope_;
};

TEST_F(TableGameAsksTest, BidCases) {
  struct Case {
    const char* name;
    bool confirmSteps;
    const char* hand;
    Points high;
    bool mustOpen;
    // An answer at once, with no panel.
    std::optional<AuctionCall> atOnce;
    // Otherwise the panel's minimum and maximum, and whether it passes by itself.
    Points minimum, maximum;
    bool passesAfter1800;
  };
  const char* strong = "AH KH QH AS KS QS AD";
  const char* weak = "9H JH 9S JS 9D JD 9C";
  const Case cases[] = {
      {"must open, at once", false, weak, 0, true, AuctionCall::bid(100), 0, 0, false},
      {"must open with confirm steps", true, weak, 0, true, std::nullopt, 100, 100, false},
      {"free bid", false, strong, 100, false, std::nullopt, 105, 0, false},
      {"no legal bid passes itself", false, weak, 120, false, std::nullopt, 125, 0, true},
      {"no legal bid waits with confirm steps", true, weak, 120, false, std::nullopt, 125, 0,
       false},
  };
  for (const auto& c : cases) {
    settings_.setConfirmSteps(c.confirmSteps);
    auto out = ask(game_->askBid(bid(c.hand, c.high, c.mustOpen)));
    if (c.atOnce) {
      EXPECT_EQ(out->value, c.atOnce) << c.name;
      EXPECT_EQ(game_->prompts().currentPrompt(), nullptr) << c.name;
      continue;
    }
    auto* panel = shown<BidPrompt>();
    ASSERT_NE(panel, nullptr) << c.name;
    EXPECT_EQ(panel->minimum, c.minimum) << c.name;
    EXPECT_EQ(panel->autoPass, !c.confirmSteps) << c.name;
    scheduler_.advance(1800ms);
    if (c.passesAfter1800) {
      EXPECT_EQ(out->value, AuctionCall::passCall()) << c.name;
      continue;
    }
    EXPECT_FALSE(out->value) << c.name;
    panel->pass();
    EXPECT_EQ(out->value, AuctionCall::passCall()) << c.name;
  }
}

TEST_F(TableGameAsksTest, GiftLoopWithItsUndoPrompt) {
  auto out = ask(game_->askDistribution(distribution()));
  ASSERT_TRUE(game_->hasPendingChoice());
  game_->chooseGiftCard(card("9H"));
  game_->chooseGiftCard(card("9H"));  // a card already chosen counts once
  EXPECT_EQ(game_->chosenCards().size(), 1u);
  game_->chooseGiftCard(card("JH"));
  scheduler_.runDue();
  auto* undo = shown<UndoPrompt>();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->anchor(), PromptAnchor::belowTableCards);
  undo->undo();
  scheduler_.runDue();
  // Asked again, and this time kept by itself after 1.75 s.
  ASSERT_TRUE(game_->hasPendingChoice());
  game_->chooseGiftCard(card("QS"));
  game_->chooseGiftCard(card("10H"));
  scheduler_.runDue();
  ASSERT_NE(shown<UndoPrompt>(), nullptr);
  scheduler_.advance(1749ms);
  EXPECT_FALSE(out->value);
  scheduler_.advance(1ms);
  ASSERT_TRUE(out->value);
  EXPECT_EQ(*out->value, (std::vector<CardGift>{{card("QS"), 1}, {card("10H"), 2}}));
}

TEST_F(TableGameAsksTest, PlayOrGiveUpThenDiscardAndRaiseFromStorage) {
  auto decided = ask(game_->askPlayOrGiveUp(distribution()));
  auto* choice = shown<PlayOrGiveUpPrompt>();
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->contract, 100);
  choice->play();
  scheduler_.runDue();
  game_->chooseGiftCard(card("9H"));
  game_->chooseGiftCard(card("JH"));
  scheduler_.runDue();
  shown<UndoPrompt>()->accept();
  scheduler_.runDue();
  auto* contract = shown<ContractPrompt>();
  ASSERT_NE(contract, nullptr);
  EXPECT_TRUE(contract->canGiveUp);
  contract->raiseTo(120);
  scheduler_.runDue();
  EXPECT_EQ(decided->value, false);
  // The engine's discard and raise asks: answered at once, no panel.
  auto gifts = ask(game_->askDistribution(distribution()));
  EXPECT_EQ(game_->prompts().currentPrompt(), nullptr);
  ASSERT_TRUE(gifts->value);
  EXPECT_EQ(*gifts->value, (std::vector<CardGift>{{card("9H"), 1}, {card("JH"), 2}}));
  RaiseRequest raise;
  raise.hand = shareCards(cards("AH KH QH 10H AS 10S KS QS"));
  raise.contract = 100;
  auto raised = ask(game_->askFinalContract(raise));
  EXPECT_EQ(game_->prompts().currentPrompt(), nullptr);
  EXPECT_EQ(raised->value, std::optional<std::optional<Points>>(120));
}

// A table without a runner of its own (a network table) asks the scorer with what the request
// tells: an opponent on the barrel gets nothing for the hand given up.
TEST_F(TableGameAsksTest, TheGiveUpPromptCarriesWhatTheScorerMakesOfIt) {
  DistributionRequest request = distribution();
  request.rules = Agreements{}.copyWith({.winningScore = 500, .barrelThreshold = 380});
  request.runningScores = {0, 380, 100};
  request.onBarrel = {false, true, false};
  auto decided = ask(game_->askPlayOrGiveUp(request));
  auto* choice = shown<PlayOrGiveUpPrompt>();
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->changes, (std::array<Points, 3>{-100, 0, 60}));
  choice->giveUp();
  scheduler_.runDue();
  EXPECT_EQ(decided->value, true);
}

TEST_F(TableGameAsksTest, OnlyRealQuestionsTakeUndoMarks) {
  // The forced opening bid, twice: no mark, so nothing to undo.
  for (int i = 0; i < 2; ++i) ask(game_->askBid(bid("9H JH 9S JS 9D JD 9C", 0, true)));
  EXPECT_EQ(game_->match().undoPoint(), std::nullopt);
  // The widow decision marks once; the discard and raise answered from it take none.
  auto decided = ask(game_->askPlayOrGiveUp(distribution()));
  shown<PlayOrGiveUpPrompt>()->play();
  scheduler_.runDue();
  game_->chooseGiftCard(card("9H"));
  game_->chooseGiftCard(card("JH"));
  scheduler_.runDue();
  shown<UndoPrompt>()->accept();
  scheduler_.runDue();
  shown<ContractPrompt>()->keepContract();
  scheduler_.runDue();
  ask(game_->askDistribution(distribution()));
  RaiseRequest raise;
  raise.hand = shareCards(cards("AH KH QH 10H AS 10S KS QS"));
  ask(game_->askFinalContract(raise));
  EXPECT_EQ(game_->match().undoPoint(), std::nullopt);
  // The next real question: the widow decision becomes the undo point.
  PlayContext play;
  play.legalCards = cards("AH");
  ask(game_->requestCardPlay(play));
  EXPECT_TRUE(game_->match().undoPoint().has_value());
}

TEST_F(TableGameAsksTest, GiveUpFromTheContractPanel) {
  auto decided = ask(game_->askPlayOrGiveUp(distribution()));
  shown<PlayOrGiveUpPrompt>()->play();
  scheduler_.runDue();
  game_->chooseGiftCard(card("9H"));
  game_->chooseGiftCard(card("JH"));
  scheduler_.runDue();
  shown<UndoPrompt>()->accept();
  scheduler_.runDue();
  shown<ContractPrompt>()->giveUp();
  scheduler_.runDue();
  EXPECT_EQ(decided->value, true);
}

TEST_F(TableGameAsksTest, AutomaticAnswersOfWhatIsPending) {
  PlayContext play;
  play.legalCards = cards("KH AH");
  play.declarableMarriages = {Suit::hearts};
  auto played = ask(game_->requestCardPlay(play));
  EXPECT_TRUE(game_->answerPendingAutomatically());
  ASSERT_TRUE(played->value);
  EXPECT_EQ(*played->value, (CardPlay{card("KH"), Suit::hearts}));

  auto gifts = ask(game_->askDistribution(distribution()));
  game_->chooseGiftCard(card("AS"));  // tapped cards are not looked at
  EXPECT_TRUE(game_->answerPendingAutomatically());
  scheduler_.runDue();
  ASSERT_NE(shown<UndoPrompt>(), nullptr);
  EXPECT_TRUE(game_->answerPendingAutomatically());
  scheduler_.advance(2s);  // the auto-accept timer finds it answered
  ASSERT_TRUE(gifts->value);
  EXPECT_EQ(*gifts->value, (std::vector<CardGift>{{card("AH"), 1}, {card("KH"), 2}}));
  EXPECT_FALSE(game_->answerPendingAutomatically());
}

TEST_F(TableGameAsksTest, DisposedDuringTheAutoPassAnswersNothing) {
  auto out = ask(game_->askBid(bid("9H JH 9S JS 9D JD 9C", 120, false)));
  ASSERT_NE(shown<BidPrompt>(), nullptr);
  game_->dispose();
  scheduler_.advance(5s);
  EXPECT_FALSE(out->value);
  auto later = ask(game_->askClaim(ClaimRequest{2}));
  scheduler_.advance(5s);
  EXPECT_FALSE(later->value);
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

// A real match on the real table in the headless host, the player answering automatically.
class TableGameMatchTest : public ::testing::Test {
 protected:
  TableGameMatchTest() : settings_(memory_), host_(1280, 720) {
    AppStrings::load(englishLocale());
    settings_.setAnimationSpeed(AnimationSpeed::instant);
  }

  TableGame& mount(TableMatchSetup setup) {
    setup.onSnapshot = [this](const MatchSnapshot&) { ++snapshots_; };
    setup.onDecision = [this](const DecisionLog& log) { decisions_ = log.entries().size(); };
    game_ =
        &host_.mount<TableGame>(settings_, host_.scheduler(), testing::tableArt(), std::move(setup),
                                std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
    return *game_;
  }
  // Card art of its own over `assets`, whose faces follow the language setting.
  CardArtStore artFollowingTheLanguage(const std::filesystem::path& assets) {
    CardArtSources sources;
    sources.assets = std::make_shared<AssetCache>(AssetStore(assets));
    sources.scheduler = &host_.scheduler();
    sources.locale = [this] { return currentAppLocale(settings_); };
    return CardArtStore(std::move(sources));
  }
  // A match of seed 3 over `art`, run until its view is up (or a frame limit).
  void mountOver(CardArtStore& art) {
    game_ = &host_.mount<TableGame>(settings_, host_.scheduler(), art, TableMatchSetup{.seed = 3},
                                    std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
    for (int i = 0; i < 2000 && !game_->view(); ++i) step();
  }
  // Frames until `done`, answering whatever the player is asked; false on the limit.
  bool playUntil(const std::function<bool()>& done, int frames = 200000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      step();
      if (game_ && !game_->disposed()) game_->answerPendingAutomatically();
    }
    return done();
  }

  // One frame painted into a single pixel: the logic runs as on screen, at little cost.
  void step() {
    host_.scheduler().advance(HeadlessHost::kFrame);
    if (!host_.frameRequested()) return;
    host_.game().step(std::chrono::duration<double>(HeadlessHost::kFrame).count());
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(pixel);
    host_.game().renderFrame(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pixel);
    host_.game().didPaint();
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  HeadlessHost host_;
  GameLog log_;
  TableGame* game_ = nullptr;
  int snapshots_ = 0;
  size_t decisions_ = 0;
};

TEST_F(TableGameMatchTest, PlaysWholeDealsOnTheRealTable) {
  auto& game = mount(TableMatchSetup{.seed = 11});
  ASSERT_TRUE(playUntil([&] { return snapshots_ >= 2; }));
  EXPECT_GT(log_.entries().size(), 20u);
  EXPECT_NE(game.presenter(), nullptr);
  EXPECT_FALSE(settings_.fastForward());
  auto shot = host_.snapshot();
  shot.writePngIfAsked("table-game-second-deal-1280x720");
}

TEST_F(TableGameMatchTest, ATapOnAPlayableCardPlaysIt) {
  auto& game = mount(TableMatchSetup{.seed = 11});
  for (int i = 0; i < 200000 && !game.hasPendingPlay(); ++i) {
    step();
    if (!game.hasPendingPlay()) game.answerPendingAutomatically();
  }
  ASSERT_TRUE(game.hasPendingPlay());
  for (int i = 0; i < 100; ++i) step();  // the hand settles
  std::optional<Card> target;
  Vec2 at{};
  for (const auto& s : game.view()->cards()) {
    if (s->zone != 0 || !game.view()->selectableCards().contains(s->card())) continue;
    const Vec2 p = s->toCanvas({s->size().x * 0.5, s->size().y * 0.2});
    if (game.cardAt(p) == s->card()) {
      target = s->card();
      at = p;
      break;
    }
  }
  ASSERT_TRUE(target);
  host_.tap(at.x, at.y);
  EXPECT_FALSE(game.hasPendingPlay());
  EXPECT_EQ(game.view()->spriteOf(*target)->zone, kZoneTrick);
  for (int i = 0; i < 6; ++i) step();
  host_.snapshot().writePngIfAsked("table-game-trick-1280x720");
  host_.tap(5, 5);  // nowhere near a card: nothing
}

TEST_F(TableGameMatchTest, ALateRemovalLeavesTheSuccessorsFastForward) {
  auto& game = mount(TableMatchSetup{.seed = 5});
  ASSERT_TRUE(playUntil([&] { return decisions_ >= 2; }));
  game.match().stop();             // dropped by the screen
  settings_.setFastForward(true);  // its successor replays
  host_.detach();                  // the late removal and destruction
  game_ = nullptr;
  EXPECT_TRUE(settings_.fastForward());
}

TEST_F(TableGameMatchTest, AGameRemovedMidDealRecordsNothingMore) {
  auto& game = mount(TableMatchSetup{.seed = 5});
  ASSERT_TRUE(playUntil([&] { return decisions_ >= 4; }));
  host_.detach();
  game_ = nullptr;
  const size_t recorded = decisions_;
  const int snapshots = snapshots_;
  (void)game;
  for (int i = 0; i < 2000; ++i) host_.scheduler().advance(16ms);
  EXPECT_EQ(snapshots_, snapshots);
  EXPECT_LE(decisions_, recorded + 1);
}

}  // namespace
}  // namespace vellisar

#include "table/seat_names.h"
#include "testing/fake_saved_match_store.h"

namespace vellisar {
namespace {

bool asksNow(TableGame& g) {
  if (g.hasPendingPlay() || g.hasPendingChoice()) return true;
  Prompt* p = g.prompts().currentPrompt().get();
  if (!p || p->answered()) return false;
  return dynamic_cast<BidPrompt*>(p) || dynamic_cast<PlayOrGiveUpPrompt*>(p) ||
         dynamic_cast<HiddenGamePrompt*>(p) || dynamic_cast<UnhidePrompt*>(p) ||
         dynamic_cast<ClaimPrompt*>(p) || dynamic_cast<ContractPrompt*>(p) ||
         dynamic_cast<UndoPrompt*>(p);
}

TEST_F(TableGameMatchTest, UndoAtTheThirdAskAsksTheSecondAgain) {
  testing::FakeSavedMatchStore saved;
  TableScreenState screen(
      settings_, saved, host_.scheduler(), std::nullopt,
      [this](TableMatchSetup setup) -> std::unique_ptr<TableScreenGame> {
        return std::make_unique<TableGame>(
            settings_, host_.scheduler(), testing::tableArt(), std::move(setup),
            std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
      },
      [] { return int64_t{4242}; });
  auto show = [&]() -> TableGame& {
    auto* g = dynamic_cast<TableGame*>(&screen.ensureGame());
    // The screen owns the game; the host only runs it.
    host_.attach(std::shared_ptr<Game>(std::shared_ptr<Game>(), g));
    game_ = g;
    return *g;
  };
  TableGame* game = &show();
  auto logSize = [&] { return game->match().initDecisionLog().size(); };
  // The log's length at each distinct ask.
  std::vector<size_t> asks;
  auto newAsk = [&] { return asksNow(*game) && (asks.empty() || asks.back() != logSize()); };
  for (int n = 0; n < 3; ++n) {
    if (n > 0) game->answerPendingAutomatically();
    for (int i = 0; i < 200000 && !newAsk(); ++i) {
      step();
      // Acknowledgements (round over, widow) and the later steps of the same ask (the gifts'
      // undo panel) are answered as they come.
      if (!newAsk()) game->answerPendingAutomatically();
    }
    ASSERT_TRUE(newAsk()) << "ask " << n + 1;
    asks.push_back(logSize());
  }
  ASSERT_EQ(game->match().undoPoint(), std::optional<size_t>(asks[1]));
  screen.undo();
  host_.detach();
  host_.scheduler().runDue();  // the dropped game goes on the next turn
  game = &show();
  for (int i = 0; i < 200000 && !asksNow(*game); ++i) {
    step();
    if (!asksNow(*game)) game->answerPendingAutomatically();
  }
  ASSERT_TRUE(asksNow(*game));
  EXPECT_EQ(logSize(), asks[1]);
  EXPECT_FALSE(settings_.fastForward()) << "the replay ended";
  host_.detach();
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

TEST_F(TableGameMatchTest, LanguageChangesRunOneAfterAnother) {
  settings_.setLanguage(AppLanguage::english);
  CardArtStore art = artFollowingTheLanguage(VELLISAR_ASSETS_DIR);
  mountOver(art);
  ASSERT_NE(game_->view(), nullptr);
  for (int i = 0; i < 200; ++i) step();
  settings_.setLanguage(AppLanguage::russian);
  settings_.setLanguage(AppLanguage::english);
  for (int i = 0; i < 3000; ++i) {
    step();
    game_->answerPendingAutomatically();
  }
  EXPECT_EQ(AppStrings::current().bidPassed(), "Pass");
  EXPECT_EQ(art.faces()->locale, englishLocale());
  host_.detach();
}

// A change of the layout setting asks the prompt layer to place itself again. The Russian
// faces cannot be built: the English ones stay on the cards, and the table still takes the
// later change of language instead of ignoring every change for good.
TEST_F(TableGameMatchTest, AFailedFaceSetLeavesTheOldFacesAndLaterChangesStillApply) {
  namespace fs = std::filesystem;
  const testing::ScratchFolder scratch("table-game-faces");
  const fs::path dir = scratch / "assets";
  fs::copy(VELLISAR_ASSETS_DIR, dir, fs::copy_options::recursive);
  // Only the Russian faces read the top folder's queen.
  std::ofstream(dir / "12h.svg", std::ios::binary)
      << R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M1.2.3,4Z"/></svg>)";
  settings_.setLanguage(AppLanguage::english);
  CardArtStore art = artFollowingTheLanguage(dir);
  mountOver(art);
  ASSERT_NE(game_->view(), nullptr);
  const auto english = art.faces();
  for (int i = 0; i < 200; ++i) step();

  // The layout setting is applied and the prompt layer asked to place itself again.
  const int tick = game_->layoutTick().value();
  settings_.setClassicLandscape(!settings_.classicLandscape());
  for (int i = 0; i < 20; ++i) step();
  EXPECT_GT(game_->layoutTick().value(), tick);

  settings_.setLanguage(AppLanguage::russian);
  for (int i = 0; i < 600; ++i) step();
  EXPECT_EQ(art.faces(), english);
  EXPECT_NE(AppStrings::current().bidPassed(), "Pass");

  settings_.setLanguage(AppLanguage::english);
  for (int i = 0; i < 600; ++i) step();
  EXPECT_EQ(AppStrings::current().bidPassed(), "Pass");
  EXPECT_EQ(art.faces(), english);
  host_.detach();
}

}  // namespace
}  // namespace vellisar

#include "players/neural_player.h"
#include "players/neural_worker.h"

namespace vellisar {
namespace {

// The shipped models on a real table: both opponents are Master seats and their cards come
// from the worker. Virtual time stands still while the worker thinks, so no request runs out.
TEST_F(TableGameMatchTest, MasterSeatsPlayWithTheShippedModels) {
  auto& game = mount(TableMatchSetup{.seed = 21, .difficulty = AiDifficulty::master});
  auto waitsForWorker = [&] {
    if (game.presenter() && !game.match().runner()) return true;  // the worker is starting
    NeuralWorkerClient* client = game.match().neuralClient();
    return client && client->pendingCount() > 0;
  };
  int answered = 0;
  const gint64 end = g_get_monotonic_time() + 60'000'000;
  while (answered < 3 && g_get_monotonic_time() < end) {
    if (game.match().runner() && !game.match().neuralClient()) break;  // heuristic seats
    g_main_context_iteration(nullptr, FALSE);
    if (waitsForWorker()) {
      const bool asked = game.match().neuralClient() != nullptr;
      while (waitsForWorker() && g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
      }
      if (asked && !game.match().neuralClient()->stopped()) ++answered;
      continue;
    }
    step();
    game.answerPendingAutomatically();
  }
  NeuralWorkerClient* client = game.match().neuralClient();
  ASSERT_NE(client, nullptr) << "the worker did not start over the shipped models";
  for (int s = 1; s < 3; ++s)
    EXPECT_NE(dynamic_cast<MasterPlayer*>(game.match().computerSeat(s)), nullptr) << s;
  EXPECT_EQ(answered, 3);
  EXPECT_FALSE(client->stopped());
  // Leaving the table ends the worker.
  game.dispose();
  EXPECT_TRUE(client->disposed());
  EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
  host_.detach();
  game_ = nullptr;
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

// The panels show what the history and the runner's counters say: a resumed match shows its
// bolts, distributions and barrel at once, and a scored deal refreshes them.
TEST_F(TableGameMatchTest, SeatPanelsShowBoltsDistributionsAndTheBarrel) {
  std::optional<MatchSnapshot> first;
  {
    TableMatchSetup setup{.seed = 11};
    auto& game = mount(std::move(setup));
    game.match().setDealStartHook([&] {
      if (!first) first = game.match().runner()->snapshot(0, 0);
    });
    ASSERT_TRUE(playUntil([&] { return first.has_value(); }));
    host_.detach();
    game_ = nullptr;
  }
  MatchSnapshot snapshot = *first;
  snapshot.scores = {120, 880, -40};
  snapshot.boltCounts = {2, 0, 0};
  snapshot.boltsInARow = {2, 0, 0};
  snapshot.barrelAttempts = {0, 1, 0};
  snapshot.history = {
      {.declarerSeat = 1,
       .contract = 100,
       .distributed = true,
       .scoresAfter = {0, 780, -40},
       .tookBolt = {true, false, false},
       .barrelAttemptsAfter = {0, 0, 0}},
      {.declarerSeat = 1,
       .contract = 100,
       .madeContract = true,
       .scoresAfter = {120, 880, -40},
       .tookBolt = {true, false, false},
       .barrelAttemptsAfter = {0, 1, 0}},
  };
  snapshot.handNo = 2;
  auto& game = mount(TableMatchSetup{.seed = 11, .restoreSnapshot = snapshot});
  ASSERT_TRUE(playUntil([&] { return game.match().runner() != nullptr; }));
  const auto names = [](const std::vector<StatusBadge>& badges) {
    std::vector<StatusBadge> kept;
    for (const auto& b : badges)
      if (b.iconName == "bolt" || b.iconName == "distr" || b.iconName == "cask") kept.push_back(b);
    return kept;
  };
  EXPECT_EQ(names(game.view()->seatPanel(0).badges()), (std::vector<StatusBadge>{{"bolt", 2}}));
  EXPECT_EQ(names(game.view()->seatPanel(1).badges()),
            (std::vector<StatusBadge>{{"distr", 1}, {"cask", 1}}));
  EXPECT_EQ(names(game.view()->seatPanel(2).badges()), std::vector<StatusBadge>{});
  EXPECT_EQ(game.handHistory().size(), 2u);

  // After the next scored deal the panels follow the runner's history and counters.
  const int before = snapshots_;
  ASSERT_TRUE(playUntil([&] { return snapshots_ > before; }));
  ASSERT_EQ(game.handHistory().size(), 3u);
  const MatchState& state = game.match().runner()->state();
  PresenterFigures shown;
  shown.runningScores.assign(state.scores.begin(), state.scores.end());
  const auto expected =
      computeSeatFigures(game.handHistory(), Agreements{}, shown,
                         RunnerBoltCounters{{state.boltCounts.begin(), state.boltCounts.end()},
                                            {state.boltsInARow.begin(), state.boltsInARow.end()}},
                         {});
  for (int seat = 0; seat < 3; ++seat) {
    const auto& f = expected[static_cast<size_t>(seat)];
    EXPECT_EQ(names(game.view()->seatPanel(seat).badges()),
              names(buildSeatBadges(f.bolts, f.distributions, f.onBarrel, f.barrelTries, false,
                                    std::nullopt)))
        << seat;
  }
  host_.detach();
  game_ = nullptr;
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

TEST_F(TableGameAsksTest, SeatLabelsAndFreshNames) {
  settings_.setShowYouOnTable(false);
  EXPECT_EQ(game_->tableSeatLabel(0), "");
  EXPECT_EQ(game_->tableSeatLabel(1), "Anna");
  game_->copySeatNames();  // no source: the names stay
  EXPECT_EQ(game_->seatNames()[2], "Boris");
  // A short list renames only the seats it has.
  game_->setSeatNamesSource([] { return std::vector<std::string>{"Я", "Аня"}; });
  game_->copySeatNames();
  EXPECT_EQ(std::vector<std::string>(game_->seatNames().begin(), game_->seatNames().end()),
            (std::vector<std::string>{"Я", "Аня", "Boris"}));
  settings_.setShowYouOnTable(true);
  EXPECT_EQ(game_->tableSeatLabel(0), "Я");
  game_->setSeatNamesSource([] { return std::optional<std::vector<std::string>>(); });
  game_->copySeatNames();
  EXPECT_EQ(game_->seatNames()[1], "Аня");
}

// The developer panel's deal-start action and fast-forward on the real table: an action that
// clears itself runs once; fast-forward started in a deal ends at the next deal start.
TEST_F(TableGameMatchTest, AfterRoundHookAndFastForwardLastUntilTheNextDealStart) {
  auto& game = mount(TableMatchSetup{.seed = 11});
  int changes = 0;
  game.setOnChanged([&] { ++changes; });
  for (int i = 0; i < 200000 && !game.hasPendingPlay(); ++i) {
    step();
    if (!game.hasPendingPlay()) game.answerPendingAutomatically();
  }
  ASSERT_TRUE(game.hasPendingPlay());
  EXPECT_GT(changes, 0) << "the panels were refreshed";
  auto runs = std::make_shared<int>(0);
  game.setAfterRoundHook([&game, runs] {
    game.setAfterRoundHook(nullptr);
    ++*runs;  // its own captures are still there after it cleared itself
  });
  const int dealStarts = snapshots_;
  game.startFastForward();
  EXPECT_TRUE(settings_.fastForward());
  EXPECT_TRUE(game.presenter()->fastForward());
  EXPECT_TRUE(game.match().resumeCover().value());
  ASSERT_TRUE(playUntil([&] { return snapshots_ > dealStarts; }));
  EXPECT_EQ(*runs, 1);
  EXPECT_FALSE(settings_.fastForward());
  EXPECT_FALSE(game.presenter()->fastForward());
  EXPECT_FALSE(game.match().resumeCover().value());
  ASSERT_TRUE(playUntil([&] { return snapshots_ > dealStarts + 1; }));
  EXPECT_EQ(*runs, 1);
  host_.detach();
  game_ = nullptr;
}

}  // namespace
}  // namespace vellisar

#include "table/cheats_controller.h"

namespace vellisar {
namespace {

// Made while the table loads, as after Play Again, the panel's controller tells its sheet when
// the new match's runner is there.
TEST_F(TableGameMatchTest, CheatsMadeWhileTheMatchLoadsAnnounceItsRunner) {
  auto& game = mount(TableMatchSetup{.seed = 11});
  auto controller = std::make_unique<CheatsController>(game);
  ASSERT_FALSE(controller->hasRunner());
  std::vector<bool> seen;
  controller->addListener([&] { seen.push_back(controller->hasRunner()); });
  for (int i = 0; i < 2000 && !game.isLoaded(); ++i) step();
  ASSERT_TRUE(game.isLoaded());
  EXPECT_EQ(seen, std::vector<bool>{true});
  controller->dispose();
  host_.detach();
  game_ = nullptr;
}

TEST_F(TableGameMatchTest, CheatsOverTheRealTableMarkersAndAGivenUpEnding) {
  auto& game = mount(TableMatchSetup{.seed = 11});
  for (int i = 0; i < 200000 && !game.hasPendingPlay(); ++i) {
    step();
    if (!game.hasPendingPlay()) game.answerPendingAutomatically();
  }
  ASSERT_TRUE(game.hasPendingPlay());
  auto controller = std::make_unique<CheatsController>(game);
  EXPECT_EQ(game.cheats, controller.get());
  const auto kept = [](const std::vector<StatusBadge>& badges) {
    std::vector<StatusBadge> out;
    for (const auto& b : badges)
      if (b.iconName == "bolt" || b.iconName == "distr") out.push_back(b);
    return out;
  };
  controller->setBolts(2, 3);
  controller->setPasses(2, 1);
  EXPECT_EQ(kept(game.view()->seatPanel(2).badges()),
            kept(buildSeatBadges(3, 1, false, 0, false, std::nullopt)));
  controller->forgetOverrides();
  // The pass marker comes from the history again; the runner keeps the bolts it was given.
  EXPECT_EQ(kept(game.view()->seatPanel(2).badges()),
            kept(buildSeatBadges(3, 0, false, 0, false, std::nullopt)));

  // Declarer gave up: the rest of the deal runs on autopilot and is scored as a distribution.
  HumanSeatPlayer& human = *game.match().humanSeat();
  const size_t hands = game.handHistory().size();
  const int dealStarts = snapshots_;
  controller->endRoundNow(ForcedHandEnding::distributed);
  EXPECT_TRUE(human.fullAutopilot);
  EXPECT_FALSE(game.hasPendingPlay());  // the pending card was answered at once
  for (int i = 0; i < 200000 && snapshots_ == dealStarts; ++i) step();
  ASSERT_GT(snapshots_, dealStarts);
  ASSERT_EQ(game.handHistory().size(), hands + 1);
  EXPECT_TRUE(game.handHistory().back().distributed);
  EXPECT_FALSE(human.fullAutopilot);
  EXPECT_FALSE(human.auctionAutopilot);
  EXPECT_FALSE(controller->autopilotRunning());
  controller->dispose();
  EXPECT_EQ(game.cheats, nullptr);
  host_.detach();
  game_ = nullptr;
}

}  // namespace
}  // namespace vellisar

#include "table/cheats_controller.h"

namespace vellisar {
namespace {

// The developer panel's forced endings, pressed while the player has each kind of question open,
// with every step confirmed so that no timer answers for the player: the autopilot answers the
// rest of the question, the deal is scored as the ending says and the next deal asks the player.
TEST_F(TableGameMatchTest, EveryForcedEndingEndsTheDealWhateverThePlayerIsAsked) {
  enum class Role { any, declarer, opponent };
  struct Case {
    const char* name;
    Role role;
    std::function<bool(TableGame&)> open;
  };
  const auto promptIs = [](auto* typed) {
    return [typed](TableGame& g) {
      Prompt* p = g.prompts().currentPrompt().get();
      using P = std::remove_pointer_t<decltype(typed)>;
      return p != nullptr && !p->answered() && dynamic_cast<P*>(p) != nullptr;
    };
  };
  const Case cases[] = {
      {"bid", Role::any, promptIs(static_cast<BidPrompt*>(nullptr))},
      {"play or give up", Role::declarer, promptIs(static_cast<PlayOrGiveUpPrompt*>(nullptr))},
      {"gifts, one card tapped", Role::declarer, [](TableGame& g) { return g.hasPendingChoice(); }},
      {"gifts chosen, undo offered", Role::declarer, promptIs(static_cast<UndoPrompt*>(nullptr))},
      {"final contract", Role::declarer, promptIs(static_cast<ContractPrompt*>(nullptr))},
      {"card as declarer", Role::declarer, [](TableGame& g) { return g.hasPendingPlay(); }},
      {"card as opponent", Role::opponent, [](TableGame& g) { return g.hasPendingPlay(); }},
  };
  const ForcedHandEnding endings[] = {ForcedHandEnding::madeContract,
                                      ForcedHandEnding::failedContract,
                                      ForcedHandEnding::distributed};
  settings_.setConfirmSteps(true);
  for (const Case& c : cases) {
    for (const ForcedHandEnding ending : endings) {
      SCOPED_TRACE(std::string(c.name) + ", " + toString(ending));
      snapshots_ = 0;
      auto& game = mount(TableMatchSetup{.seed = 11});
      const auto roleFits = [&] {
        const std::optional<int> declarer =
            game.presenter() ? game.presenter()->declarer() : std::nullopt;
        if (c.role == Role::any) return true;
        return declarer && (*declarer == 0) == (c.role == Role::declarer);
      };
      // Gifts are tapped; everything else the player is asked is answered as a player who is
      // not there would.
      const auto tapGift = [&] { game.chooseGiftCard(*game.view()->selectableCards().begin()); };
      const auto reach = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 200000; ++i) {
          if (done()) return true;
          step();
          if (done()) continue;
          if (game.hasPendingChoice()) {
            tapGift();
          } else {
            game.answerPendingAutomatically();
          }
        }
        return false;
      };
      ASSERT_TRUE(reach([&] { return c.open(game) && roleFits(); }));
      if (game.hasPendingChoice()) tapGift();
      const int deals = snapshots_;
      const size_t scored = game.match().runner()->history().size();

      CheatsController cheats(game);
      cheats.endRoundNow(ending);
      host_.scheduler().runDue();
      for (const auto& s : game.view()->cards())
        EXPECT_NE(s->zone, kZoneChosen) << "a chosen gift left out of the hand";
      for (int i = 0; i < 20000 && snapshots_ == deals; ++i) step();
      ASSERT_GT(snapshots_, deals) << "the deal never ended";

      const auto& history = game.match().runner()->history();
      ASSERT_EQ(history.size(), scored + 1);
      const HandRecord& record = history.back();
      EXPECT_EQ(record.distributed, ending == ForcedHandEnding::distributed);
      EXPECT_EQ(record.madeContract, ending == ForcedHandEnding::madeContract);
      if (c.role != Role::any) {
        EXPECT_EQ(record.declarerSeat == 0, c.role == Role::declarer);
      }
      EXPECT_FALSE(cheats.autopilotRunning());
      EXPECT_FALSE(game.match().humanSeat()->fullAutopilot);
      // The player is asked again, in the new deal.
      ASSERT_TRUE(reach([&] { return asksNow(game); }));
      EXPECT_EQ(snapshots_, deals + 1);
      cheats.dispose();
      host_.detach();
      game_ = nullptr;
    }
  }
}

}  // namespace
}  // namespace vellisar
