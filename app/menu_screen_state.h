#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_exit.h"
#include "app/running_game.h"
#include "app/screen_host.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "base/task.h"
#include "game/saved_match.h"
#include "game/saved_match_store.h"
#include "toolkit/navigator.h"

namespace vellisar {

inline constexpr const char* kGameRoute = "/game";
inline constexpr const char* kMultiplayerRoute = "/multiplayer";
inline constexpr const char* kOptionsRoute = "/options";
inline constexpr const char* kRulesRoute = "/rules";
inline constexpr const char* kAgreementsRoute = "/agreements";

// The page of the single-player table resuming a saved game. The table fills it from the
// library's entry point (app/ never includes table/); empty, resume does nothing.
std::function<Route::Builder(SavedMatch)>& resumeTablePage();

// The running game and whether a saved game exists.
struct MenuState {
  RunningGame runningGame = RunningGame::none;
  bool hasSavedGame = false;

  bool canResume() const { return runningGame != RunningGame::none || hasSavedGame; }
  // "MenuState(RunningGame.none, save: true)"
  std::string toString() const;
};

enum class MenuEntryKind { resume, leaveOnlineGame, newGame, playOnline, settings };

// The entries of a menu in this state, in their order.
std::vector<MenuEntryKind> menuEntries(const MenuState& state);

// What the menu does with its pages: the builder of the settings page opened with a running
// game (the root menu's and the in-game menu's).
using SettingsPageBuilder = std::function<Route::Builder(RunningGame)>;

// The main menu's side that awaits: the saved game it knows of, the entries' actions, the quit
// steps and back. Owned by its page through a shared_ptr; every step after an await stops
// once the page has gone, except quitting.
class MenuScreenState : public std::enable_shared_from_this<MenuScreenState> {
 public:
  MenuScreenState(std::unique_ptr<ScreenHost> host, SettingsStore& settings,
                  SavedMatchStore& savedGames, RunningGame runningGame,
                  SettingsPageBuilder settingsPage, AppExit& exit = appExit());
  MenuScreenState(const MenuScreenState&) = delete;
  MenuScreenState& operator=(const MenuScreenState&) = delete;
  ~MenuScreenState();

  // The root menu reads the saved game at once and at every change of onlineMatchActive.
  void start();

  MenuState menuState() const { return {runningGame_, savedMatch_.has_value()}; }
  std::vector<MenuEntryKind> entries() const { return menuEntries(menuState()); }
  const std::optional<SavedMatch>& savedMatch() const { return savedMatch_; }
  ScreenHost& host() { return *host_; }
  // The menu's entries may have changed.
  Notifier& changed() { return changed_; }

  Task<void> run(MenuEntryKind entry);
  Task<void> resume();
  Task<void> leaveOnlineGame();
  Task<void> newGame();
  Task<void> playOnline();
  Task<void> openSettings();
  void openRules();
  // The quit button: asks when set_confirm_quit is on, then quits.
  Task<void> quit();
  // Back on the root page quits; in a game it closes the menu without an outcome.
  void back();

  // Re-reads the saved game; the menu then shows what it found.
  Task<void> reloadSavedMatch();

 private:
  // Pushes the page and re-reads the saved game once it has gone.
  Task<void> visit(Future<void> pageGone);
  void spawnReload();

  std::unique_ptr<ScreenHost> host_;
  SettingsStore& settings_;
  SavedMatchStore& savedGames_;
  RunningGame runningGame_;
  SettingsPageBuilder settingsPage_;
  AppExit& exit_;
  std::optional<SavedMatch> savedMatch_;
  std::optional<ListenerId> onlineListener_;
  Notifier changed_;
};

}  // namespace vellisar
