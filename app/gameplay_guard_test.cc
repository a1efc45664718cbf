/*
 * Checks the guard's bare decision, the settings screen and agreements editor that act on it, and
 * a real match over a fake table. The fakes write the change, the table's drop, the save's removal
 * and the navigation into one shared list, so a test compares the whole order at once. Spawned
 * coroutines run as far as they can before spawn returns, so results can be read straight away
 * unless a dialog or a removal is held. The drop slot is shared with the code under test and has
 * to be cleared after use.
 */
#include "app/gameplay_guard.h"

#include <gtest/gtest.h>

#include "app/fake_match_table.h"
#include "app/fake_screen_host.h"
#include "app/running_table.h"
#include "app/saved_match_store.h"
#include "app/settings_screen_state.h"
#include "app/table_screen_state.h"
#include "base/spawn.h"
#include "game/saved_match.h"
#include "testing/memory_key_value_store.h"
#include "testing/sample_saved_match.h"

namespace vellisar {
namespace {

using testing::FakeScreenHost;

// Every step of a guarded change in the order it happened: the change, the table's drop, the
// saved game's removal and the navigation.
struct Steps {
  std::vector<std::string> list;
};

// A saved game whose removal is listed and may be held back.
class ListedSavedGames : public SavedMatchStore {
 public:
  explicit ListedSavedGames(Steps& steps) : steps_(steps) {}
  std::optional<std::string> text;
  // When set, a removal still empties the text and lists "clear" at once; only its future stays
  // open until the test completes heldRemoval.
  bool holdRemoval = false;
  std::optional<Completer<void>> heldRemoval;

  Task<std::optional<std::string>> readGameState() override { co_return text; }
  Future<void> writeGameState(std::string t) override {
    text = std::move(t);
    steps_.list.push_back("write");
    return readyFuture();
  }
  Future<void> removeGameState() override {
    text.reset();
    steps_.list.push_back("clear");
    Completer<void> done;
    if (holdRemoval) {
      // Copies of a completer share one state, so completing this one later resolves the future
      // returned below.
      heldRemoval = done;
    } else {
      done.complete();
    }
    return done.future();
  }

 private:
  Steps& steps_;
};

// A host whose navigation goes into the same list.
class ListedHost : public FakeScreenHost {
 public:
  explicit ListedHost(Steps& steps) : steps_(steps) {}
  void popToFirst() override {
    // The base class records the call in its own `calls` as well; this list adds its place among
    // the other steps.
    steps_.list.push_back("popToFirst");
    FakeScreenHost::popToFirst();
  }
  void replaceAboveFirst(const std::string& name) override {
    steps_.list.push_back("replaceAboveFirst " + name);
    FakeScreenHost::replaceAboveFirst(name);
  }

 private:
  Steps& steps_;
};

// Loads the text tables once for the suite and holds the step list and the drop's token for each
// test.
class GuardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installUiTextTables(); }
  // The offered drop captures this fixture, so it must leave the slot before the fixture is
  // destroyed.
  void TearDown() override { currentGameDrop().clear(dropToken_); }

  // A running table whose drop is listed.
  void offerTableDrop() {
    dropToken_ = currentGameDrop().set([this] { steps_.list.push_back("drop"); });
  }

  // Spawns the task and returns what it has produced by the time spawn comes back; an empty
  // optional means it has not finished. The result slot is shared, so a coroutine that ends later
  // still writes to live memory.
  template <typename T>
  static std::optional<T> run(Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    // The lambda captures nothing: a coroutine's frame keeps its parameters, but not the captures
    // of a temporary lambda.
    spawn([](Task<T> t, std::shared_ptr<std::optional<T>> o) -> Task<void> {
      o->emplace(co_await t);
    }(std::move(task), out));
    return *out;
  }
  // The form for tasks without a value, as there is no optional of void; false means the task did
  // not reach its end.
  static bool run(Task<void> task) {
    auto done = std::make_shared<bool>(false);
    spawn([](Task<void> t, std::shared_ptr<bool> d) -> Task<void> {
      co_await t;
      *d = true;
    }(std::move(task), done));
    return *done;
  }

  Steps steps_;
  TableSlot<void()>::Token dropToken_ = 0;
};

TEST_F(GuardTest, TheAnswerFollowsTheRunningGameTheSavedGameAndThePlayer) {
  struct Case {
    RunningGame running;
    bool saved;
    std::deque<bool> answers;
    GameplayChange result;
    std::vector<std::string> calls;
  };
  const std::string ask = "confirm End the current game?";
  const std::string refuse = "message Not during an online game";
  // The online rows are refused with or without a save, and their queued yes is never used,
  // because a message takes no answer. The first row expects no dialog at all, while each of the
  // next four asks exactly once.
  const Case cases[] = {
      {RunningGame::none, false, {}, GameplayChange::proceed, {}},
      {RunningGame::none, true, {true}, GameplayChange::proceedAndEndGame, {ask}},
      {RunningGame::none, true, {false}, GameplayChange::cancelled, {ask}},
      {RunningGame::singlePlayer, false, {true}, GameplayChange::proceedAndEndGame, {ask}},
      {RunningGame::singlePlayer, true, {false}, GameplayChange::cancelled, {ask}},
      {RunningGame::online, false, {true}, GameplayChange::blocked, {refuse}},
      {RunningGame::online, true, {true}, GameplayChange::blocked, {refuse}},
  };
  for (const auto& c : cases) {
    FakeScreenHost host;
    host.answers = c.answers;
    const auto result = run(confirmGameplayChange(host, c.saved, c.running));
    const std::string name = toString(c.running) + (c.saved ? " saved" : "");
    EXPECT_EQ(result, c.result) << name;
    EXPECT_EQ(host.calls, c.calls) << name;
  }
  EXPECT_EQ(toString(GameplayChange::proceedAndEndGame), "GameplayChange.proceedAndEndGame");
}

TEST_F(GuardTest, TheRefusalAnswersOnlyOnceItsMessageIsClosed) {
  FakeScreenHost host;
  host.holdDialogs = true;
  auto answer = std::make_shared<std::optional<GameplayChange>>();
  spawn([](FakeScreenHost& h, std::shared_ptr<std::optional<GameplayChange>> a) -> Task<void> {
    a->emplace(co_await confirmGameplayChange(h, false, RunningGame::online));
  }(host, answer));
  // The held message keeps confirmGameplayChange suspended, so no answer may exist yet; closing
  // the message resumes it, and the value passed makes no difference.
  EXPECT_FALSE(answer->has_value());
  host.answerDialog(true);
  EXPECT_EQ(*answer, GameplayChange::blocked);
}

// The settings screen's guarded change over fakes.
struct SettingsFixture {
  Steps& steps;
  // Declared before `settings`, which is built on it: members are initialised in declaration order
  // and destroyed in reverse.
  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  ListedSavedGames saved{steps};
  // Points at the host handed over to `state`, so it may be used only while that state lives.
  ListedHost* host = nullptr;
  std::shared_ptr<SettingsScreenState> state;

  SettingsFixture(Steps& s, RunningGame running, bool savedGame) : steps(s) {
    // The save has to be in place before start(), after which the screen is expected to know about
    // it.
    if (savedGame) saved.text = testing::sampleSavedMatchText(7);
    auto owned = std::make_unique<ListedHost>(steps);
    host = owned.get();
    state = std::make_shared<SettingsScreenState>(std::move(owned), settings, saved, running);
  }
  std::function<void()> change() {
    return [this] { steps.list.push_back("change"); };
  }
};

TEST_F(GuardTest, AConfirmedEndChangesDropsTheTableGameClearsAndThenNavigates) {
  struct Case {
    const char* name;
    RunningGame running;
    bool saved;
    bool table;
    bool answer;
    std::vector<std::string> steps;
  };
  // A table without a save still lists "clear", because the removal is called whether or not there
  // is text. From the menu there is no table and nowhere to navigate, so a save gives just
  // "change" and "clear".
  const Case cases[] = {
      {"over the table",
       RunningGame::singlePlayer,
       true,
       true,
       true,
       {"change", "drop", "clear", "popToFirst"}},
      {"over the table, not yet saved",
       RunningGame::singlePlayer,
       false,
       true,
       true,
       {"change", "drop", "clear", "popToFirst"}},
      {"from the menu with a save", RunningGame::none, true, false, true, {"change", "clear"}},
      {"from the menu without a save", RunningGame::none, false, false, true, {"change"}},
      {"cancelled over the table", RunningGame::singlePlayer, true, true, false, {}},
      {"cancelled from the menu", RunningGame::none, true, false, false, {}},
      {"over an online match", RunningGame::online, false, false, true, {}},
  };
  for (const auto& c : cases) {
    steps_.list.clear();
    if (c.table) offerTableDrop();
    SettingsFixture f(steps_, c.running, c.saved);
    f.state->start();
    ASSERT_EQ(f.state->hasSavedGame(), c.saved) << c.name;
    f.host->answers = {c.answer};
    // This shows only that the task reached its end, which the cancelled and online rows must do
    // too, with no step listed.
    EXPECT_TRUE(run(f.state->guardedChange(f.change()))) << c.name;
    EXPECT_EQ(steps_.list, c.steps) << c.name;
    // Only a yes outside an online match ends the game. For "from the menu with a save" this is
    // true, so both the screen's flag and the stored text must be gone; for the cancelled rows
    // both must remain.
    const bool ended = c.answer && c.running != RunningGame::online;
    EXPECT_EQ(f.state->hasSavedGame(), c.saved && !ended) << c.name;
    EXPECT_EQ(f.saved.text.has_value(), c.saved && !ended) << c.name;
    // Cleared for each row, or a following row without a table would find this one's drop still on
    // offer.
    currentGameDrop().clear(dropToken_);
  }
}

TEST_F(GuardTest, TheMenuIsReachedOnlyOnceTheSavedGameIsGoneAndNotWhenThePageClosedMeanwhile) {
  for (const bool closedMeanwhile : {false, true}) {
    steps_.list.clear();
    SettingsFixture f(steps_, RunningGame::singlePlayer, true);
    f.saved.holdRemoval = true;
    f.host->answers = {true};
    std::weak_ptr<SettingsScreenState> weak = f.state;
    ListedHost& host = *f.host;
    spawn(f.state->guardedChange(f.change()));
    // No drop is offered in this test, so "clear" follows the change directly; the navigation must
    // wait for the held removal.
    EXPECT_EQ(steps_.list, (std::vector<std::string>{"change", "clear"}));
    // The host goes with the page; keep it for the look afterwards.
    std::unique_ptr<ScreenHost> keep;
    // This is the test's only strong reference, so the expired weak pointer on the next line
    // proves that the waiting coroutine does not keep the page alive.
    if (closedMeanwhile) f.state.reset();
    EXPECT_EQ(weak.expired(), closedMeanwhile);
    // Resumes the waiting coroutine before returning. An open page then goes to the menu; for a
    // closed one the list must stay as it was.
    f.saved.heldRemoval->complete();
    const std::vector<std::string> expected =
        closedMeanwhile ? std::vector<std::string>{"change", "clear"}
                        : std::vector<std::string>{"change", "clear", "popToFirst"};
    EXPECT_EQ(steps_.list, expected) << closedMeanwhile;
    (void)host;
  }
}

TEST_F(GuardTest, TheDifficultyReachesTheGuardOnlyWhenItChangesAndTheResetAsksFirst) {
  {
    SettingsFixture f(steps_, RunningGame::singlePlayer, true);
    f.settings.setAiDifficulty(AiDifficulty::master);
    // Master is already chosen, so nothing changes and no dialog may appear. The two choices of
    // easy below do reach the question: a no keeps master, a yes sets easy.
    EXPECT_TRUE(run(f.state->chooseDifficulty(AiDifficulty::master)));
    EXPECT_TRUE(f.host->calls.empty());
    f.host->answers = {false};
    run(f.state->chooseDifficulty(AiDifficulty::easy));
    EXPECT_EQ(f.settings.aiDifficulty(), AiDifficulty::master);
    f.host->answers = {true};
    run(f.state->chooseDifficulty(AiDifficulty::easy));
    EXPECT_EQ(f.settings.aiDifficulty(), AiDifficulty::easy);
  }
  {
    // Cancelled at the first question: no second one.
    SettingsFixture f(steps_, RunningGame::singlePlayer, true);
    f.settings.setSoundOn(false);
    f.host->answers = {false};
    run(f.state->resetToDefaults());
    EXPECT_EQ(f.host->calls, (std::vector<std::string>{"confirm Reset all settings?"}));
    // Two answers are needed, one for the reset and one for ending the game; the fake host takes a
    // missing answer as no.
    f.host->answers = {true, true};
    run(f.state->resetToDefaults());
    EXPECT_EQ(f.host->calls.back(), "popToFirst");
    // Sound was switched off above, so finding it on shows that the reset really ran.
    EXPECT_TRUE(f.settings.soundOn());
  }
}

// The agreements editor's side of the guard.
struct EditorFixture {
  Steps& steps;
  ListedSavedGames saved{steps};
  ListedHost host{steps};
  // Refers to `host` and `saved`, so it is declared after them and destroyed before them.
  std::shared_ptr<AgreementsGuard> editor;
  int rebuilds = 0;

  EditorFixture(Steps& s, RunningGame running, bool savedGame) : steps(s) {
    if (savedGame) saved.text = testing::sampleSavedMatchText(7);
    editor = std::make_shared<AgreementsGuard>(host, saved, running);
    editor->hasSavedGame = savedGame;
    editor->rebuild = [this] { ++rebuilds; };
  }
  std::function<void()> change(const std::string& name) {
    return [this, name] { steps.list.push_back(name); };
  }
};

// Nothing is held, so the first edit runs to its end before the second is spawned. It sets
// gameEnded, and the second then skips the question. Only one yes is queued: a second question
// would be answered no, and "second" would be missing from the list.
TEST_F(GuardTest, InTheEditorFromTheMenuOnlyTheFirstChangeAsks) {
  EditorFixture f(steps_, RunningGame::none, true);
  f.host.answers = {true};
  spawn(applyAgreementsChange(f.editor, f.change("first")));
  spawn(applyAgreementsChange(f.editor, f.change("second")));
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"confirm End the current game?"}));
  EXPECT_EQ(steps_.list, (std::vector<std::string>{"first", "clear", "second"}));
  EXPECT_TRUE(f.editor->gameEnded);
  EXPECT_FALSE(f.editor->hasSavedGame);
  EXPECT_EQ(f.rebuilds, 1);
}

TEST_F(GuardTest, InTheEditorOverATableAConfirmedChangeEndsTheGameAndReopensTheEditor) {
  struct Case {
    const char* name;
    RunningGame running;
    bool saved;
    std::deque<bool> answers;
    std::vector<std::string> steps;
  };
  // A drop is on offer in every row, but only the confirmed one uses it. With nothing running or
  // saved the edit runs alone, although the slot is filled.
  const Case cases[] = {
      {"confirmed",
       RunningGame::singlePlayer,
       true,
       {true},
       {"edit", "drop", "clear", "replaceAboveFirst /agreements"}},
      {"cancelled", RunningGame::singlePlayer, true, {false}, {}},
      {"from the menu, nothing saved", RunningGame::none, false, {}, {"edit"}},
      {"online", RunningGame::online, false, {true}, {}},
  };
  for (const auto& c : cases) {
    steps_.list.clear();
    offerTableDrop();
    EditorFixture f(steps_, c.running, c.saved);
    f.host.answers = c.answers;
    spawn(applyAgreementsChange(f.editor, f.change("edit")));
    EXPECT_EQ(steps_.list, c.steps) << c.name;
    currentGameDrop().clear(dropToken_);
  }
}

TEST_F(GuardTest, AnEditorClosedWhileItAsksChangesNothing) {
  EditorFixture f(steps_, RunningGame::singlePlayer, true);
  f.host.holdDialogs = true;
  spawn(applyAgreementsChange(f.editor, f.change("edit")));
  // The guard gave up its own reference before asking, so this destroys the editor. The yes that
  // follows finds nothing to lock, and the edit, the drop and the removal are all skipped.
  f.editor.reset();
  f.host.answerDialog(true);
  EXPECT_TRUE(steps_.list.empty());
  EXPECT_TRUE(f.saved.text.has_value());
}

// A real match over the fake table: the computers play on while the player takes a while.
TEST_F(GuardTest, AConfirmedDifficultyChangeWhileComputersPlayLeavesNoSavedGame) {
  VirtualScheduler scheduler;
  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  KeyValueSavedMatchStore savedGames{store};
  int64_t clock = 0;
  auto table = std::make_unique<TableScreenState>(
      settings, savedGames, scheduler, std::nullopt,
      [&](TableMatchSetup setup) {
        auto game = std::make_unique<testing::FakeTableGame>(settings, scheduler, std::move(setup));
        // Each question to the player takes this much virtual time, so the match moves on only as
        // the scheduler is advanced.
        game->table.human.delay = Millis(150);
        return game;
      },
      [&] { return clock += 1000; });
  // The closure refers to the local `table`, so the slot is cleared at the end of the test, before
  // the table goes.
  const auto token = currentGameDrop().set([&] { table->dropGame(); });
  table->ensureGame();
  scheduler.advance(Millis(1000));
  // Without a save at this point, its absence at the end would prove nothing.
  ASSERT_TRUE(store.getString(kGameStateKey).has_value()) << "the match saves as it goes";

  FakeScreenHost* host = nullptr;
  auto owned = std::make_unique<FakeScreenHost>();
  host = owned.get();
  host->answers = {true};
  auto screen = std::make_shared<SettingsScreenState>(std::move(owned), settings, savedGames,
                                                      RunningGame::singlePlayer);
  screen->start();
  spawn(screen->chooseDifficulty(AiDifficulty::hard));
  EXPECT_EQ(host->calls.back(), "popToFirst");
  // Gives whatever the match still has pending the time to run; a table that was not dropped could
  // write its save again here.
  scheduler.advance(Millis(2000));
  EXPECT_FALSE(store.getString(kGameStateKey).has_value());
  EXPECT_EQ(settings.aiDifficulty(), AiDifficulty::hard);
  currentGameDrop().clear(token);
}

}  // namespace
}  // namespace vellisar
