#pragma once
#include <gtest/gtest.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "testing/gui_harness.h"

namespace vellisar::testing {

// Presses Tab through the X server once for each of `shown` and once more: each press puts the
// focus on one of them, its ring drawn whole and none left on the one before, and every one is
// visited before the focus comes round. Probes what the focus change repainted only, since a
// full repaint would draw the ring whole anyway.
inline void expectTabGoesRoundTheSideButtons(Gtk::Window& window, std::vector<Gtk::Widget*> shown,
                                             const std::string& shotName) {
  using std::chrono::milliseconds;
  std::vector<Gtk::Widget*> visited;
  Gtk::Widget* before = nullptr;
  for (size_t i = 0; i < shown.size() + 1; ++i) {
    realKey(window, GDK_KEY_Tab);
    pumpFor(milliseconds(100));
    ASSERT_TRUE(pumpUntil([&] {
      Gtk::Widget* focus = window.get_focus();
      return focus && (focus != before || shown.size() == 1) && focus->has_visible_focus();
    })) << "Tab "
        << i << " gave no visible focus";
    Gtk::Widget* focus = window.get_focus();
    ASSERT_NE(std::find(shown.begin(), shown.end(), focus), shown.end())
        << "Tab " << i << " went to " << G_OBJECT_TYPE_NAME(focus->gobj()) << " "
        << focus->get_name();
    // The frames that follow the change, and no more.
    pumpFor(milliseconds(150));
    const Snapshot shot = Snapshot::ofScreen(window);
    shot.writePngIfAsked(shotName + "-" + std::to_string(i) + "-" + focus->get_name());
    for (const auto& [side, at] : ringProbes(boundsInWindow(*focus))) {
      EXPECT_TRUE(ringColoured(shot.at(int(at.x), int(at.y))))
          << focus->get_name() << " " << side << " " << shot.at(int(at.x), int(at.y));
    }
    if (before && before != focus) {
      // Beside the focused button its own ring may reach that far.
      const Gdk::Rectangle f = boundsInWindow(*focus);
      const Gdk::Rectangle near(f.get_x() - 6, f.get_y() - 6, f.get_width() + 12,
                                f.get_height() + 12);
      for (const auto& [side, at] : ringProbes(boundsInWindow(*before))) {
        if (at.x >= near.get_x() && at.x < near.get_x() + near.get_width() &&
            at.y >= near.get_y() && at.y < near.get_y() + near.get_height())
          continue;
        EXPECT_FALSE(ringColoured(shot.at(int(at.x), int(at.y))))
            << "left behind on " << before->get_name() << " " << side;
      }
    }
    if (i < shown.size()) visited.push_back(focus);
    before = focus;
  }
  std::sort(visited.begin(), visited.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(visited, shown);
}

}  // namespace vellisar::testing
