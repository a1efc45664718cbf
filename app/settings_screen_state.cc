/*
 * Runs the steps of the options page that have to wait: it looks for a saved game, asks before a
 * change that affects play, and ends the game when the answer calls for it. chooseDifficulty and
 * resetToDefaults both go through guardedChange, which leads on to endRunningGame. Since the page
 * may close during a wait, a step that needs members afterwards takes a weak pointer first and
 * locks it again before using them.
 */
#include "app/settings_screen_state.h"

#include "app/gameplay_guard.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "game/saved_match.h"

namespace vellisar {

SettingsScreenState::SettingsScreenState(std::unique_ptr<ScreenHost> host, SettingsStore& settings,
                                         SavedMatchStore& savedGames, RunningGame runningGame)
    : host_(std::move(host)),
      settings_(settings),
      savedGames_(savedGames),
      runningGame_(runningGame) {}

void SettingsScreenState::start() {
  // The lambda takes its data as parameters because these live in the coroutine's frame, while
  // captures would die with the lambda object at the end of this statement. In the constructor
  // weak_from_this() would still be empty and the result would be dropped, hence a separate
  // start().
  spawn(
      [](std::weak_ptr<SettingsScreenState> self, SavedMatchStore& store) -> Task<void> {
        auto loaded = co_await loadSavedMatch(store);
        auto me = self.lock();
        if (!me) co_return;
        me->hasSavedGame_ = loaded.has_value();
        me->changed_.notify();
      }(weak_from_this(), savedGames_),
      [](std::exception_ptr error) { reportUncaughtError(error, "settings saved game check"); });
}

Task<void> SettingsScreenState::guardedChange(std::function<void()> change) {
  std::weak_ptr<SettingsScreenState> self = weak_from_this();
  auto asked = confirmGameplayChange(*host_, hasSavedGame_, runningGame_);
  const GameplayChange answer = co_await asked;
  auto me = self.lock();
  if (!me) co_return;
  switch (answer) {
    case GameplayChange::proceed:
      change();
      break;
    case GameplayChange::proceedAndEndGame: {
      change();
      // Not held across the end: a page closed meanwhile stays closed and is not navigated.
      me.reset();
      auto ended = endRunningGame();
      co_await ended;
      break;
    }
    case GameplayChange::cancelled:
    case GameplayChange::blocked:
      // The rows put back what they were given; the refresh shows the stored values anyway.
      changed_.notify();
      break;
  }
}

Task<void> SettingsScreenState::endRunningGame() {
  std::weak_ptr<SettingsScreenState> self = weak_from_this();
  // First, so that the table's hooks cannot save the game again after the clear.
  dropRunningTableGame();
  auto cleared = SavedMatch::clear(savedGames_);
  co_await cleared;
  auto me = self.lock();
  if (!me) co_return;
  hasSavedGame_ = false;
  changed_.notify();
  // With RunningGame::none only the save is gone, so the page stays and its note disappears at the
  // rebuild.
  if (runningGame_ != RunningGame::none) host_->popToFirst();
}

Task<void> SettingsScreenState::chooseDifficulty(AiDifficulty level) {
  if (level == settings_.aiDifficulty()) co_return;
  SettingsStore& settings = settings_;
  auto guarded = guardedChange([&settings, level] { settings.setAiDifficulty(level); });
  co_await guarded;
}

Task<void> SettingsScreenState::resetToDefaults() {
  std::weak_ptr<SettingsScreenState> self = weak_from_this();
  const UiTextTable& texts = host_->uiTexts();
  auto asked = host_->confirm(texts[UiTextEntry::resetConfirm], texts[UiTextEntry::resetBody],
                              texts[UiTextEntry::resetTitle]);
  const bool confirmed = co_await asked;
  auto me = self.lock();
  if (!me || !confirmed) co_return;
  SettingsStore& settings = settings_;
  auto guarded = guardedChange([&settings] { settings.resetToDefaults(); });
  co_await guarded;
}

}  // namespace vellisar
