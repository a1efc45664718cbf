#pragma once
// For the gui tests of the overlay and the pages that hold it.
#include <gdkmm/screen.h>
#include <gtkmm/widget.h>

#include "app/app_theme.h"
#include "game/hand_record.h"
#include "l10n/screen_context.h"
#include "table/prompt_overlay.h"
#include "testing/gui_harness.h"

namespace vellisar::testing {

// What the application root gives every page: the theme (its styles on the screen, as the
// application's start installs them) and the language.
class PageScope : public AppThemeScope, public ScreenContext {
 public:
  PageScope() { installAppTheme(Gdk::Screen::get_default()); }
  Locale locale() const override { return englishLocale(); }
};

// Where the centre of a widget of the overlay's panel is drawn, in the overlay's coordinates
// (through the panel's scale).
inline Point drawnCentre(PromptOverlay& overlay, Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*overlay.panel(), 0, 0, x, y);
  const Rect rect = overlay.panelRect().value_or(Rect{});
  const double s = overlay.panelScale();
  return {rect.x + (x + widget.get_allocated_width() / 2.0) * s,
          rect.y + (y + widget.get_allocated_height() / 2.0) * s};
}

// The hand that ends a match: seat 1 makes 120 and reaches 1000.
inline HandRecord winningHand() {
  return HandRecord{.declarerSeat = 1,
                    .contract = 120,
                    .madeContract = true,
                    .scoresAfter = {0, 1000, 0},
                    .tookBolt = {false, false, false},
                    .scoreEvents = {ScoreEvent::none, ScoreEvent::none, ScoreEvent::none}};
}

}  // namespace vellisar::testing
