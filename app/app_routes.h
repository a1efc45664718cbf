#pragma once
#include <string>

#include "toolkit/navigator.h"

namespace vellisar {

// The routes of the application shell's own screens: "/", "/options", "/agreements" and
// "/rules". The library's entry point adds "/game" and "/multiplayer".
Navigator::RouteTable appRoutes();

// An empty screen for a route whose screen is not there yet.
Route::Builder emptyPage(const std::string& routeName);

}  // namespace vellisar
