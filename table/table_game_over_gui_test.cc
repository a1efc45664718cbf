#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/saved_match_store.h"
#include "base/spawn.h"
#include "game/saved_match.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_panels.h"
#include "table/prompt_widgets.h"
#include "table/score_log.h"
#include "table/table_screen.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"
#include "testing/sample_saved_match.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;

// All three seats sit on the barrel, and a failed attempt costs nothing there: the first
// declarer who makes the contract takes the match.
SavedMatch matchOnTheBarrel(int64_t seed) {
  SavedMatch saved = testing::sampleSavedMatch(seed);
  saved.rules.barrelAttempts = 0;
  saved.rules.oneAttemptOnBarrel = false;
  saved.match.rngState = seed;
  saved.match.scores = {880, 880, 880};
  saved.match.firstBidder = 1;
  saved.match.handNo = 14;
  return saved;
}

// The first enabled answer of the panel among `ids`, in their order, or else its first one.
PromptAction* answerOf(PromptOverlay& overlay, std::initializer_list<const char*> ids) {
  if (!overlay.panel()) return nullptr;
  const auto actions = testing::findAllVisible(*overlay.panel(), [](Gtk::Widget& w) {
    return dynamic_cast<PromptAction*>(&w) != nullptr && w.is_sensitive();
  });
  for (const char* id : ids) {
    for (Gtk::Widget* w : actions)
      if (w->get_name() == std::string("prompt-action/") + id) return static_cast<PromptAction*>(w);
  }
  return actions.empty() ? nullptr : static_cast<PromptAction*>(actions.front());
}

template <typename T>
Task<void> awaitAnswer(Task<T> task, std::shared_ptr<bool> done) {
  (void)co_await task;
  *done = true;
}

class TableGameOverGuiTest : public testing::GuiTest {
 protected:
  void TearDown() override {
    tasks_.cancelAll();
    window().remove();
    scope_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GuiTest::TearDown();
  }
  // The table screen over `saved`, in a page scope of the theme and the language.
  TableScreen& open(std::optional<SavedMatch> saved, int width, int height) {
    AppStrings::load(englishLocale());
    settings.setAnimationSpeed(AnimationSpeed::instant);
    settings.setConfirmSteps(true);  // every answer is a click on a panel
    scope_ = std::make_unique<testing::PageScope>();
    TableScreenServices services;
    services.settings = &settings;
    services.savedGames = &savedGames;
    services.scheduler = &scheduler;
    services.art = &testing::tableArt();
    services.assets = VELLISAR_ASSETS_DIR;
    services.clock = [] { return int64_t{20261216}; };
    auto* page = Gtk::make_managed<TableScreen>(services, std::move(saved));
    scope_->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
    return *page;
  }
  // Waits for the panel of an open prompt of the game to be placed, with its guards run out.
  bool panelUp(TableScreen& page, milliseconds within = milliseconds(20000)) {
    if (!testing::pumpUntil(
            [&] {
              PromptOverlay* overlay = page.promptOverlay();
              TableGame* game = page.game();
              if (!overlay || !game) return false;
              Prompt* prompt = game->prompts().currentPrompt().get();
              return prompt && !prompt->answered() && overlay->shownPrompt().get() == prompt &&
                     overlay->panelRect().has_value();
            },
            within)) {
      return false;
    }
    testing::pumpFor(milliseconds(700));
    testing::settle(window());
    return true;
  }

  std::optional<SavedMatch> storedMatch() {
    auto it = memory.values().find(kGameStateKey);
    if (it == memory.values().end()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&it->second);
    if (!text) return std::nullopt;
    return SavedMatch::fromJson(nlohmann::ordered_json::parse(*text, nullptr, false));
  }

  testing::MemoryKeyValueStore memory;
  SettingsStore settings{memory};
  KeyValueSavedMatchStore savedGames{settings.keyValueStore()};
  GlibScheduler scheduler;
  std::unique_ptr<testing::PageScope> scope_;
  TaskScope tasks_;
};

// Every visible label text under `widget`.
std::vector<std::string> labelTexts(Gtk::Widget& widget) {
  std::vector<std::string> texts;
  for (Gtk::Widget* w : testing::findAllVisible(
           widget, [](Gtk::Widget& c) { return dynamic_cast<Gtk::Label*>(&c) != nullptr; }))
    texts.push_back(static_cast<Gtk::Label*>(w)->get_text());
  return texts;
}

bool anyHolds(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A change of language in the middle of a match: the round-over and game-over panels built
// afterwards name the opponents as the seat panels do, in the new language, and the game-over
// standings hold the match's score log.
TEST_F(TableGameOverGuiTest, PanelsBuiltAfterALanguageSwitchNameTheSeatsInTheNewLanguage) {
  TableScreen& page = open(std::nullopt, 1280, 720);
  ASSERT_TRUE(panelUp(page)) << "the match asked nothing";
  TableGame& game = *page.game();
  const std::string before = game.seatNames()[1];
  settings.setLanguage(AppLanguage::russian);
  ASSERT_TRUE(testing::pumpUntil([&] { return game.seatNames()[1] != before; }));
  const std::string after = game.seatNames()[1];

  const HandRecord hand = testing::winningHand();
  const std::shared_ptr<AcknowledgePrompt> prompts[] = {
      std::make_shared<RoundOverPrompt>(RoundSummary{.declarerSeat = 1,
                                                     .contract = 120,
                                                     .madeContract = true,
                                                     .deltas = {0, 120, 0},
                                                     .scoresAfter = {0, 1000, 0}}),
      std::make_shared<GameOverPrompt>(
          MatchSummary{.winner = 1, .finalScores = {0, 1000, 0}, .history = {hand}})};
  PromptOverlay& overlay = *page.promptOverlay();
  // The match's own prompt steps aside for the ones shown here.
  game.overlays().remove(TablePrompts::kOverlay);
  for (const auto& prompt : prompts) {
    const bool over = std::dynamic_pointer_cast<GameOverPrompt>(prompt) != nullptr;
    auto answered = std::make_shared<bool>(false);
    tasks_.spawn(awaitAnswer(game.prompts().showPrompt(prompt), answered));
    ASSERT_TRUE(panelUp(page));
    ASSERT_EQ(overlay.shownPrompt(), prompt);
    const auto texts = labelTexts(*overlay.panel());
    EXPECT_TRUE(anyHolds(texts, after)) << (over ? "game over" : "round over");
    EXPECT_FALSE(anyHolds(texts, before)) << (over ? "game over" : "round over");
    if (over) {
      const auto tables = testing::findAllVisible(*overlay.panel(), [](Gtk::Widget& w) {
        return dynamic_cast<ScoreLogTable*>(&w) != nullptr;
      });
      EXPECT_EQ(tables.size(), 1u) << "no score log in the standings";
    }
    prompt->acknowledge();
    ASSERT_TRUE(testing::pumpUntil([&] { return *answered && !overlay.shownPrompt(); }));
  }
}

// The play-or-give-up panel on the real table of a short window, over a match that waits for
// the player: drawn shrunk where it fits, and its answer taken where it is drawn.
TEST_F(TableGameOverGuiTest, PlayOrGiveUpOnTheTableOfAShortWindow) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  TableScreen& page = open(std::nullopt, 1280, 449);
  ASSERT_TRUE(panelUp(page)) << "the match asked nothing";
  TableGame& game = *page.game();
  PromptOverlay& overlay = *page.promptOverlay();
  auto prompt = std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60});
  auto answered = std::make_shared<bool>(false);
  // The match's own prompt steps aside (its overlay entry goes) for the one shown here.
  game.overlays().remove(TablePrompts::kOverlay);
  tasks_.spawn(awaitAnswer(game.prompts().showPrompt(prompt), answered));
  ASSERT_TRUE(panelUp(page));
  ASSERT_EQ(overlay.shownPrompt(), prompt);
  EXPECT_TRUE(overlay.shortScreen());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("table-play-or-give-up-1280x449");
  PromptAction* play = answerOf(overlay, {"play"});
  ASSERT_NE(play, nullptr);
  testing::realClick(overlay, testing::drawnCentre(overlay, *play));
  EXPECT_TRUE(testing::pumpUntil([&] { return *answered; }, milliseconds(3000)));
}

// The deal after a restored match's last one is played through the real table: its panels take
// the answers, its cards the clicks, and the match ends on the round-over and game-over panels.
TEST_F(TableGameOverGuiTest, TheLastDealOfARestoredMatchEndsOnTheGameOverPanel) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  // A seed whose next deal ends on a made contract.
  TableScreen& page = open(matchOnTheBarrel(1), 1280, 720);
  ASSERT_TRUE(testing::pumpUntil([&] { return page.game() && page.game()->isLoaded(); },
                                 milliseconds(20000)));
  bool bidShot = false;
  bool roundOver = false;
  int deals = 0;
  std::shared_ptr<Prompt> gameOver;
  const gint64 end = g_get_monotonic_time() + 240'000'000;
  while (!gameOver && g_get_monotonic_time() < end) {
    testing::pumpFor(milliseconds(20));
    TableGame& game = *page.game();
    PromptOverlay& overlay = *page.promptOverlay();
    // The cards go as an absent player's would (the whole-deal test clicks them).
    if (game.hasPendingChoice() || game.hasPendingPlay()) {
      game.answerPendingAutomatically();
      continue;
    }
    std::shared_ptr<Prompt> prompt = game.prompts().currentPrompt();
    if (!prompt || prompt->answered() || overlay.shownPrompt() != prompt || !overlay.panelRect())
      continue;
    testing::pumpFor(milliseconds(700));
    testing::settle(window());
    if (overlay.shownPrompt() != prompt || prompt->answered()) continue;
    if (std::dynamic_pointer_cast<GameOverPrompt>(prompt)) {
      gameOver = prompt;
      break;
    }
    if (std::dynamic_pointer_cast<BidPrompt>(prompt) && !bidShot) {
      testing::Snapshot::ofScreen(window()).writePngIfAsked("table-bid-panel-1280x720");
      bidShot = true;
    }
    if (std::dynamic_pointer_cast<RoundOverPrompt>(prompt)) {
      EXPECT_NE(testing::findByName(*overlay.panel(), "round-headline"), nullptr);
      testing::Snapshot::ofScreen(window()).writePngIfAsked("table-round-over-1280x720");
      roundOver = true;
      ++deals;
    }
    // Others bid: the match ends on a declarer's made contract, whoever holds the cards.
    PromptAction* answer = answerOf(overlay, {"pass", "ok", "play", "play-on", "decline"});
    ASSERT_NE(answer, nullptr);
    testing::realClick(overlay, testing::drawnCentre(overlay, *answer));
    testing::pumpUntil([&] { return prompt->answered(); }, milliseconds(3000));
  }
  ASSERT_TRUE(gameOver) << "the match did not end";
  EXPECT_TRUE(roundOver) << "no round-over panel before the game-over one";
  EXPECT_EQ(deals, 1) << "the match took more than its last deal";
  PromptOverlay& overlay = *page.promptOverlay();
  auto* over = dynamic_cast<GameOverPanel*>(overlay.panel());
  ASSERT_NE(over, nullptr);
  Gtk::Widget& panel = *over;
  ASSERT_TRUE(testing::pumpUntil([&] { return over->entrance() >= 1.0; }, milliseconds(5000)));
  testing::settle(window());
  // The game-over panel fills the overlay, and shows the standings and both ways out.
  EXPECT_EQ(overlay.panelRect()->width, overlay.get_allocated_width());
  const auto rows = testing::findAllVisible(
      panel, [](Gtk::Widget& w) { return w.get_name().raw().starts_with("standings-row/"); });
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_NE(testing::findByName(panel, "standings-row/1"), nullptr);
  auto* again = testing::findByName(panel, "gameover/play-again");
  auto* menu = testing::findByName(panel, "gameover/main-menu");
  ASSERT_NE(again, nullptr);
  ASSERT_NE(menu, nullptr);
  auto labelled = [](Gtk::Widget& w, const std::string& text) {
    return !testing::findAllVisible(w, [&](Gtk::Widget& c) {
              auto* label = dynamic_cast<Gtk::Label*>(&c);
              return label && label->get_text() == text;
            }).empty();
  };
  EXPECT_TRUE(labelled(*again, "Play Again"));
  EXPECT_TRUE(labelled(*menu, "Main Menu"));
  const MatchSummary& summary = std::static_pointer_cast<GameOverPrompt>(gameOver)->summary;
  ASSERT_TRUE(summary.winner);
  ASSERT_EQ(summary.finalScores.size(), 3u);
  EXPECT_EQ(summary.finalScores[*summary.winner], 1000);
  testing::Snapshot::ofScreen(window()).writePngIfAsked("table-game-over-1280x720");

  // "Play Again" starts a new match from nothing.
  testing::realClick(overlay, testing::drawnCentre(overlay, *again));
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        if (!page.game() || !gameOver->answered()) return false;
        auto saved = storedMatch();
        return saved && saved->match.scores == std::vector<int64_t>{0, 0, 0};
      },
      milliseconds(10000)))
      << "Play Again did not start a new match";
}

// The undo button is shown only while undo is possible. A panel takes every tap and key meant
// for the table, so while one is up the button is hidden, however far the deal has gone (a
// decision, the round over, the game over); the row keeps its room meanwhile, so the table does
// not move, and once the panel has gone the button is back.
TEST_F(TableGameOverGuiTest, TheUndoButtonIsHiddenWhilePanelsLeaveNoUndo) {
  TableScreen& page = open(matchOnTheBarrel(1), 1280, 720);
  ASSERT_TRUE(testing::pumpUntil([&] { return page.game() && page.game()->isLoaded(); },
                                 milliseconds(20000)));
  TableGame& game = *page.game();
  // The deal's panels as they come, and one put up over a card to play.
  enum Panel { decision, roundOver, gameOver };
  const char* const names[] = {"a decision", "the round over", "the game over"};
  bool seen[3] = {};
  bool asked = false;
  std::shared_ptr<Prompt> checked;
  const gint64 end = g_get_monotonic_time() + 240'000'000;
  while (!seen[gameOver] && g_get_monotonic_time() < end) {
    testing::pumpFor(milliseconds(20));
    PromptOverlay& overlay = *page.promptOverlay();
    const bool offered = game.match().canUndoNotifier().value();
    std::shared_ptr<Prompt> prompt = game.prompts().currentPrompt();
    if (prompt && !prompt->answered()) {
      if (overlay.shownPrompt() != prompt || !overlay.panelRect()) continue;
      const Panel panel = std::dynamic_pointer_cast<GameOverPrompt>(prompt)    ? gameOver
                          : std::dynamic_pointer_cast<RoundOverPrompt>(prompt) ? roundOver
                                                                               : decision;
      if (offered && prompt != checked) {
        checked = prompt;
        SCOPED_TRACE(names[panel]);
        testing::settle(window());
        seen[panel] = true;
        EXPECT_FALSE(page.undoButton().get_visible());
        if (panel != gameOver) {
          EXPECT_EQ(game.view()->reservedRect(), (Rect{12, 12, 104, 48})) << "the room is kept";
        }
      }
      if (panel == gameOver) break;
      if (asked && panel == decision) {
        // The panel put up here: once it has gone, the button is back.
        std::static_pointer_cast<AcknowledgePrompt>(prompt)->acknowledge();
        EXPECT_TRUE(testing::pumpUntil([&] { return page.undoButton().get_mapped(); }));
        asked = false;
        continue;
      }
      game.answerPendingAutomatically();
      continue;
    }
    if (offered && game.hasPendingPlay() && !seen[decision]) {
      ASSERT_TRUE(testing::pumpUntil([&] { return page.undoButton().get_mapped(); }));
      ASSERT_TRUE(testing::pumpUntil([&] {
        return game.view()->reservedRect() == Rect{12, 12, 104, 48};
      }));
      asked = true;
      tasks_.spawn(game.prompts().showPrompt(
                       std::make_shared<ContinuePrompt>(PromptAnchor::belowTableCards)),
                   [](std::exception_ptr) {});
      continue;
    }
    if (game.hasPendingChoice() || game.hasPendingPlay()) game.answerPendingAutomatically();
  }
  for (const Panel panel : {decision, roundOver, gameOver})
    EXPECT_TRUE(seen[panel]) << names[panel] << " never came while undo was offered";
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

// Playing to 500, the barrel at 380, and seat 1 sits on it.
SavedMatch matchToFiveHundred(int64_t seed) {
  SavedMatch saved = testing::sampleSavedMatch(seed);
  saved.rules = Agreements{}.copyWith({.winningScore = 500, .barrelThreshold = 380});
  saved.match.rngState = seed;
  saved.match.scores = {100, 380, 200};
  saved.match.handNo = 6;
  return saved;
}

// The player wins the auction with a strong hand and gives it up: the give-up box names what
// each opponent gets, nothing for the one on the barrel, and the round-over panel that follows
// shows the same amounts.
TEST_F(TableGameOverGuiTest, TheGiveUpBoxNamesWhatTheRoundOverPanelThenShows) {
  if (!testing::hasXTest()) GTEST_SKIP() << "the display has no XTEST";
  const SavedMatch saved = matchToFiveHundred(5);
  settings.setRules(saved.rules);
  TableScreen& page = open(saved, 1280, 720);
  ASSERT_TRUE(testing::pumpUntil([&] { return page.game() && page.game()->isLoaded(); },
                                 milliseconds(20000)));
  // The deal again from its start, the strong hand the player's.
  page.state()->riggedRedeal(0);
  std::string giveUpText;
  std::shared_ptr<RoundOverPrompt> roundOver;
  const gint64 end = g_get_monotonic_time() + 180'000'000;
  while (!roundOver && g_get_monotonic_time() < end) {
    testing::pumpFor(milliseconds(20));
    TableGame* game = page.game();
    PromptOverlay* overlay = page.promptOverlay();
    if (!game || !overlay || !game->isLoaded()) continue;
    if (game->hasPendingChoice() || game->hasPendingPlay()) {
      game->answerPendingAutomatically();
      continue;
    }
    std::shared_ptr<Prompt> prompt = game->prompts().currentPrompt();
    if (!prompt || prompt->answered() || overlay->shownPrompt() != prompt || !overlay->panelRect())
      continue;
    testing::pumpFor(milliseconds(700));
    testing::settle(window());
    if (overlay->shownPrompt() != prompt || prompt->answered()) continue;
    if ((roundOver = std::dynamic_pointer_cast<RoundOverPrompt>(prompt))) break;
    if (auto bid = std::dynamic_pointer_cast<BidPrompt>(prompt);
        bid && bid->maximum >= bid->minimum && bid->value().value() != bid->maximum) {
      // The stepper's last button goes to the highest bid the hand backs.
      auto steppers = testing::findAllVisible(
          *overlay->panel(), [](Gtk::Widget& w) { return dynamic_cast<BidStepper*>(&w); });
      ASSERT_EQ(steppers.size(), 1u);
      BidStepperButton* last = static_cast<BidStepper*>(steppers[0])->buttons().back();
      testing::realClick(*overlay, testing::drawnCentre(*overlay, *last));
      testing::pumpUntil([&] { return bid->value().value() == bid->maximum; });
    }
    const bool giveUp = std::dynamic_pointer_cast<PlayOrGiveUpPrompt>(prompt) != nullptr;
    if (giveUp) {
      const auto boxes = testing::findAllVisible(
          *overlay->panel(), [](Gtk::Widget& w) { return dynamic_cast<CostBox*>(&w); });
      ASSERT_EQ(boxes.size(), 2u);
      const auto texts = labelTexts(*boxes[0]);
      ASSERT_EQ(texts.size(), 2u);
      giveUpText = texts[1];
      testing::Snapshot::ofScreen(window()).writePngIfAsked("table-give-up-barrel-1280x720");
    }
    PromptAction* answer = giveUp ? answerOf(*overlay, {"give-up"})
                                  : answerOf(*overlay, {"bid", "ok", "decline", "keep", "pass"});
    ASSERT_NE(answer, nullptr);
    testing::realClick(*overlay, testing::drawnCentre(*overlay, *answer));
    testing::pumpUntil([&] { return prompt->answered(); }, milliseconds(3000));
  }
  ASSERT_TRUE(roundOver) << "the deal did not end";
  const RoundSummary& summary = roundOver->summary;
  ASSERT_TRUE(summary.distributed) << "the player did not give the hand up";
  ASSERT_EQ(summary.declarerSeat, 0);
  ASSERT_EQ(summary.deltas.size(), 3u);
  EXPECT_EQ(summary.deltas[1], 0) << "the seat on the barrel got something";
  EXPECT_EQ(summary.deltas[2], 60);
  const auto names = page.game()->seatNames();
  EXPECT_EQ(giveUpText, "You lose " + std::to_string(-summary.deltas[0]) + ". " + names[1] +
                            " gets nothing. " + names[2] + " gets " +
                            std::to_string(summary.deltas[2]) + ".");
}

// The standings' score log tags the barrel by the rules the match was played under, as the
// score log does during the match: at 380 when the barrel stands there.
TEST_F(TableGameOverGuiTest, TheStandingsTagTheBarrelByTheMatchRules) {
  AppStrings::load(englishLocale());
  const Agreements rules = Agreements{}.copyWith({.winningScore = 500, .barrelThreshold = 380});
  const std::vector<HandRecord> history{
      {.declarerSeat = 1,
       .contract = 120,
       .madeContract = true,
       .scoresAfter = {40, 380, 60},
       .scoreEvents = {ScoreEvent::none, ScoreEvent::mountedBarrel, ScoreEvent::none},
       .barrelAttemptsAfter = {0, 0, 0}},
      {.declarerSeat = 2,
       .contract = 100,
       .madeContract = true,
       .scoresAfter = {40, 380, 160},
       .barrelAttemptsAfter = {0, 1, 0}},
  };
  auto table = scoreLogTableSlot()(history, {"You", "Anna", "Boris"}, rules);
  ASSERT_NE(table, nullptr);
  const auto tags = testing::findAllVisible(*table, [](Gtk::Widget& w) {
    return dynamic_cast<Gtk::Label*>(&w) && w.get_style_context()->has_class("score-log-tag");
  });
  std::vector<std::string> texts;
  for (Gtk::Widget* w : tags) texts.push_back(static_cast<Gtk::Label*>(w)->get_text());
  EXPECT_EQ(texts, (std::vector<std::string>{"barrel", "barrel 1/3"}));
}

}  // namespace
}  // namespace vellisar
