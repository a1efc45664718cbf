/*
 * Tests the menu's state without widgets: a fake host records page calls and gives prepared
 * answers, a fake exit records the steps of quitting, and an in-memory store holds the saves and
 * settings. MenuFixture wires them together and starts the menu; a test then runs an action and
 * compares the recorded calls. Holding the store's writes, or leaving a pushed page open, stops an
 * action midway so that the order of its steps can be checked.
 */
#include "app/menu_screen_state.h"

#include <gtest/gtest.h>

#include "app/fake_screen_host.h"
#include "app/running_table.h"
#include "app/saved_match_store.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "testing/memory_key_value_store.h"
#include "testing/sample_saved_match.h"

namespace vellisar {
namespace {

using testing::FakeScreenHost;

// Lists the close request and the end of the process.
class FakeExit : public AppExit {
 public:
  // Both methods write to one list, so a comparison also checks that closing comes before exiting.
  std::vector<std::string> calls;
  Future<void> closeApplication() override {
    calls.push_back("close");
    return readyFuture();
  }
  void exitProcess(int status) override { calls.push_back("exit " + std::to_string(status)); }
};

std::string savedGameText() { return testing::sampleSavedMatchText(42); }

// The order of the members matters: the store comes before the settings and saved games built on
// it, and the menu comes last, so it is destroyed first while everything it refers to still
// exists.
struct MenuFixture {
  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  KeyValueSavedMatchStore savedGames{store};
  FakeExit exit;
  FakeScreenHost* host = nullptr;
  std::vector<RunningGame> settingsPages;
  std::shared_ptr<MenuScreenState> menu;

  explicit MenuFixture(RunningGame running, bool saved = false) {
    installUiTextTables();
    // The save has to be in the store before start() below, which loads it at once on a root menu.
    if (saved) store.values()[kGameStateKey] = savedGameText();
    auto owned = std::make_unique<FakeScreenHost>();
    // The menu takes ownership of the host; this plain pointer is for inspecting it and is valid
    // while the menu lives.
    host = owned.get();
    menu = std::make_shared<MenuScreenState>(
        std::move(owned), settings, savedGames, running,
        [this](RunningGame r) -> Route::Builder {
          // Records which running game the settings page was asked for. The null builder is
          // enough, as the fake host builds no page.
          settingsPages.push_back(r);
          return nullptr;
        },
        exit);
    menu->start();
  }
  // The task runs as far as it can before spawn returns, so a test can check the calls on the next
  // line without an event loop.
  void run(Task<void> task) { spawn(std::move(task)); }
};

TEST(MenuScreenStateTest, EntriesFollowTheSituation) {
  using K = MenuEntryKind;
  struct Case {
    RunningGame running;
    bool saved;
    std::vector<K> entries;
    std::string text;
  };
  // The single-player and online rows have no save and still begin with resume, which shows that a
  // running game alone is enough for it.
  const Case cases[] = {
      {RunningGame::none,
       false,
       {K::newGame, K::playOnline, K::settings},
       "MenuState(RunningGame.none, save: false)"},
      {RunningGame::none,
       true,
       {K::resume, K::newGame, K::playOnline, K::settings},
       "MenuState(RunningGame.none, save: true)"},
      {RunningGame::singlePlayer,
       false,
       {K::resume, K::newGame, K::playOnline, K::settings},
       "MenuState(RunningGame.singlePlayer, save: false)"},
      {RunningGame::online,
       false,
       {K::resume, K::leaveOnlineGame, K::settings},
       "MenuState(RunningGame.online, save: false)"},
  };
  for (const auto& c : cases) {
    const MenuState state{c.running, c.saved};
    EXPECT_EQ(menuEntries(state), c.entries) << c.text;
    EXPECT_EQ(state.toString(), c.text);
  }
  // The root menu finds the saved game itself; a menu over a game never reads it.
  EXPECT_EQ(MenuFixture(RunningGame::none, true).menu->entries().front(), K::resume);
  // Without a save, resume is missing and newGame moves to the front. The temporary fixture lives
  // to the end of the full expression, so the menu is still there when it is asked.
  EXPECT_EQ(MenuFixture(RunningGame::none, false).menu->entries().front(), K::newGame);
  EXPECT_FALSE(MenuFixture(RunningGame::singlePlayer, true).menu->savedMatch().has_value());
}

TEST(MenuScreenStateTest, NewGameOverASaveAsksAndOpensTheTableOnlyOnceTheSaveIsGone) {
  AppStrings::load(englishLocale());
  MenuFixture f(RunningGame::none, true);
  ASSERT_TRUE(f.menu->savedMatch().has_value());
  f.host->answers = {true};
  // With writes held, clearing the save can't finish, so newGame stops between removing it and
  // opening the table. The checks up to the release see that moment: the question is the one host
  // call, and "push /game" appears after releaseWrites.
  f.store.holdWrites();
  f.run(f.menu->newGame());
  EXPECT_EQ(f.host->calls, (std::vector<std::string>{"confirm Start a new game?"}));
  EXPECT_FALSE(f.store.getString(kGameStateKey).has_value()) << "the removal is issued";
  EXPECT_FALSE(f.menu->savedMatch().has_value()) << "and the menu forgot the game";
  f.store.releaseWrites();
  EXPECT_EQ(f.host->calls.back(), "push /game");
}

TEST(MenuScreenStateTest, NewGameAsksOnlyWhenAGameWouldBeLostAndConfirmQuitIsOn) {
  struct Case {
    const char* name;
    RunningGame running;
    bool saved;
    bool confirmQuit;
    std::deque<bool> answers;
    std::vector<std::string> calls;
    bool keepsSave;
  };
  const std::string ask = "confirm Start a new game?";
  // The first row has confirmQuit on but nothing to lose, so no question comes. The second has a
  // save but the setting off, so the save goes unasked. A false answer ends the action after the
  // question. In a game, agreeing closes the menu with an outcome and leaves the stored save
  // alone, as this menu returns before the clearing step.
  const Case cases[] = {
      {"first start", RunningGame::none, false, true, {}, {"push /game"}, false},
      {"save, confirm off", RunningGame::none, true, false, {}, {"push /game"}, false},
      {"save, cancelled", RunningGame::none, true, true, {false}, {ask}, true},
      {"in a game",
       RunningGame::singlePlayer,
       true,
       true,
       {true},
       {ask, "close MenuOutcome.newGame"},
       true},
      {"in a game, cancelled", RunningGame::singlePlayer, false, true, {false}, {ask}, false},
  };
  AppStrings::load(englishLocale());
  for (const auto& c : cases) {
    // A fresh fixture for each row keeps stored values and recorded calls from carrying over into
    // the next.
    MenuFixture f(c.running, c.saved);
    f.settings.setConfirmQuit(c.confirmQuit);
    f.host->answers = c.answers;
    f.run(f.menu->newGame());
    EXPECT_EQ(f.host->calls, c.calls) << c.name;
    // A save can remain just where the row began with one, hence the two conditions.
    EXPECT_EQ(f.store.getString(kGameStateKey).has_value(), c.keepsSave && c.saved) << c.name;
  }
}

TEST(MenuScreenStateTest, QuitFlushesTheStoreBeforeOneExitWithStatusZero) {
  AppStrings::load(englishLocale());
  {
    MenuFixture f(RunningGame::none);
    f.host->answers = {true};
    f.store.holdWrites();
    // This write is held back, so quitting has something to wait for: "close" is recorded at once,
    // "exit 0" after the release.
    f.settings.setSoundOn(false);  // a write still on its way
    f.run(f.menu->quit());
    EXPECT_EQ(f.host->calls, (std::vector<std::string>{"confirm Quit"}));
    EXPECT_EQ(f.exit.calls, (std::vector<std::string>{"close"}));
    f.store.releaseWrites();
    EXPECT_EQ(f.exit.calls, (std::vector<std::string>{"close", "exit 0"}));
  }
  {
    MenuFixture f(RunningGame::none);
    f.host->answers = {false};
    f.run(f.menu->quit());
    EXPECT_TRUE(f.exit.calls.empty()) << "cancelled";
  }
  {
    MenuFixture f(RunningGame::none);
    // With the setting off there is no question, and with no writes held both steps finish within
    // run().
    f.settings.setConfirmQuit(false);
    f.run(f.menu->quit());
    EXPECT_TRUE(f.host->calls.empty());
    EXPECT_EQ(f.exit.calls, (std::vector<std::string>{"close", "exit 0"}));
  }
}

TEST(MenuScreenStateTest, BackQuitsOnTheRootAndClosesAMenuOverAGame) {
  AppStrings::load(englishLocale());
  MenuFixture root(RunningGame::none);
  // Answering no stops quitting at the question, so the test sees that back() asks and that
  // nothing is closed.
  root.host->answers = {false};
  root.menu->back();
  EXPECT_EQ(root.host->calls, (std::vector<std::string>{"confirm Quit"}));
  EXPECT_TRUE(root.exit.calls.empty());

  MenuFixture inGame(RunningGame::singlePlayer);
  inGame.menu->back();
  // "close none" is how the fake host records closePage() without an outcome, unlike "close
  // MenuOutcome.resume" in the next test.
  EXPECT_EQ(inGame.host->calls, (std::vector<std::string>{"close none"}));
}

TEST(MenuScreenStateTest, TheOtherEntriesOpenTheirPagesAndTheRootReadsTheSaveAfterwards) {
  AppStrings::load(englishLocale());
  {
    MenuFixture f(RunningGame::none, true);
    f.run(f.menu->openSettings());
    EXPECT_EQ(f.settingsPages, (std::vector<RunningGame>{RunningGame::none}));
    // Erasing straight from the store tells the menu nothing, so it still believes in the save
    // until closePushed() ends the visit and the reload finds none.
    f.store.values().erase(kGameStateKey);  // the settings ended the saved game
    EXPECT_TRUE(f.menu->savedMatch().has_value());
    f.host->closePushed();
    EXPECT_FALSE(f.menu->savedMatch().has_value());
  }
  {
    // The start of an online match deleted the save; the root notices it at once.
    MenuFixture f(RunningGame::none, true);
    f.store.values().erase(kGameStateKey);
    // Setting the flag reaches the listener that start() added, and the reload it spawns finishes
    // before the next check.
    onlineMatchActive().set(true);
    EXPECT_FALSE(f.menu->savedMatch().has_value());
    // The flag is shared by the whole process, so it is put back for the fixtures and tests that
    // follow.
    onlineMatchActive().set(false);
  }
  {
    // The fake host records closing and replacing but leaves the menu alive, so one fixture can
    // run four actions in turn. The settings page stays open, and its waiting visit doesn't hold
    // up openRules().
    MenuFixture f(RunningGame::singlePlayer);
    f.run(f.menu->playOnline());
    f.run(f.menu->resume());
    f.run(f.menu->openSettings());
    f.menu->openRules();
    EXPECT_EQ(f.host->calls, (std::vector<std::string>{"replaceAboveFirst /multiplayer",
                                                       "close MenuOutcome.resume", "push /options",
                                                       "push /rules"}));
    EXPECT_EQ(f.settingsPages, (std::vector<RunningGame>{RunningGame::singlePlayer}));
  }
  {
    MenuFixture f(RunningGame::online);
    // The prepared yes lets leaveOnlineGame go past its question to popToFirst; a no would end it
    // there.
    f.host->answers = {true};
    f.run(f.menu->leaveOnlineGame());
    EXPECT_EQ(f.host->calls,
              (std::vector<std::string>{"confirm Leave the online game?", "popToFirst"}));
  }
}

}  // namespace
}  // namespace vellisar
