/*
 * Checks the GUI test fixture itself: its fixed environment, widget lookup, synthesized and XTEST
 * input, and pixel snapshots. The widget tests build a tree, connect handlers that write to
 * locals, hand the tree to mount(), and then send input or read pixels. Because handlers capture
 * those locals by reference, results are checked in the test body right after the input. The last
 * test stands outside the fixture and starts a separate program, since it looks at what is left
 * once a process has died.
 */
#include "testing/gui_harness.h"

#include <fontconfig/fontconfig.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "testing/scratch_folder.h"

namespace vellisar::testing {
namespace {

// The empty subclass gives these tests a suite name of their own while they keep the set-up of
// GuiTest.
class GuiHarnessTest : public GuiTest {};

TEST_F(GuiHarnessTest, EnvironmentIsFixed) {
  // Starts at the opposite of the expected value, so a read that leaves it untouched fails the
  // check.
  gboolean animations = TRUE;
  g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animations, nullptr);
  EXPECT_FALSE(animations);
  EXPECT_STREQ(g_getenv("GDK_BACKEND"), "x11");
  EXPECT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));

  // GLib offers no getter for this mask, but setting it returns the previous one. A placeholder
  // goes in to learn the old mask, which the next line puts back at once.
  const GLogLevelFlags fatal =
      g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  g_log_set_always_fatal(fatal);
  EXPECT_TRUE(fatal & G_LOG_LEVEL_CRITICAL) << "criticals end the test program";

  // Only DejaVu and the shipped fonts: a host font would change every text measurement.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  // The empty pattern matches every font of the current configuration, and the object set limits
  // each result to its file path.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  ASSERT_NE(fonts, nullptr);
  // Without this an empty list would skip the loop and pass.
  EXPECT_GT(fonts->nfont, 0);
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
    const std::string path = reinterpret_cast<const char*>(file);
    EXPECT_TRUE(path.starts_with("/usr/share/fonts/truetype/dejavu/") ||
                path.starts_with(VELLISAR_SHIPPED_FONTS_DIR))
        << path;
  }
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

TEST_F(GuiHarnessTest, FindsWidgetsByNameAndText) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* title = Gtk::make_managed<Gtk::Label>("Title");
  auto* button = Gtk::make_managed<Gtk::Button>("Press me");
  auto* hidden = Gtk::make_managed<Gtk::Label>("Hidden");
  button->set_name("the-button");
  box->add(*title);
  box->add(*button);
  box->add(*hidden);
  mount(*box, 200, 120);
  // The label stays in the box when hidden. findAll() therefore counts "Title", "Hidden" and the
  // button's inner label, 3 in all, while findAllVisible() drops "Hidden" and gives 2.
  hidden->hide();

  EXPECT_EQ(&byName("the-button"), button);
  EXPECT_EQ(&byText("Title"), title);
  // The button's inner label carries the same text, yet the lookup has to return the button.
  EXPECT_EQ(&byText("Press me"), button);
  EXPECT_EQ(findByName(window(), "nothing"), nullptr);
  auto isLabel = [](Gtk::Widget& w) { return dynamic_cast<Gtk::Label*>(&w) != nullptr; };
  // The button's own label is an internal child, found as well.
  EXPECT_EQ(findAll(window(), isLabel).size(), 3u);
  EXPECT_EQ(findAllVisible(window(), isLabel).size(), 2u);
}

TEST_F(GuiHarnessTest, SynthesizedTapsReachButtonsAndAReleaseOutsideIsNoClick) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* button = Gtk::make_managed<Gtk::Button>("Go");
  auto* below = Gtk::make_managed<Gtk::Label>("below");
  // The button keeps its natural height and the label takes the rest of the box, so the label's
  // centre lies outside the button.
  box->pack_start(*button, false, false);
  box->pack_start(*below, true, true);
  int clicks = 0;
  button->signal_clicked().connect([&] { ++clicks; });
  mount(*box, 200, 200);

  tap(*button);
  EXPECT_EQ(clicks, 1);
  press(*button);
  // The move lets the button learn that the pointer has left: GTK emits clicked on release only
  // while it holds the pointer to be inside.
  moveTo(*below, centreOf(*below));
  release(*below);
  EXPECT_EQ(clicks, 1) << "a release outside the button cancels the click";
}

TEST_F(GuiHarnessTest, InputGoesToTheTopmostWindowUnlessItPassesThrough) {
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* base = Gtk::make_managed<Gtk::EventBox>();
  auto* top = Gtk::make_managed<Gtk::EventBox>();
  auto* cover = Gtk::make_managed<Gtk::Label>("cover");
  // In the 200 by 200 overlay, top covers 0 to 60 on both axes and cover 140 to 200. So (30, 30)
  // meets top, (100, 100) meets only base, and (170, 170) meets cover.
  base->set_size_request(200, 200);
  top->set_size_request(60, 60);
  top->set_halign(Gtk::ALIGN_START);
  top->set_valign(Gtk::ALIGN_START);
  cover->set_size_request(60, 60);
  cover->set_halign(Gtk::ALIGN_END);
  cover->set_valign(Gtk::ALIGN_END);
  overlay->add(*base);
  overlay->add_overlay(*top);
  overlay->add_overlay(*cover);
  int basePresses = 0, topPresses = 0;
  // The comma expression counts the press and returns true, which tells GTK that the event is
  // handled.
  base->signal_button_press_event().connect([&](GdkEventButton*) { return ++basePresses, true; });
  top->signal_button_press_event().connect([&](GdkEventButton*) { return ++topPresses, true; });
  mount(*overlay, 200, 200);

  tap(*base, {30, 30});
  EXPECT_EQ(topPresses, 1);
  EXPECT_EQ(basePresses, 0);
  tap(*base, {100, 100});
  EXPECT_EQ(basePresses, 1);
  tap(*base, {170, 170});
  EXPECT_EQ(basePresses, 1) << "the label's overlay window covers the base";

  overlay->set_overlay_pass_through(*cover, true);
  settle(*overlay);
  // Same point as before the pass-through change, so a count going from 1 to 2 shows that the
  // label no longer takes the press.
  tap(*base, {170, 170});
  EXPECT_EQ(basePresses, 2);
  EXPECT_EQ(topPresses, 1);
}

TEST_F(GuiHarnessTest, DragGestureSeesMotionWhileTheButtonIsHeld) {
  auto* area = Gtk::make_managed<Gtk::EventBox>();
  area->set_size_request(300, 200);
  // The widget does not own its gesture, so this reference has to live until the last event.
  auto drag = Gtk::GestureDrag::create(*area);
  double dx = 0, dy = 0;
  bool ended = false;
  // Updates carry the offset from the press, not a position: from (20, 30) to (120, 70) is 100 and
  // 40, and x = 320 later gives 300.
  drag->signal_drag_update().connect([&](double x, double y) { dx = x, dy = y; });
  drag->signal_drag_end().connect([&](double, double) { ended = true; });
  mount(*area, 300, 200);

  press(*area, {20, 30});
  moveTo(*area, {120, 70});
  EXPECT_DOUBLE_EQ(dx, 100);
  EXPECT_DOUBLE_EQ(dy, 40);
  // Outside the area: the grab keeps the events coming.
  moveTo(*area, {320, 230});
  EXPECT_DOUBLE_EQ(dx, 300);
  release(*area, {320, 230});
  EXPECT_TRUE(ended);
}

TEST_F(GuiHarnessTest, KeysReachTheFocusWidget) {
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  mount(*entry, 200, 40);
  entry->grab_focus();
  pressKey(*entry, GDK_KEY_a);
  pressKey(*entry, GDK_KEY_b);
  EXPECT_EQ(entry->get_text(), "ab");
}

TEST_F(GuiHarnessTest, RealClicksAndKeysThroughXTest) {
  if (!hasXTest()) GTEST_SKIP() << "the X server has no XTEST";
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* button = Gtk::make_managed<Gtk::Button>("Real");
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  box->pack_start(*button, true, true);
  box->pack_start(*entry, false, false);
  int clicks = 0;
  button->signal_clicked().connect([&] { ++clicks; });
  mount(*box, 240, 160);

  realClick(*button);
  // XTEST events travel through the X server and arrive some time later, so the result is waited
  // for, where tap() can be checked at once.
  EXPECT_TRUE(pumpUntil([&] { return clicks == 1; }));
  realClick(*entry);
  // The focus must have arrived before the key is sent, or the key could miss the entry.
  EXPECT_TRUE(pumpUntil([&] { return entry->has_focus(); }));
  realKey(*entry, GDK_KEY_x);
  EXPECT_TRUE(pumpUntil([&] { return entry->get_text() == "x"; }));
}

TEST_F(GuiHarnessTest, SnapshotsProbePixelsOffscreenAndOnScreen) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 0, 0);
    cr->paint();
    cr->set_source_rgb(0, 0, 1);
    // Blue covers x 40 to 69 and y 20 to 29, on whole pixels, so no blended edge disturbs the
    // exact bounds checked below.
    cr->rectangle(40, 20, 30, 10);
    cr->fill();
    return true;
  });
  mount(*area, 160, 90);

  const Snapshot shot = Snapshot::of(*area);
  EXPECT_EQ(shot.width(), 160);
  EXPECT_EQ(shot.at(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(shot.at(45, 25), (Rgb{0, 0, 255}));
  const auto blue = shot.boundsWhere([](const Rgb& c) { return c.b > 200 && c.r < 50; });
  // Stops the test here, since the next lines dereference the result.
  ASSERT_TRUE(blue.has_value());
  EXPECT_EQ(blue->get_x(), 40);
  EXPECT_EQ(blue->get_y(), 20);
  EXPECT_EQ(blue->get_width(), 30);
  EXPECT_EQ(blue->get_height(), 10);

  const Snapshot screen = Snapshot::ofScreen(window());
  // Colours read back from the screen may differ by 2; the offscreen ones above must match
  // exactly.
  EXPECT_NEAR_COLOR(screen.at(45, 25), (Rgb{0, 0, 255}), 2);
  EXPECT_NEAR_COLOR(screen.at(150, 80), (Rgb{255, 0, 0}), 2);

  if (g_getenv("VELLISAR_SCREENSHOTS") != nullptr) {
    const std::string path = shot.writePngIfAsked("harness-probe");
    EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << path;
  } else {
    EXPECT_EQ(shot.writePngIfAsked("harness-probe"), "");
  }
}

// A GUI test program's home in the temp folder (settings, fontconfig cache) goes when the program
// ends, however it ends: a kill or an abort on a critical leaves it to the watcher, which acts
// just after the death, so the folder is waited for.
TEST(GuiHarnessEndTest, TheTestHomeLeavesTheTempFolderHoweverTheProgramEnds) {
  namespace fs = std::filesystem;
  for (const char* end : {"exit", "fail", "abort", "kill"}) {
    SCOPED_TRACE(end);
    // A new folder for each way of ending, so leftovers of one round cannot fail the next.
    const ScratchFolder temp("gui-harness-end");
    // g_environ_setenv() takes over the list it is given and returns the new one, so one
    // g_strfreev() frees it. This process keeps its own TMPDIR.
    gchar** env = g_environ_setenv(g_get_environ(), "TMPDIR", temp.path().c_str(), TRUE);
    gchar* argv[] = {const_cast<gchar*>(VELLISAR_GUI_HARNESS_END), const_cast<gchar*>(end),
                     nullptr};
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                                  &out, nullptr, &status, &error);
    g_strfreev(env);
    // Only says that the program was run; how it ended is in status.
    ASSERT_TRUE(ran) << (error ? error->message : "");
    const std::string home = out ? out : "";
    g_free(out);
    EXPECT_TRUE(home.starts_with(temp.path().string() + "/vellisar-gui-")) << home;
    // The check is true only for exit code 0, so "fail", "abort" and "kill" must give false. The
    // std::string makes this compare text, not pointers.
    EXPECT_EQ(g_spawn_check_wait_status(status, nullptr), std::string(end) == "exit");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for at most 10 seconds; the check after the loop decides, so a timeout
    // shows as a failure.
    while (!fs::is_empty(temp.path()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
  }
}

}  // namespace
}  // namespace vellisar::testing
