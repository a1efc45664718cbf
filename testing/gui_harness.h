#pragma once
// The harness of the GUI test programs (label gui, run under xvfb-run): a fixed environment, a
// window fixture, loop pumping, widget lookup, synthesized and real input, and screenshots.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellisar::testing {

using std::chrono::milliseconds;

// Sets the environment every GUI test runs in and initialises GTK and gtkmm once: the X11
// backend, a fontconfig file that knows only the shipped fonts and DejaVu, the built-in Adwaita
// theme, no animations, no desktop settings, C.UTF-8, and GLib criticals fatal. GDK_SCALE stays
// as the caller set it (1 when unset). Later calls do nothing.
void initGuiTestEnvironment();

// Runs the main loop until `done` holds or `timeout` of real time has passed; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(3000));
// Runs the main loop for `duration` of real time.
void pumpFor(milliseconds duration);
// Dispatches what is pending now, then waits for the frame clock to lay out and paint once.
void settle(Gtk::Widget& widget);

// The first widget in depth-first order (the root included) whose name (the test id) is `name`.
Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name);
// The first label, or button with a label, whose visible text is `text`.
Gtk::Widget* findByText(Gtk::Widget& root, const std::string& text);
// Every widget below `root` (the root included) that `match` accepts, in depth-first order.
std::vector<Gtk::Widget*> findAll(Gtk::Widget& root,
                                  const std::function<bool(Gtk::Widget&)>& match);
// As findAll, counting only what is visible (the widget and all its ancestors up to `root`).
std::vector<Gtk::Widget*> findAllVisible(Gtk::Widget& root,
                                         const std::function<bool(Gtk::Widget&)>& match);

struct Point {
  double x = 0;
  double y = 0;
};
// The centre of a widget in its own coordinates.
Point centreOf(const Gtk::Widget& widget);
// The widget's allocation in the coordinates of its toplevel window.
Gdk::Rectangle boundsInWindow(Gtk::Widget& widget);

// Synthesized pointer input through gtk_main_do_event, delivered to the deepest GDK window under
// the point as the X server would (so gestures, overlays and input-only windows behave as for a
// real pointer). While a button is held, motion and release go to the window that took the
// press, even outside it (the implicit grab). Points are in `widget`'s own coordinates.
void press(Gtk::Widget& widget, Point at, guint button = 1);
void press(Gtk::Widget& widget);
void moveTo(Gtk::Widget& widget, Point at);
void release(Gtk::Widget& widget, Point at);
void release(Gtk::Widget& widget);
// Press and release at one point (the centre by default).
void tap(Gtk::Widget& widget, Point at);
void tap(Gtk::Widget& widget);
// A key press and release on the widget's toplevel window, which hands it to its focus widget.
void pressKey(Gtk::Widget& widget, guint keyval);

// Real input through the X server's XTEST extension: the pointer moves to the point and clicks,
// or a key goes to the window. The window must be mapped; pump afterwards to see the effect.
void realClick(Gtk::Widget& widget, Point at);
void realClick(Gtk::Widget& widget);
// A real drag in pieces: the pointer moves to the point and button 1 goes down; moves with the
// button held; button 1 goes up where the pointer is.
void realPress(Gtk::Widget& widget, Point at);
void realMoveTo(Gtk::Widget& widget, Point at);
void realRelease();
void realKey(Gtk::Widget& widget, guint keyval);
// The key with Shift and/or Control (of `modifiers`) held down around it.
void realKey(Gtk::Widget& widget, guint keyval, GdkModifierType modifiers);
// A key held down until realKeyUp; each further realKeyDown of it while it is held reaches the
// window as the X server's repeat of a held key does.
void realKeyDown(Gtk::Widget& widget, guint keyval);
void realKeyUp(guint keyval);
// Whether the display has the XTEST extension.
bool hasXTest();

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
::testing::AssertionResult colorNear(const Rgb& actual, const Rgb& expected, int tolerance);
#define EXPECT_NEAR_COLOR(actual, expected, tolerance) \
  EXPECT_TRUE(::vellisar::testing::colorNear((actual), (expected), (tolerance)))

// The four points, 4 outside the middle of each side of `r`, where the focus ring that the app's
// own controls draw 3 to 5 outside themselves lies.
std::vector<std::pair<const char*, Point>> ringProbes(const Gdk::Rectangle& r);
// Light enough to be that ring on the felt, the wine or beside a gold face, which are all dark
// or saturated there.
inline bool ringColoured(const Rgb& c) { return c.r > 170 && c.g > 170 && c.b > 170; }

// A picture of a widget, drawn offscreen at its scale factor, or read back from the screen.
// Probes take logical coordinates.
class Snapshot {
 public:
  static Snapshot of(Gtk::Widget& widget);
  static Snapshot ofScreen(Gtk::Widget& toplevel);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;
  double alphaAt(int x, int y) const;
  // The smallest rectangle holding every pixel within `area` that `match` accepts, if any.
  std::optional<Gdk::Rectangle> boundsWhere(const std::function<bool(const Rgb&)>& match,
                                            std::optional<Gdk::Rectangle> area = {}) const;
  // Writes name.png (name@2x.png at scale 2) into $VELLISAR_SCREENSHOTS when that is set;
  // returns the path or "".
  std::string writePngIfAsked(const std::string& name) const;

  const Cairo::RefPtr<Cairo::ImageSurface>& surface() const { return surface_; }

 private:
  Snapshot(Cairo::RefPtr<Cairo::ImageSurface> surface, int width, int height, int scale);
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  int width_;
  int height_;
  int scale_;
};

// A test with one toplevel window at (0, 0). mount() puts a widget in it at a size and waits
// until it is mapped, laid out and painted.
class GuiTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { initGuiTestEnvironment(); }

 protected:
  void SetUp() override;
  void TearDown() override;

  Gtk::Window& window() { return *window_; }
  // Adds `child` (which the window then owns when it is managed) and shows it at the size.
  void mount(Gtk::Widget& child, int width = 640, int height = 480);
  Gtk::Widget& byName(const std::string& name);
  Gtk::Widget& byText(const std::string& text);

 private:
  std::unique_ptr<Gtk::Window> window_;
};

}  // namespace vellisar::testing
