#pragma once
#include "app/settings_store.h"
#include "toolkit/navigator.h"

namespace vellisar {

// The in-game menu until the main menu screen serves as it: resume and new game, each closing
// the page with its outcome.
Route::Builder standInGameMenu(SettingsStore& settings);

}  // namespace vellisar
