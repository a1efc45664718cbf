#pragma once
#include <memory>
#include <string>

#include "toolkit/navigator.h"

namespace vellisar {

// The in-game menu slides in from the left over the table and back out under it.
inline PageTransition menuRouteTransition() {
  return {Gtk::STACK_TRANSITION_TYPE_OVER_RIGHT, Gtk::STACK_TRANSITION_TYPE_UNDER_LEFT, Millis(220),
          Millis(260)};
}

// The page route by which the table opens the main menu during a single-player game:
// `menuScreen` builds the menu for a running game, and the page answers its `Outcome`
// (newGame or resume), or none when it is closed without a choice. The menu's own screen
// defines the outcome type, so this route stays free of it.
template <typename Outcome>
std::unique_ptr<PageRoute<Outcome>> menuRoute(Route::Builder menuScreen) {
  return std::make_unique<PageRoute<Outcome>>("menu", std::move(menuScreen), menuRouteTransition());
}

}  // namespace vellisar
