#pragma once
#include <functional>
#include <memory>

#include "app/running_game.h"
#include "app/screen_host.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "base/task.h"
#include "game/ai_difficulty.h"
#include "game/saved_match_store.h"

namespace vellisar {

// The settings screen's side that awaits: the saved-game check, the guarded changes (the
// difficulty and the reset) and the end of the game they may bring. Owned by its page through a
// shared_ptr; every step after an await stops once the page has gone.
class SettingsScreenState : public std::enable_shared_from_this<SettingsScreenState> {
 public:
  SettingsScreenState(std::unique_ptr<ScreenHost> host, SettingsStore& settings,
                      SavedMatchStore& savedGames, RunningGame runningGame);
  SettingsScreenState(const SettingsScreenState&) = delete;
  SettingsScreenState& operator=(const SettingsScreenState&) = delete;

  // Starts the check of the saved game; `changed` notifies when it has finished.
  void start();

  RunningGame runningGame() const { return runningGame_; }
  bool hasSavedGame() const { return hasSavedGame_; }
  ScreenHost& host() { return *host_; }
  SettingsStore& settings() { return settings_; }
  // The screen shows something the store did not announce (the check, a refused change).
  Notifier& changed() { return changed_; }

  // Runs `change` behind the guard; a confirmed end of the game follows it.
  Task<void> guardedChange(std::function<void()> change);
  // Drops the running table's game, deletes the saved game and, over a running game, closes
  // every page above the menu.
  Task<void> endRunningGame();

  // The difficulty row: only a value other than the stored one reaches the guard.
  Task<void> chooseDifficulty(AiDifficulty level);
  // The reset row: the reset question, then the guard.
  Task<void> resetToDefaults();

 private:
  std::unique_ptr<ScreenHost> host_;
  SettingsStore& settings_;
  SavedMatchStore& savedGames_;
  RunningGame runningGame_;
  bool hasSavedGame_ = false;
  Notifier changed_;
};

}  // namespace vellisar
