#pragma once
#include <string>

#include "app/menu_screen.h"
#include "toolkit/navigator.h"

namespace vellisar {

// The routes of the application shell's own screens: "/", "/options", "/agreements" and
// "/rules". The library's entry point adds "/game" and "/multiplayer".
Navigator::RouteTable appRoutes(SettingsStore& settings, SavedMatchStore& savedGames);
// Over the application's one settings store and saved game.
Navigator::RouteTable appRoutes();

// The main menu's logo and settings page in the application, for the in-game menu too.
MenuScreenOptions appMenuOptions(SettingsStore& settings, SavedMatchStore& savedGames);

// An empty screen for a route whose screen is not there yet.
Route::Builder emptyPage(const std::string& routeName);

}  // namespace vellisar
