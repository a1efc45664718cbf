/*
 * Decides which entries the menu offers and carries out what they do, through the host for pages
 * and questions. Actions are coroutines: they hold a weak pointer across a wait and stop if the
 * state has died meanwhile, while quitting goes on. On the root menu, start() loads the saved game
 * and listens for online matches; pages opened through visit() cause another load when they close.
 * A finished load replaces savedMatch_ and notifies, from which the page takes its entries anew.
 */
#include "app/menu_screen_state.h"

#include "app/running_table.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"

namespace vellisar {

std::function<Route::Builder(SavedMatch)>& resumeTablePage() {
  // A static inside the function is built on first use, so the builder can be assigned during
  // start-up, whatever the order in which other globals are built.
  static std::function<Route::Builder(SavedMatch)> builder;
  return builder;
}

std::string MenuState::toString() const {
  return "MenuState(" + vellisar::toString(runningGame) +
         ", save: " + (hasSavedGame ? "true" : "false") + ")";
}

// The order here is the order on screen. A root menu without a save gives newGame, playOnline,
// settings; a save puts resume in front. An online game gives resume, leaveOnlineGame, settings,
// since canResume() holds for any running game, saved or not.
std::vector<MenuEntryKind> menuEntries(const MenuState& state) {
  std::vector<MenuEntryKind> entries;
  const bool online = state.runningGame == RunningGame::online;
  if (state.canResume()) entries.push_back(MenuEntryKind::resume);
  if (online) entries.push_back(MenuEntryKind::leaveOnlineGame);
  if (!online) {
    entries.push_back(MenuEntryKind::newGame);
    entries.push_back(MenuEntryKind::playOnline);
  }
  entries.push_back(MenuEntryKind::settings);
  return entries;
}

MenuScreenState::MenuScreenState(std::unique_ptr<ScreenHost> host, SettingsStore& settings,
                                 SavedMatchStore& savedGames, RunningGame runningGame,
                                 SettingsPageBuilder settingsPage, AppExit& exit)
    : host_(std::move(host)),
      settings_(settings),
      savedGames_(savedGames),
      runningGame_(runningGame),
      settingsPage_(std::move(settingsPage)),
      exit_(exit) {}

MenuScreenState::~MenuScreenState() {
  // The listener captures this, and onlineMatchActive() is shared beyond this object, so it must
  // not stay registered.
  if (onlineListener_) onlineMatchActive().removeListener(*onlineListener_);
}

void MenuScreenState::start() {
  // A menu over a game neither loads nor listens. A listener already set marks a second call,
  // which is ignored.
  if (runningGame_ != RunningGame::none || onlineListener_) return;
  onlineListener_ = onlineMatchActive().addListener([this] { spawnReload(); });
  spawnReload();
}

void MenuScreenState::spawnReload() {
  spawn(reloadSavedMatch(),
        [](std::exception_ptr error) { reportUncaughtError(error, "menu saved game"); });
}

Task<void> MenuScreenState::reloadSavedMatch() {
  std::weak_ptr<MenuScreenState> self = weak_from_this();
  SavedMatchStore& store = savedGames_;
  std::optional<SavedMatch> loaded = co_await loadSavedMatch(store);
  // Locking after the wait shows whether the page has gone; if not, me keeps the state alive while
  // the listeners are notified.
  auto me = self.lock();
  if (!me) co_return;
  savedMatch_ = std::move(loaded);
  changed_.notify();
}

// Takes the future of a page already pushed. The weak pointer lets the menu die while that page is
// open; once locked, me holds the state through the reload.
Task<void> MenuScreenState::visit(Future<void> pageGone) {
  std::weak_ptr<MenuScreenState> self = weak_from_this();
  co_await pageGone;
  auto me = self.lock();
  if (!me) co_return;
  auto reloaded = reloadSavedMatch();
  co_await reloaded;
}

Task<void> MenuScreenState::run(MenuEntryKind entry) {
  switch (entry) {
    case MenuEntryKind::resume:
      return resume();
    case MenuEntryKind::leaveOnlineGame:
      return leaveOnlineGame();
    case MenuEntryKind::newGame:
      return newGame();
    case MenuEntryKind::playOnline:
      return playOnline();
    case MenuEntryKind::settings:
      return openSettings();
  }
  return openSettings();
}

Task<void> MenuScreenState::resume() {
  if (runningGame_ != RunningGame::none) {
    auto me = shared_from_this();  // closing the page unmounts this state
    host_->closePage(MenuOutcome::resume);
    co_return;
  }
  // Without a save or a registered table page there is nothing to open, and the call ends quietly.
  if (!savedMatch_ || !resumeTablePage()) co_return;
  auto gone = host_->pushPage(kGameRoute, resumeTablePage()(*savedMatch_));
  auto visited = visit(std::move(gone));
  co_await visited;
}

Task<void> MenuScreenState::leaveOnlineGame() {
  std::weak_ptr<MenuScreenState> self = weak_from_this();
  const UiTextTable& texts = host_->uiTexts();
  auto asked =
      host_->confirm(texts[UiTextEntry::leaveOnlineConfirm], texts[UiTextEntry::leaveOnlineBody],
                     texts[UiTextEntry::leaveOnlineTitle]);
  const bool yes = co_await asked;
  auto me = self.lock();
  if (!me || !yes) co_return;
  host_->popToFirst();
}

Task<void> MenuScreenState::newGame() {
  std::weak_ptr<MenuScreenState> self = weak_from_this();
  // A menu over a game goes through the question whether or not it knows of a save, because the
  // running game would be lost; a root menu does so just when it has a save. With neither, the
  // table is pushed straight away.
  const bool root = runningGame_ == RunningGame::none;
  if (!root || savedMatch_) {
    if (settings_.confirmQuit()) {
      const AppStrings strings = AppStrings::current();
      auto asked =
          host_->confirm(strings.menuNewGame(), strings.leaveGameBody(), strings.newGameTitle());
      const bool yes = co_await asked;
      if (!yes || self.expired()) co_return;
    }
    if (!root) {
      // Held: closing the page unmounts this state.
      auto me = self.lock();
      host_->closePage(MenuOutcome::newGame);
      co_return;
    }
    // The menu forgets the save and notifies first, so resume disappears at once. The table is
    // pushed after the stored copy has been cleared, so it can't open while the removal is still
    // pending.
    savedMatch_.reset();
    changed_.notify();
    auto cleared = SavedMatch::clear(savedGames_);
    co_await cleared;
    if (self.expired()) co_return;
  }
  auto gone = host_->pushNamed(kGameRoute);
  auto visited = visit(std::move(gone));
  co_await visited;
}

Task<void> MenuScreenState::playOnline() {
  // This branch doesn't wait for the new page or reload: the menu itself is among the pages that
  // go.
  if (runningGame_ == RunningGame::singlePlayer) {
    auto me = shared_from_this();  // replacing the pages unmounts this state
    host_->replaceAboveFirst(kMultiplayerRoute);
    co_return;
  }
  auto gone = host_->pushNamed(kMultiplayerRoute);
  auto visited = visit(std::move(gone));
  co_await visited;
}

Task<void> MenuScreenState::openSettings() {
  // Without a builder the route is still pushed, with a null page builder.
  auto gone = host_->pushPage(kOptionsRoute, settingsPage_ ? settingsPage_(runningGame_) : nullptr);
  auto visited = visit(std::move(gone));
  co_await visited;
}

void MenuScreenState::openRules() { (void)host_->pushNamed(kRulesRoute); }

Task<void> MenuScreenState::quit() {
  // No mounted check after the question: its only further step ends the application.
  KeyValueStore& store = settings_.keyValueStore();
  // Both references are taken before the question, because the state may be gone when the answer
  // comes and its members can't be read then.
  AppExit& exit = exit_;
  if (settings_.confirmQuit()) {
    const AppStrings strings = AppStrings::current();
    auto asked = host_->confirm(strings.quitConfirm(), strings.quitMessage(), strings.quitTitle());
    const bool yes = co_await asked;
    if (!yes) co_return;
  }
  auto quitting = quitApp(store, exit);
  co_await quitting;
}

void MenuScreenState::back() {
  // On the root this takes the same path as the quit button, question included. Over a game,
  // closing without an outcome tells the table that nothing was chosen.
  if (runningGame_ == RunningGame::none) {
    spawn(quit(), [](std::exception_ptr error) { reportUncaughtError(error, "quit"); });
  } else {
    auto me = shared_from_this();  // closing the page unmounts this state
    host_->closePage();
  }
}

}  // namespace vellisar
