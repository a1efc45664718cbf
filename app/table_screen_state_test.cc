/*
 * Drives the screen state through matches on fake tables and a virtual scheduler, so that time
 * moves only when a test runs it. ScreenFixture joins settings, state and match to a fake save
 * store, whose list of writes and removes shows what was saved and when. A held question freezes
 * the match at a known point until the test releases it. FakeTableScreenHost plays the page, and
 * its futures complete when a test closes the menu or the message. The fixture's game() makes a
 * game when there is none, so tests use screen->game() to see that one is gone.
 */
#include "app/table_screen_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/fake_match_table.h"
#include "base/debug_log.h"
#include "base/spawn.h"
#include "game/rigged_deal.h"
#include "l10n/app_strings.h"
#include "testing/fake_saved_match_store.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using testing::FakeTableGame;

// A single-player screen over fake tables. The clock gives 1000, 2000, ... so each new match has
// a seed of its own.
struct ScreenFixture {
  // The order of the members matters: screen comes last and is destroyed first, while the
  // scheduler, the settings and the save store it refers to still exist.
  VirtualScheduler scheduler;
  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  testing::FakeSavedMatchStore saved;
  int64_t clock = 0;
  // Applied to every table game the screen makes.
  std::function<void(FakeTableGame&)> configure = [](FakeTableGame& g) {
    // Each question is held, so a run until idle ends at the first one.
    g.table.human.holdWhen = [] { return true; };
  };
  std::shared_ptr<TableScreenState> screen;

  explicit ScreenFixture(std::optional<SavedMatch> savedMatch = std::nullopt) {
    screen = std::make_shared<TableScreenState>(
        settings, saved, scheduler, std::move(savedMatch),
        [this](TableMatchSetup setup) {
          auto game = std::make_unique<FakeTableGame>(settings, scheduler, std::move(setup));
          // The table is configured before the screen gets it, so the behaviour applies from the
          // game's first question.
          configure(*game);
          return game;
        },
        [this] { return clock += 1000; });
  }

  FakeTableGame& game() { return static_cast<FakeTableGame&>(screen->ensureGame()); }
  TableMatch& match() { return game().match(); }
  std::vector<Decision> log() { return match().initDecisionLog().entries(); }
  // Answers the held question and runs until the next one is held.
  void answer() {
    game().table.human.release();
    scheduler.runUntilIdle();
  }
  std::optional<SavedMatch> savedGame() const {
    if (!saved.text) return std::nullopt;
    return SavedMatch::fromJson(nlohmann::ordered_json::parse(*saved.text));
  }
};

struct SavedDeal {
  SavedMatch saved;
  Deal deal;
};

// The saved game of a fresh match of seed 1000 once its current deal holds `n` decisions or
// more, with how its deal was shown.
SavedDeal savedAfter(size_t n) {
  ScreenFixture f;
  f.configure = [&f, n](FakeTableGame& g) {
    // Questions go through unheld until the log is long enough. With n = 0 the very first one is
    // held, before a decision is made.
    g.table.human.holdWhen = [&f, n] { return f.log().size() >= n; };
  };
  f.game();
  f.scheduler.runUntilIdle();
  return {*f.savedGame(), f.match().runner()->currentDeal()->deal()};
}

TEST(TableScreenStateTest, AFreshMatchIsFirstSavedAtItsFirstDealStartWithNoDecisions) {
  ScreenFixture f;
  f.game();
  f.scheduler.runUntilIdle();
  // There is one write and no more, because the first question is held and no decision has
  // followed the save at the deal's start.
  EXPECT_EQ(f.saved.changes, (std::vector<std::string>{"write"}));
  EXPECT_NE(f.saved.text->find("\"decisions\":[]"), std::string::npos);
  const SavedMatch saved = *f.savedGame();
  EXPECT_EQ(saved.matchSeed, 1000);
  EXPECT_EQ(saved.difficulty, f.settings.aiDifficulty());
  EXPECT_EQ(saved.match.handNo, 0);
  EXPECT_EQ(f.screen->pendingSeed(), std::optional<int64_t>(1000));
  EXPECT_FALSE(f.settings.fastForward());
}

TEST(TableScreenStateTest, AResumeReplaysTheStoredDecisionsUnderFastForwardAndAsksTheNextLive) {
  const SavedDeal first = savedAfter(6);
  const SavedMatch& original = first.saved;
  ASSERT_GE(original.decisions.size(), 6u);
  SavedMatch resumed = original;
  // Cutting six or more decisions down to five leaves the match to go on live from the sixth.
  resumed.decisions.resize(5);

  ScreenFixture f(resumed);
  f.game();
  // Read before the scheduler has run at all, so the cover must be up before the replay begins.
  EXPECT_TRUE(f.match().resumeCover().value()) << "covered from the start";
  f.scheduler.runUntilIdle();
  const auto& events = f.game().table.presenter.events;
  EXPECT_EQ(f.game().table.steps[4], "resetGameLog 1000 " + std::to_string(original.match.handNo));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "fastForward on");
  const auto off = std::ranges::find(events, "fastForward off");
  ASSERT_NE(off, events.end());
  // Counts the bids shown before fast-forward went off. They must match the stored ones in number,
  // so that no stored bid is left out and no live one is hurried through.
  const auto bidsReplayed = std::count_if(
      events.begin(), off, [](const std::string& e) { return e.starts_with("bidMade"); });
  const auto storedBids = std::ranges::count_if(
      resumed.decisions, [](const Decision& d) { return d.kind == DecisionKind::bid; });
  EXPECT_EQ(bidsReplayed, storedBids);
  EXPECT_EQ(std::count(events.begin(), events.end(), "fastForward off"), 1);
  EXPECT_FALSE(f.settings.fastForward());
  EXPECT_FALSE(f.match().resumeCover().value());

  // The same cards, the five answers again, and one live question to the player after them.
  EXPECT_EQ(f.match().runner()->currentDeal()->deal(), first.deal);
  const std::vector<Decision> log = f.log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<Decision>(log.begin(), log.begin() + 5), resumed.decisions);
  EXPECT_EQ(f.game().table.human.asked.size(), 1u);
  // Position 5 means that the cursor has used up all the stored decisions.
  EXPECT_EQ(f.match().replayCursor()->position(), 5u);
  // The replay starts the same deal again, so the snapshot in the save must come out unchanged.
  EXPECT_EQ(f.savedGame()->match, original.match);
}

TEST(TableScreenStateTest, UndoAtTheThirdQuestionAsksTheSecondAgainAndTheDroppedGameWritesNothing) {
  ScreenFixture f;
  f.game();
  f.scheduler.runUntilIdle();
  // Answer on until the player is asked a third time within one deal.
  int handNo = f.screen->latestSnapshot()->handNo;
  int asks = 1;
  size_t atSecond = 0;
  std::string second;
  std::vector<Decision> before;
  // Each pass answers one question and looks at the next. A new hand number means that the deal
  // has ended, so the count goes back to 1 for the question now held. The log's length at the
  // second question is the point that undo should cut back to.
  while (asks < 3) {
    f.answer();
    if (f.screen->latestSnapshot()->handNo != handNo) {
      handNo = f.screen->latestSnapshot()->handNo;
      asks = 1;
      continue;
    }
    if (++asks == 2) {
      atSecond = f.log().size();
      second = f.game().table.human.asked.back();
    }
  }
  before = f.log();
  ASSERT_TRUE(f.match().canUndo());
  EXPECT_EQ(f.match().undoPoint(), std::optional<size_t>(atSecond));
  const size_t oldAsks = f.game().table.human.asked.size();

  // The reference stays usable after the undo because forgetGame only posts the destruction. The
  // scheduler must not run before the last use of old below.
  FakeTableGame& old = f.game();
  const MatchSnapshot snapshot = *f.screen->latestSnapshot();
  f.screen->undo();
  EXPECT_EQ(f.screen->game(), nullptr);

  // The dropped game's late answer goes nowhere: no save, no new snapshot, no further question.
  const auto changes = f.saved.changes.size();
  old.table.human.release();
  EXPECT_EQ(f.saved.changes.size(), changes);
  EXPECT_EQ(*f.screen->latestSnapshot(), snapshot);
  EXPECT_EQ(old.table.human.asked.size(), oldAsks);
  // Nor do its hooks, whoever calls them.
  old.match().setup().onSnapshot(MatchSnapshot{.handNo = 99});
  old.match().setup().onDecision(old.match().initDecisionLog());
  old.match().setup().onMatchEnd();
  EXPECT_EQ(f.saved.changes.size(), changes);
  EXPECT_EQ(*f.screen->latestSnapshot(), snapshot);

  f.game();
  f.scheduler.runUntilIdle();
  // Undo leaves the pending seed alone, so the clock's next value, 2000, is not taken.
  EXPECT_EQ(f.match().setup().seed, 1000);
  EXPECT_EQ(f.game().table.steps[4], "resetGameLog 1000 " + std::to_string(snapshot.handNo));
  // The answers before it are replayed from the kept decisions, so just the second question
  // reaches the player.
  EXPECT_EQ(f.game().table.human.asked, std::vector<std::string>{second});
  EXPECT_EQ(f.log(), std::vector<Decision>(before.begin(), before.begin() + atSecond));
  EXPECT_FALSE(f.settings.fastForward());
  const SavedMatch saved = *f.savedGame();
  EXPECT_EQ(saved.match, snapshot);
  EXPECT_EQ(saved.decisions, f.log());
}

TEST(TableScreenStateTest, UndoIsImpossibleAtTheFirstQuestionAndWhileTheSettingIsOff) {
  ScreenFixture f;
  f.game();
  f.scheduler.runUntilIdle();
  EXPECT_FALSE(f.match().canUndo());
  TableScreenGame* first = &f.game();
  // A refused undo returns before it changes anything, so the same game object must still be
  // there.
  f.screen->undo();
  EXPECT_EQ(f.screen->game(), first);

  f.answer();
  EXPECT_TRUE(f.match().canUndo());
  EXPECT_TRUE(f.match().canUndoNotifier().value());
  f.settings.setUndoEnabled(false);
  // The expectations come after one more answer, not straight after the setting was changed.
  f.answer();
  EXPECT_FALSE(f.match().canUndo());
  EXPECT_FALSE(f.match().canUndoNotifier().value());
  f.screen->undo();
  EXPECT_EQ(f.screen->game(), first);
}

TEST(TableScreenStateTest, ARiggedRedealRestartsTheDealWithTheStrongHandAndNoDecisions) {
  // A developer panel that counts its disposal.
  struct CountingCheats : TableCheats {
    explicit CountingCheats(int& disposed) : disposed_(disposed) {}
    void open(Gtk::Widget&) override {}
    void dispose() override { ++disposed_; }
    int& disposed_;
  };
  // Declared before the fixture, so that it outlives each controller that counts in it.
  int dropped = 0;
  // The maker is shared by the whole process and refers to a local here, so the test takes it out
  // again at its end.
  setTableCheatsMaker([&](TableScreenGame&) { return std::make_unique<CountingCheats>(dropped); });
  ScreenFixture f;
  TableScreenGame* first = &f.game();
  f.screen->ensureCheats();
  f.screen->riggedRedeal(2);  // before the first deal started: nothing
  EXPECT_EQ(f.screen->game(), first);
  EXPECT_EQ(dropped, 0);

  f.scheduler.runUntilIdle();
  f.answer();
  // Without a decision in the log, the empty list checked after the redeal would prove nothing.
  ASSERT_FALSE(f.log().empty());
  const MatchSnapshot snapshot = *f.screen->latestSnapshot();
  f.screen->riggedRedeal(2);
  EXPECT_EQ(f.screen->game(), nullptr);
  EXPECT_EQ(dropped, 1);

  f.game();
  // The setup is checked before the scheduler runs, just as the game received it.
  EXPECT_EQ(f.match().setup().restoreSnapshot, snapshot);
  EXPECT_TRUE(f.match().setup().storedDecisions.empty());
  EXPECT_EQ(f.match().setup().riggedDeal, riggedDeal(2));
  EXPECT_EQ(f.match().setup().seed, 1000);
  f.scheduler.runUntilIdle();
  EXPECT_EQ(f.match().runner()->currentDeal()->deal().hands[2], riggedDeal(2).hands[2]);
  // The redeal replaces the cards and not the match: the hand number and the scores are those from
  // before.
  EXPECT_EQ(f.screen->latestSnapshot()->handNo, snapshot.handNo);
  EXPECT_EQ(f.screen->latestSnapshot()->scores, snapshot.scores);
  setTableCheatsMaker(nullptr);
}

TEST(TableScreenStateTest, AWonMatchDeletesTheSavedGame) {
  ScreenFixture f;
  // Set before the first game is made, because ensureGame reads the rules from the settings at
  // that moment.
  f.settings.setRules(Agreements{}.copyWith({.winningScore = 300}));
  // The player answers on a later turn, which keeps the stack short through the whole match.
  f.configure = [](FakeTableGame& g) { g.table.human.delay = Millis(1); };
  f.game();
  // No question is held in this test, so a single run plays the match to its end.
  f.scheduler.runUntilIdle();
  const auto& result = f.match().matchResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->winnerSeat.has_value());
  EXPECT_EQ(f.saved.changes.back(), "remove");
  EXPECT_FALSE(f.saved.text.has_value());
  // The table hears of the end of the run last.
  const auto& steps = f.game().table.steps;
  EXPECT_EQ(std::vector<std::string>(steps.end() - 2, steps.end()),
            (std::vector<std::string>{"clearSeatHighlight", "runEnded"}));
}

TEST(TableScreenStateTest, ANewMatchDeletesTheSavedGameBeforeItsFirstSaveAndDropsPendingTimers) {
  ScreenFixture f;
  f.configure = [](FakeTableGame& g) {
    g.table.human.delay = Millis(500);
    g.table.human.holdWhen = [] { return true; };
  };
  f.game();
  // runDue leaves the 500 ms timer pending, so the game is dropped in the middle of an unanswered
  // question.
  f.scheduler.runDue();
  ASSERT_EQ(f.game().table.human.asked.size(), 1u);  // thinking for 500 ms
  // The counter is shared, so it can still be read after the game that owns the questions is gone.
  const std::shared_ptr<int> live = f.game().table.human.liveQuestions;
  ASSERT_EQ(*live, 1);

  f.screen->startNewMatch();
  EXPECT_EQ(f.saved.changes.back(), "remove");
  // And one dropped before its loading step had its first turn.
  f.game();
  // No scheduler turn has passed since this game was made, so it has written nothing. That is why
  // the list below has two removes in a row.
  f.screen->startNewMatch();
  EXPECT_EQ(f.screen->latestSnapshot(), std::nullopt);
  f.game();
  f.scheduler.runUntilIdle();
  EXPECT_EQ(*live, 0) << "the dropped game's frames are destroyed";
  EXPECT_EQ(f.saved.changes, (std::vector<std::string>{"write", "remove", "remove", "write"}));
  // The clock gave 1000 to the first match, 2000 to the one dropped at once and 3000 to this one.
  EXPECT_EQ(f.savedGame()->matchSeed, 3000);
  EXPECT_EQ(f.game().table.steps[4], "resetGameLog 3000 0 forced");
}

TEST(TableScreenStateTest, AGameDroppedFromInsideItsOwnQuestionIsDestroyedOnTheNextTurn) {
  ScreenFixture f;
  f.configure = [&f](FakeTableGame& g) {
    // ensureGame reads the clock before it calls the factory, so the clock stands at 1000 just for
    // the first game. The game made after the drop sees 2000 and gets no such hook; otherwise it
    // would drop itself as well.
    if (f.clock == 1000) g.table.human.onAsk = [&f] { f.screen->startNewMatch(); };
    g.table.human.holdWhen = [] { return true; };
  };
  f.game();
  f.scheduler.runDue();
  // The screen has already let go, although the game's own frames were still running when
  // startNewMatch was called. This is why the destruction waits for a later turn.
  EXPECT_EQ(f.screen->game(), nullptr);
  f.scheduler.runUntilIdle();
  // One write and then one remove: the dropped game ends without saving again.
  EXPECT_EQ(f.saved.changes, (std::vector<std::string>{"write", "remove"}));
  f.game();
  f.scheduler.runUntilIdle();
  EXPECT_EQ(f.savedGame()->matchSeed, 2000);
  EXPECT_EQ(f.game().table.human.asked.size(), 1u);
}

TEST(TableScreenStateTest, AFailedRunIsLoggedOnceAndEndsInItsOwnTask) {
  setDebugLogEcho(false);
  DebugLogCapture log;
  ScreenFixture f;
  // The failure comes from a live question, not from stored decisions, which is what decides
  // whether the save survives.
  f.configure = [](FakeTableGame& g) { g.table.human.failWith = "prompt answered twice"; };
  f.game();
  f.scheduler.runUntilIdle();
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Match aborted: prompt answered twice\n#0 ")) << lines[0];
  // Not a replay: the saved game stays.
  EXPECT_EQ(f.saved.changes, (std::vector<std::string>{"write"}));
  setDebugLogEcho(true);
}

TEST(TableScreenStateTest, AResumeThatFailsDuringItsReplayRemovesTheSavedGame) {
  // Asking for zero decisions gives a save from the very start of a deal, so the decision put in
  // below is the first to be replayed.
  SavedMatch broken = savedAfter(0).saved;
  // The deal opens with the player's bid, not a play.
  broken.decisions = {Decision{DecisionKind::play, nlohmann::ordered_json::array({0, nullptr})}};
  setDebugLogEcho(false);
  DebugLogCapture log;
  ScreenFixture f(broken);
  f.game();
  // No host is set, so tellResumeFailed returns at once and just the log line and the removal can
  // be seen.
  f.scheduler.runUntilIdle();
  const std::vector<std::string> lines = log.lines();
  // A refused save is told in one line that names the reason, without a trace.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Discarding unreplayable game state: ReplayDivergence: "));
  EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
  EXPECT_EQ(f.saved.changes.back(), "remove");
  // The replay breaks at its first decision, before the player is asked anything live.
  EXPECT_TRUE(f.game().table.human.asked.empty());
  setDebugLogEcho(true);
}

TEST(MatchRulesKeyTest, DiffersOnlyWhenTheAgreementsTextOrTheDifficultyDiffers) {
  const Agreements house = Agreements{}.copyWith({.winningScore = 500});
  const MatchRulesKey key = MatchRulesKey::of(kClassicAgreements, AiDifficulty::normal);
  struct Case {
    const char* name;
    AiDifficulty difficulty;
    Agreements rules;
    bool differs;
  };
  // The second case is a copy, equal in text but another object, and guards against a comparison
  // by identity. The last one shows that two differences together still count as a difference.
  const Case cases[] = {
      {"the same", AiDifficulty::normal, kClassicAgreements, false},
      {"an equal record made anew", AiDifficulty::normal, Agreements(kClassicAgreements), false},
      {"another difficulty", AiDifficulty::hard, kClassicAgreements, true},
      {"another agreement", AiDifficulty::normal, house, true},
      {"both", AiDifficulty::easy, house, true},
  };
  for (const auto& c : cases) EXPECT_EQ(key.differs(c.difficulty, c.rules), c.differs) << c.name;
}

// The page around the state: the menu answers what the test completes, and every message is
// listed until the test closes it.
class FakeTableScreenHost : public TableScreenHost {
 public:
  // The menu and the message hold a value only while they are open, so a test can also ask whether
  // one is up.
  std::optional<Completer<std::optional<TableMenuOutcome>>> menu;
  std::vector<std::string> titles;
  std::optional<Completer<void>> message;

  Future<std::optional<TableMenuOutcome>> openMenu() override {
    menu.emplace();
    return menu->future();
  }
  Future<void> showMessage(const std::string&, const std::string& title) override {
    titles.push_back(title);
    message.emplace();
    return message->future();
  }
  void leaveToMainMenu() override { ++left; }
  int left = 0;
  void closeMenu(std::optional<TableMenuOutcome> outcome) {
    // The completer is moved out and the slot emptied first, because completing resumes the
    // waiting coroutine at once, and that may call the host again.
    auto open = std::move(*menu);
    menu.reset();
    open.complete(outcome);
  }
  void closeMessage() {
    auto open = std::move(*message);
    message.reset();
    open.complete();
  }
};

// The cards of the deal in progress, if one is.
std::optional<Deal> dealtNow(ScreenFixture& f) {
  // A game that was just made may have no runner or no deal yet. Both cases give nullopt, which
  // never equals a real deal.
  MatchRunner* runner = f.match().runner();
  if (!runner || !runner->currentDeal()) return std::nullopt;
  return runner->currentDeal()->deal();
}

// Undo within a rigged deal and a resume of a game saved in one deal the rigged cards again and
// replay the answers given to them; the saved game is never discarded.
TEST(TableScreenStateTest, UndoAndAResumeInARiggedDealDealTheRiggedCardsAgain) {
  AppStrings::load(englishLocale());
  ScreenFixture f;
  f.game();
  f.scheduler.runUntilIdle();
  f.screen->riggedRedeal(0);
  // This build takes the rigged deal out of the state. The games made later in this test get none
  // in their setup and must bring the cards back from what they restore.
  f.game();
  f.scheduler.runUntilIdle();
  const Deal rigged = riggedDeal(0);
  ASSERT_EQ(dealtNow(f), rigged);
  const int handNo = f.screen->latestSnapshot()->handNo;
  // Answers until there is something to undo. The limit of ten makes a match that never allows it
  // fail at the assertion below instead of looping for ever.
  for (int asks = 0; asks < 10 && !f.match().canUndo(); ++asks) f.answer();
  ASSERT_TRUE(f.match().canUndo());
  ASSERT_EQ(f.screen->latestSnapshot()->handNo, handNo) << "still the rigged deal";
  const SavedMatch midDeal = *f.savedGame();
  const std::vector<Decision> made = f.log();
  ASSERT_EQ(midDeal.decisions, made);
  // Read before the undo, which drops the match it comes from.
  const size_t kept = *f.match().undoPoint();

  f.screen->undo();
  // The host is there to catch a message: a replay that did not fit the rigged cards would delete
  // the save and add a title.
  FakeTableScreenHost host;
  f.screen->setHost(&host);
  f.game();
  f.scheduler.runUntilIdle();
  EXPECT_EQ(dealtNow(f), rigged);
  EXPECT_EQ(f.log(), std::vector<Decision>(made.begin(), made.begin() + kept));
  EXPECT_EQ(f.game().table.human.asked.size(), 1u) << "asked again after the replay";
  EXPECT_TRUE(host.titles.empty());
  EXPECT_EQ(std::ranges::count(f.saved.changes, "remove"), 0);
  ASSERT_TRUE(f.savedGame());
  EXPECT_EQ(f.savedGame()->match, midDeal.match);

  // Left in the middle of the deal, then Continue.
  ScreenFixture resumed(midDeal);
  FakeTableScreenHost resumedHost;
  resumed.screen->setHost(&resumedHost);
  resumed.game();
  resumed.scheduler.runUntilIdle();
  EXPECT_EQ(dealtNow(resumed), rigged);
  ASSERT_NE(resumed.match().replayCursor(), nullptr);
  // The save was taken before the undo, so this replay runs through the full log, including the
  // decisions that the undo cut off in the other fixture.
  EXPECT_EQ(resumed.match().replayCursor()->position(), made.size());
  EXPECT_EQ(resumed.game().table.human.asked.size(), 1u);
  EXPECT_TRUE(resumedHost.titles.empty());
  EXPECT_EQ(std::ranges::count(resumed.saved.changes, "remove"), 0);
  ASSERT_TRUE(resumed.savedGame());
  EXPECT_EQ(resumed.savedGame()->match, midDeal.match);
}

TEST(TableScreenStateTest, AResumeThatCannotReplayIsToldThenLeavesTheTable) {
  AppStrings::load(englishLocale());
  using Json = nlohmann::ordered_json;
  // Each reads as a saved game; none can be replayed from the deal's first decision.
  const std::vector<std::pair<std::string, Decision>> firstDecisions = {
      {"a play where a bid belongs", {DecisionKind::play, Json::array({0, nullptr})}},
      {"a bid no auction allows", {DecisionKind::bid, Json(7)}},
      {"ten megabytes of text", {DecisionKind::bid, Json(std::string(10'000'000, '7'))}},
  };
  setDebugLogEcho(false);
  DebugLogCapture log;
  const SavedMatch start = savedAfter(0).saved;
  for (const auto& [name, decision] : firstDecisions) {
    SavedMatch broken = start;
    // The seed, the rules and the snapshot come from a good save, so the failure can lie only in
    // the replayed decision.
    broken.decisions = {decision};
    ScreenFixture f(broken);
    FakeTableScreenHost host;
    f.screen->setHost(&host);
    f.game();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(host.titles, (std::vector<std::string>{"Saved game lost"})) << name;
    EXPECT_EQ(f.saved.changes.back(), "remove") << name;
    // The table must stay until the player has closed the message.
    EXPECT_EQ(host.left, 0) << name;
    // closeMessage needs an open message. Without one the titles expectation has already failed,
    // so the loop goes on to the next case.
    if (!host.message) continue;
    host.closeMessage();
    f.scheduler.runUntilIdle();
    EXPECT_EQ(host.left, 1) << name;
  }

  // A live seat that fails keeps the saved game and says nothing.
  ScreenFixture live;
  live.configure = [](FakeTableGame& g) { g.table.human.failWith = "prompt answered twice"; };
  FakeTableScreenHost quiet;
  live.screen->setHost(&quiet);
  live.game();
  live.scheduler.runUntilIdle();
  EXPECT_TRUE(quiet.titles.empty());
  EXPECT_EQ(quiet.left, 0);
  setDebugLogEcho(true);
}

TEST(TableScreenStateTest, ANewGameFromTheMenuTakesANewSeedAndNeverTheRoutesSavedGameAgain) {
  AppStrings::load(englishLocale());
  const SavedMatch resumed = savedAfter(3).saved;
  ScreenFixture f(resumed);
  FakeTableScreenHost host;
  f.screen->setHost(&host);
  // A resumed match takes its seed from the save and does not read the clock, so the first new
  // match gets 6000 and the next 7000.
  f.clock = 5000;
  f.game();
  f.scheduler.runUntilIdle();
  EXPECT_EQ(f.match().setup().seed, resumed.matchSeed);

  for (const int64_t seed : {6000, 7000}) {
    spawn(f.screen->openInGameMenu());
    ASSERT_TRUE(host.menu.has_value());
    host.closeMenu(TableMenuOutcome::newGame);
    // Completing the menu carries the coroutine through startNewMatch, so the game is gone without
    // a turn of the scheduler.
    EXPECT_EQ(f.screen->game(), nullptr);
    EXPECT_EQ(f.saved.changes.back(), "remove");
    f.game();
    EXPECT_EQ(f.match().setup().seed, seed);
    // The state still holds the save it was opened with; the pending seed is what makes ensureGame
    // pass over it, in both rounds.
    EXPECT_EQ(f.match().setup().restoreSnapshot, std::nullopt);
    EXPECT_TRUE(f.match().setup().storedDecisions.empty());
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.savedGame()->matchSeed, seed);
  }
  // The choice of a new game returns before the rules check, so no message is shown.
  EXPECT_TRUE(host.titles.empty());
}

TEST(TableScreenStateTest, BackFromTheMenuUnderOtherRulesTellsSoThenRestarts) {
  AppStrings::load(englishLocale());
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> change;
    std::optional<TableMenuOutcome> outcome;
    bool restarts;
  };
  const Case cases[] = {
      {"unchanged, resumed", [](SettingsStore&) {}, TableMenuOutcome::resume, false},
      {"unchanged, dismissed", [](SettingsStore&) {}, std::nullopt, false},
      {"another difficulty, dismissed",
       [](SettingsStore& s) { s.setAiDifficulty(AiDifficulty::hard); }, std::nullopt, true},
      {"another agreement, resumed",
       [](SettingsStore& s) { s.setRules(s.rules().copyWith({.winningScore = 500})); },
       TableMenuOutcome::resume, true},
  };
  for (const auto& c : cases) {
    ScreenFixture f;
    FakeTableScreenHost host;
    f.screen->setHost(&host);
    TableScreenGame* first = &f.game();
    f.scheduler.runUntilIdle();
    spawn(f.screen->openInGameMenu());
    // The settings change while the menu is open, after the game has fixed its rules key.
    c.change(f.settings);
    host.closeMenu(c.outcome);
    if (!c.restarts) {
      EXPECT_TRUE(host.titles.empty()) << c.name;
      EXPECT_EQ(f.screen->game(), first) << c.name;
      continue;
    }
    EXPECT_EQ(host.titles, std::vector<std::string>{"Agreements changed"}) << c.name;
    EXPECT_EQ(f.screen->game(), first) << c.name << ": the game waits for the message";
    host.closeMessage();
    EXPECT_EQ(f.screen->game(), nullptr) << c.name;
    EXPECT_EQ(f.saved.changes.back(), "remove") << c.name;
    f.game();
    // 2000 is the clock's second reading, taken by startNewMatch; the first game used 1000.
    EXPECT_EQ(f.match().setup().seed, 2000) << c.name;
    // The new game's key fits the changed settings, so closing the menu again would not restart it
    // once more.
    EXPECT_FALSE(f.screen->rulesKey().differs(f.settings.aiDifficulty(), f.settings.rules()))
        << c.name;
  }
}

TEST(TableScreenStateTest, AScreenClosedWhileTheMenuOrTheMessageIsUpDoesNothingFurther) {
  AppStrings::load(englishLocale());
  // The first pass closes the screen under the open menu, the second under the rules message. Each
  // wait has its own check for a closed screen.
  for (const bool duringMessage : {false, true}) {
    ScreenFixture f;
    FakeTableScreenHost host;
    f.screen->setHost(&host);
    f.game();
    f.scheduler.runUntilIdle();
    // Without this change the second pass would have no message to close.
    f.settings.setAiDifficulty(AiDifficulty::hard);
    spawn(f.screen->openInGameMenu());
    if (duringMessage) host.closeMenu(std::nullopt);
    const auto changes = f.saved.changes;
    // The fixture holds the last reference, so this destroys the state while its coroutine is
    // still waiting.
    f.screen.reset();
    f.scheduler.runUntilIdle();
    if (duringMessage) {
      host.closeMessage();
    } else {
      // This outcome would delete the save if the coroutine went on, so an unchanged list shows
      // that it stopped.
      host.closeMenu(TableMenuOutcome::newGame);
    }
    EXPECT_EQ(f.saved.changes, changes) << duringMessage;
  }
}

TEST(TableScreenStateTest, ADroppedRunningGameSavesNothingMoreAndStaysUntilThePageCloses) {
  ScreenFixture f;
  // The reference stays good for the whole test, because dropGame leaves the game with the screen.
  FakeTableGame& game = f.game();
  f.scheduler.runUntilIdle();
  const auto changes = f.saved.changes;
  f.screen->dropGame();
  EXPECT_TRUE(game.match().stopped());
  // A late answer and two direct hook calls try to write after the drop. The match is stopped and
  // the generation has moved on, so none may add to the list.
  game.table.human.release();
  game.match().setup().onSnapshot(MatchSnapshot{.handNo = 99});
  game.match().setup().onDecision(game.match().initDecisionLog());
  f.scheduler.runUntilIdle();
  EXPECT_EQ(f.saved.changes, changes);
  EXPECT_EQ(f.screen->game(), &game);
}

TEST(TableScreenStateTest, AChangeOfTheClassicLayoutSettingIsAnnouncedOnce) {
  ScreenFixture f;
  int changes = 0;
  f.screen->changed().addListener([&] { ++changes; });
  EXPECT_FALSE(f.screen->classicLandscapeSeen());
  // Two unrelated settings change around the one that counts, so a state that passed on each of
  // them would give 3 instead of 1.
  f.settings.setSoundOn(false);
  f.settings.setClassicLandscape(true);
  f.settings.setHapticsOn(false);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.screen->classicLandscapeSeen());
}

}  // namespace
}  // namespace vellisar
