/*
 * Lays out GTK widgets to check boundsInWindow() and boundsRelativeTo(), and counts how often
 * post-frame callbacks run for a hidden and a shown label. Both tests pump the main loop until the
 * layout or the callback has happened.
 */
#include "toolkit/widget_bounds.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "toolkit/frame_callbacks.h"
#include "toolkit/test_support.h"

namespace vellisar {
namespace {

using namespace toolkit_testing;

TEST(WidgetBoundsTest, BoundsAreInWindowCoordinatesAndNoneBeforeLayout) {
  initGtk();
  Gtk::Window window;
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  Gtk::Label top("top"), inner("inner");
  top.set_size_request(-1, 50);
  inner.set_margin_start(30);
  column.pack_start(top, Gtk::PACK_SHRINK);
  column.pack_start(inner, Gtk::PACK_SHRINK);
  window.add(column);
  EXPECT_FALSE(boundsInWindow(inner));
  window.set_default_size(300, 200);
  window.show_all();
  // Being mapped does not prove that the final size has arrived, so the wait also asks for the
  // full width of 300.
  pumpUntil([&] { return inner.get_mapped() && column.get_allocated_width() == 300; });
  auto bounds = boundsInWindow(inner);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->x, 30);
  EXPECT_EQ(bounds->y, 50);
  // The column's 300 less the start margin of 30.
  EXPECT_EQ(bounds->width, 270);
  auto relative = boundsRelativeTo(inner, top);
  ASSERT_TRUE(relative);
  // `top` begins at y 0 of the window, so the offset equals the y found above.
  EXPECT_EQ(relative->y, 50);
}

TEST(WidgetBoundsTest, PostFrameCallbacksRunOnceAfterAFrame) {
  initGtk();
  Gtk::Window window;
  Gtk::Label label("frames");
  window.add(label);
  int runs = 0;
  WidgetFrameCallbacks hidden(label);
  hidden.addPostFrameCallback([&] { ++runs; });  // not mapped: the next idle turn
  EXPECT_TRUE(pumpUntil([&] { return runs == 1; }));
  window.show_all();
  pumpUntil([&] { return label.get_mapped(); });
  WidgetFrameCallbacks frames(label);
  frames.addPostFrameCallback([&] { ++runs; });
  EXPECT_TRUE(pumpUntil([&] { return runs == 2; }));
  // Further events must not run either callback again.
  pump();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vellisar
