/*
 * Drives GTK widgets from tests inside a throwaway environment and reads back what they draw.
 * Synthesized input turns a point in a widget into a GDK window and local coordinates, builds an
 * event, dispatches it and drains the main loop before returning, while real input only queues
 * requests to the X server, so the caller must pump afterwards. The synthesized calls share one
 * record of the held button, which a press fills and a release or the fixture's teardown clears.
 * The environment must be set up before any other call, because GTK, GDK and fontconfig read their
 * settings as they start.
 */
#include "testing/gui_harness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vellisar::testing {

namespace {

void writeFontconfigFile(const std::string& dir) {
  // The font folder macro must expand to a string literal, since it is joined to its neighbours at
  // compile time. The font cache goes inside the test folder as well, so it is deleted along with
  // it.
  const std::string path = dir + "/fonts.conf";
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig>\n"
         "  <dir>" VELLISAR_SHIPPED_FONTS_DIR
         "</dir>\n"
         "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
         "  <cachedir>"
      << dir
      << "/cache</cachedir>\n"
         "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer>"
         "</alias>\n"
         "  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer>"
         "</alias>\n"
         "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family>"
         "</prefer></alias>\n"
         "</fontconfig>\n";
  if (!out) throw std::runtime_error("cannot write the test fontconfig file " + path);
  // Fontconfig looks at this variable when it loads its configuration, so it has to be set before
  // GTK first asks for a font.
  g_setenv("FONTCONFIG_FILE", path.c_str(), TRUE);
}

std::string& testHome() {
  static std::string home;
  return home;
}
pid_t& testHomeOwner() {
  static pid_t owner = 0;
  return owner;
}

void removeTestHome() {
  // A forked child that exits normally leaves the folder to the program that made it.
  if (getpid() != testHomeOwner()) return;
  std::error_code ignored;
  std::filesystem::remove_all(testHome(), ignored);
}

// The program's folder in the temp folder goes when the program ends: at its exit, and, when it
// dies instead (an abort on a critical, a crash, a kill on timeout), by a small watcher process
// that waits for the end of a pipe only the program holds.
void removeTestHomeAtTheEnd(const std::string& home) {
  // Calling testHome() here builds its static string before the exit handler is registered. Exit
  // handlers and static destructors run in reverse order, so the string is still alive when
  // removeTestHome reads it.
  testHome() = home;
  testHomeOwner() = getpid();
  std::atexit(removeTestHome);
  int ends[2];
  // Close-on-exec keeps the write end out of programs that a test starts, which could otherwise
  // hold the pipe open after this process has died. If the pipe cannot be made, the exit handler
  // registered above still covers a normal exit.
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t watcher = fork();
  if (watcher == 0) {
    // Nothing but the pipe stays open, so the test runner does not wait for the watcher's
    // output, and a second fork detaches it from the program, which need not reap it.
    if (fork() != 0) _exit(0);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    // This also closes the watcher's own copy of the write end. With that copy open, the read
    // below would never see the end of the pipe and the watcher would wait for ever.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ends[0]) close(fd);
    }
    char byte;
    // Zero means that the last write end has closed. An error such as an interrupted read gives
    // -1, which keeps the loop waiting instead of deleting the folder too early.
    while (read(ends[0], &byte, 1) != 0) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    // _exit skips the exit handlers and stdio buffers inherited from the program, so nothing that
    // was buffered before the fork is printed twice.
    _exit(0);
  }
  close(ends[0]);
  if (watcher > 0) {
    int status = 0;
    // Reaps the first child, which exits as soon as it has forked the real watcher, so this wait
    // is short.
    waitpid(watcher, &status, 0);
  }
  // The write end stays open, unseen, for the rest of the program's life.
}

guint32 nextEventTime() {
  // Strictly increasing, so that gestures never see two events at one instant.
  static guint32 last = 0;
  const auto now = static_cast<guint32>(g_get_monotonic_time() / 1000);
  // Two events in the same millisecond, say 5000, get the times 5000 and 5001. A burst can run a
  // little ahead of the clock, and later events then count on from `last` until the clock catches
  // up.
  last = std::max(last + 1, now);
  return last;
}

GdkDevice* pointerDevice() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

GdkDevice* keyboardDevice() {
  return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
}

bool isPassThrough(GdkWindow* w) { return gdk_window_get_pass_through(w); }

// The deepest mapped window under (x, y), given in `w`'s coordinates; a pass-through window is
// never the target itself but its children can be. Children are listed topmost first.
GdkWindow* deepestWindowAt(GdkWindow* w, double x, double y, double* outX, double* outY) {
  for (GList* l = gdk_window_peek_children(w); l != nullptr; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    if (!gdk_window_is_visible(child)) continue;
    int cx = 0, cy = 0;
    gdk_window_get_position(child, &cx, &cy);
    const double lx = x - cx, ly = y - cy;
    // The left and top edges belong to the child, the right and bottom ones do not. For a child at
    // (30, 30) sized 40x20, the point (50, 40) becomes (20, 10) and is inside, while x = 70
    // becomes 40 and is outside.
    if (lx < 0 || ly < 0 || lx >= gdk_window_get_width(child) || ly >= gdk_window_get_height(child))
      continue;
    // A null result means the child and everything under the point in it let the pointer through,
    // so the search goes on with the next sibling below. outX and outY are written only where a
    // window is accepted.
    if (GdkWindow* hit = deepestWindowAt(child, lx, ly, outX, outY)) return hit;
  }
  // A window directly under the root window is accepted even when it is pass-through, as there is
  // nothing further up in this tree to take the event.
  if (isPassThrough(w) && gdk_window_get_parent(w) != gdk_get_default_root_window()) return nullptr;
  *outX = x;
  *outY = y;
  return w;
}

GdkWindow* toplevelWindowOf(Gtk::Widget& widget) {
  Gtk::Widget* top = widget.get_toplevel();
  if (top == nullptr || !top->get_is_toplevel() || !top->get_realized())
    throw std::logic_error("input goes to a widget in a realised toplevel window");
  return top->get_window()->gobj();
}

struct PointInWindow {
  GdkWindow* window;
  double x;
  double y;
};

PointInWindow toToplevel(Gtk::Widget& widget, Point at) {
  Gtk::Widget* top = widget.get_toplevel();
  int tx = 0, ty = 0;
  if (!widget.translate_coordinates(*top, static_cast<int>(std::floor(at.x)),
                                    static_cast<int>(std::floor(at.y)), tx, ty))
    throw std::logic_error("widget " + std::string(widget.get_name()) + " is not laid out");
  // GTK translates whole coordinates only, so the fraction is set aside and added back. Using
  // floor keeps it between 0 and 1 for negative points too: -0.25 is translated as -1 and regains
  // 0.75, where a plain cast would have translated 0.
  const double fx = at.x - std::floor(at.x), fy = at.y - std::floor(at.y);
  return {toplevelWindowOf(widget), tx + fx, ty + fy};
}

// The implicit grab of a held button.
struct HeldButton {
  GdkWindow* window = nullptr;
  guint button = 0;
};
HeldButton held;

// GDK's button masks are consecutive bits, so button 3 shifts the first mask by two. The button
// must be at least 1; moveTo() asks for a mask only while a window is held.
guint buttonMask(guint button) { return GDK_BUTTON1_MASK << (button - 1); }

void fillPointer(GdkEvent* ev, GdkWindow* window, double x, double y) {
  int rx = 0, ry = 0;
  gdk_window_get_root_coords(window, 0, 0, &rx, &ry);
  gdk_event_set_device(ev, pointerDevice());
  gdk_event_set_source_device(ev, pointerDevice());
  if (ev->type == GDK_MOTION_NOTIFY) {
    // The event owns a reference to its window, which gdk_event_free drops in dispatch(). Without
    // taking one here, each event would release a reference that belongs to somebody else.
    ev->motion.window = GDK_WINDOW(g_object_ref(window));
    ev->motion.time = nextEventTime();
    ev->motion.x = x;
    ev->motion.y = y;
    ev->motion.x_root = rx + x;
    ev->motion.y_root = ry + y;
  } else {
    ev->button.window = GDK_WINDOW(g_object_ref(window));
    ev->button.time = nextEventTime();
    ev->button.x = x;
    ev->button.y = y;
    ev->button.x_root = rx + x;
    ev->button.y_root = ry + y;
  }
}

// Takes ownership of the event. Handlers and everything they queue run before this returns, so
// widgets and windows, the held one included, may be gone afterwards.
void dispatch(GdkEvent* ev) {
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Where the pointer goes: the held window when a button is down, else the window under it.
PointInWindow target(Gtk::Widget& widget, Point at) {
  PointInWindow top = toToplevel(widget, at);
  if (held.window != nullptr) {
    int ox = 0, oy = 0, hx = 0, hy = 0;
    gdk_window_get_root_coords(top.window, 0, 0, &ox, &oy);
    gdk_window_get_root_coords(held.window, 0, 0, &hx, &hy);
    // Goes through root coordinates, as the held window may not be the one under the point. With
    // the toplevel at (100, 100) and the held window at (140, 120), the toplevel point (10, 5)
    // becomes (-30, -15); negative values are right for a drag that has left the window.
    return {held.window, top.x + ox - hx, top.y + oy - hy};
  }
  double x = 0, y = 0;
  GdkWindow* hit = deepestWindowAt(top.window, top.x, top.y, &x, &y);
  if (hit == nullptr) hit = top.window, x = top.x, y = top.y;
  return {hit, x, y};
}

Display* xDisplay() {
  GdkDisplay* d = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(d)) throw std::logic_error("real input needs the X11 backend");
  return gdk_x11_display_get_xdisplay(d);
}

}  // namespace

void initGuiTestEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  gchar* dir = g_dir_make_tmp("vellisar-gui-XXXXXX", nullptr);
  if (dir == nullptr) throw std::runtime_error("cannot make the GUI test directory");
  const std::string home = dir;
  g_free(dir);
  // Runs before GTK opens the display, so the forked watcher does not inherit a connection to the
  // X server. It also comes before the remaining steps that can throw, so the folder is already
  // covered if one of them does.
  removeTestHomeAtTheEnd(home);
  g_setenv("GDK_BACKEND", "x11", TRUE);
  g_setenv("GTK_THEME", "Adwaita", TRUE);
  g_setenv("GTK_CSD", "0", TRUE);
  // The only variable set without overwriting, which lets a caller run the same tests at another
  // scale factor.
  g_setenv("GDK_SCALE", "1", FALSE);
  g_setenv("GDK_DPI_SCALE", "1", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("GTK_IM_MODULE", "gtk-im-context-simple", TRUE);
  g_setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
  g_setenv("LANGUAGE", "", TRUE);
  g_setenv("LC_ALL", "C.UTF-8", TRUE);
  writeFontconfigFile(home);
  // Set before GTK starts, so that a critical during its initialisation aborts the program too.
  g_log_set_always_fatal(
      static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
  if (!gtk_init_check(nullptr, nullptr))
    throw std::runtime_error("no display: run the GUI tests under xvfb-run");
  // gtk_init_check starts only the C library. This registers the gtkmm wrapper types, which
  // Glib::wrap needs to turn C widgets into the C++ classes that the lookup functions cast to.
  Gtk::Main::init_gtkmm_internals();
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, "gtk-cursor-blink",
               FALSE, "gtk-font-name", "DejaVu Sans 10", "gtk-xft-antialias", 1, "gtk-xft-hinting",
               1, nullptr);
}

bool pumpUntil(const std::function<bool()>& done, milliseconds timeout) {
  // The clock counts microseconds, so a timeout of 3000 ms adds 3,000,000. The condition is tested
  // before the clock, so one that already holds succeeds even with a zero timeout, and it is
  // tested once more when time runs out.
  const gint64 end = g_get_monotonic_time() + timeout.count() * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= end) return done();
    // Iterating without blocking and sleeping briefly when idle keeps the condition and the
    // deadline checked even if no event ever arrives.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
  }
  return true;
}

void pumpFor(milliseconds duration) {
  pumpUntil([] { return false; }, duration);
}

void settle(Gtk::Widget& widget) {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // An unmapped widget gets no frames, so waiting for ticks would only use up the whole timeout.
  if (!widget.get_mapped()) return;
  // A tick comes before a frame's layout and paint, so the second tick follows a full frame.
  int ticks = 0;
  const guint id = widget.add_tick_callback([&ticks](const Glib::RefPtr<Gdk::FrameClock>&) {
    ++ticks;
    return true;
  });
  widget.queue_draw();
  pumpUntil([&] { return ticks >= 2; }, milliseconds(1000));
  // The callback refers to the local counter, so it must be removed before this function returns.
  widget.remove_tick_callback(id);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

namespace {

void collect(Gtk::Widget& w, const std::function<bool(Gtk::Widget&)>& match, bool visibleOnly,
             std::vector<Gtk::Widget*>& out) {
  // Returning here skips the whole subtree, which is how a hidden ancestor hides its children
  // although their own visible flags may still be set.
  if (visibleOnly && !w.get_visible()) return;
  if (match(w)) out.push_back(&w);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    // forall, not foreach: internal children (a button's label, a dialog's parts) count too.
    std::vector<Gtk::Widget*> children;
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* child, gpointer data) {
          static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
        },
        &children);
    // The children are gathered first and visited afterwards, so `match` never runs inside GTK's
    // own walk over the container. Each parent is added before its children, which gives the
    // depth-first order.
    for (Gtk::Widget* child : children) collect(*child, match, visibleOnly, out);
  }
}

std::string visibleText(Gtk::Widget& w) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&w)) return label->get_text();
  if (auto* button = dynamic_cast<Gtk::Button*>(&w)) return button->get_label();
  return {};
}

}  // namespace

std::vector<Gtk::Widget*> findAll(Gtk::Widget& root,
                                  const std::function<bool(Gtk::Widget&)>& match) {
  std::vector<Gtk::Widget*> out;
  collect(root, match, false, out);
  return out;
}

std::vector<Gtk::Widget*> findAllVisible(Gtk::Widget& root,
                                         const std::function<bool(Gtk::Widget&)>& match) {
  std::vector<Gtk::Widget*> out;
  collect(root, match, true, out);
  return out;
}

Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name) {
  auto all = findAll(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
  return all.empty() ? nullptr : all.front();
}

// A button comes before its inner label in the search order, so a button whose label equals the
// text is returned itself and not the label inside it. Hidden widgets count too.
Gtk::Widget* findByText(Gtk::Widget& root, const std::string& text) {
  auto all = findAll(root, [&](Gtk::Widget& w) { return visibleText(w) == text; });
  return all.empty() ? nullptr : all.front();
}

Point centreOf(const Gtk::Widget& widget) {
  return {widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0};
}

std::vector<std::pair<const char*, Point>> ringProbes(const Gdk::Rectangle& r) {
  const double midX = r.get_x() + r.get_width() / 2.0;
  const double midY = r.get_y() + r.get_height() / 2.0;
  // The offsets differ because a rectangle's far edge is exclusive. With x = 10 and width 20 the
  // last column is 29, so the right probe at 33 lies 4 beyond it, just as the left probe at 6 lies
  // 4 before column 10.
  return {{"left", {r.get_x() - 4.0, midY}},
          {"right", {r.get_x() + r.get_width() + 3.0, midY}},
          {"top", {midX, r.get_y() - 4.0}},
          {"bottom", {midX, r.get_y() + r.get_height() + 3.0}}};
}

Gdk::Rectangle boundsInWindow(Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

void press(Gtk::Widget& widget, Point at, guint button) {
  if (held.window != nullptr) throw std::logic_error("press while a button is still held");
  const PointInWindow t = target(widget, at);
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
  fillPointer(ev, t.window, t.x, t.y);
  ev->button.button = button;
  // Recorded and guarded before the dispatch, since a handler of this press may destroy the
  // window. The weak pointer stores the address of held.window itself, so it has to be removed
  // before that field is overwritten.
  held = {t.window, button};
  g_object_add_weak_pointer(G_OBJECT(held.window), reinterpret_cast<gpointer*>(&held.window));
  dispatch(ev);
}

void press(Gtk::Widget& widget) { press(widget, centreOf(widget)); }

void moveTo(Gtk::Widget& widget, Point at) {
  const PointInWindow t = target(widget, at);
  GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
  fillPointer(ev, t.window, t.x, t.y);
  ev->motion.state = held.window != nullptr ? buttonMask(held.button) : 0;
  dispatch(ev);
}

namespace {

// Releases the held button at a point of the held window (which may be gone by now).
void releaseHeld(double x, double y) {
  if (held.button == 0) throw std::logic_error("release without a press");
  const guint button = held.button;
  GdkWindow* window = held.window;
  if (window != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&held.window));
  // Cleared before the dispatch, so code that runs in response to the release finds no button held
  // and may press again.
  held = {};
  // The window that took the press is gone; the X server would drop the release as well.
  if (window == nullptr) return;
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
  fillPointer(ev, window, x, y);
  ev->button.button = button;
  // X reports the state from just before the event, so a release still carries the mask of the
  // button that is going up.
  ev->button.state = buttonMask(button);
  dispatch(ev);
}

}  // namespace

void release(Gtk::Widget& widget, Point at) {
  // Leaves both cases without a window to releaseHeld(): it throws if nothing was pressed, and
  // otherwise clears the record without sending anything. The coordinates are not used in either
  // case.
  if (held.window == nullptr) return releaseHeld(0, 0);
  const PointInWindow t = target(widget, at);
  releaseHeld(t.x, t.y);
}

void release(Gtk::Widget& widget) { release(widget, centreOf(widget)); }

void tap(Gtk::Widget& widget, Point at) {
  // The press may close what holds the widget, so the release goes where the press went.
  const PointInWindow t = target(widget, at);
  press(widget, at);
  releaseHeld(t.x, t.y);
}

void tap(Gtk::Widget& widget) { tap(widget, centreOf(widget)); }

void pressKey(Gtk::Widget& widget, guint keyval) {
  GdkWindow* window = toplevelWindowOf(widget);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  guint8 group = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    // The first key that produces the symbol is used. If the layout has none, the event still
    // carries the key value, with hardware code and group 0. No modifier state is set.
    keycode = static_cast<guint16>(keys[0].keycode);
    group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->key.window = GDK_WINDOW(g_object_ref(window));
    ev->key.time = nextEventTime();
    ev->key.keyval = keyval;
    ev->key.hardware_keycode = keycode;
    ev->key.group = group;
    gdk_event_set_device(ev, keyboardDevice());
    dispatch(ev);
  }
}

bool hasXTest() {
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(xDisplay(), &event, &error, &major, &minor);
}

namespace {
void realMotion(Gtk::Widget& widget, Point at) {
  const PointInWindow t = toToplevel(widget, at);
  int rx = 0, ry = 0;
  gdk_window_get_root_coords(t.window, static_cast<int>(t.x), static_cast<int>(t.y), &rx, &ry);
  // Screen -1 means the screen the pointer is on, and the last argument is a delay, for which
  // CurrentTime is zero. The request is only queued here; the callers flush it together with what
  // they add.
  XTestFakeMotionEvent(xDisplay(), -1, rx, ry, CurrentTime);
}
}  // namespace

void realClick(Gtk::Widget& widget, Point at) {
  realMotion(widget, at);
  Display* dpy = xDisplay();
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
}

void realPress(Gtk::Widget& widget, Point at) {
  realMotion(widget, at);
  XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
  XFlush(xDisplay());
}

void realMoveTo(Gtk::Widget& widget, Point at) {
  realMotion(widget, at);
  XFlush(xDisplay());
}

void realRelease() {
  XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
  XFlush(xDisplay());
}

void realClick(Gtk::Widget& widget) { realClick(widget, centreOf(widget)); }

void realKey(Gtk::Widget& widget, guint keyval) { realKey(widget, keyval, GdkModifierType(0)); }

void realKey(Gtk::Widget& widget, guint keyval, GdkModifierType modifiers) {
  Display* dpy = xDisplay();
  // XTEST keys go to whichever window has the input focus, so the focus is requested ahead of them
  // on the same connection, which the server handles in order.
  XSetInputFocus(dpy, gdk_x11_window_get_xid(toplevelWindowOf(widget)), RevertToParent,
                 CurrentTime);
  // This local list of modifier keycodes hides the pointer's `held` record. Modifiers other than
  // Shift and Control are ignored.
  std::vector<KeyCode> held;
  if (modifiers & GDK_SHIFT_MASK) held.push_back(XKeysymToKeycode(dpy, XK_Shift_L));
  if (modifiers & GDK_CONTROL_MASK) held.push_back(XKeysymToKeycode(dpy, XK_Control_L));
  for (KeyCode modifier : held) XTestFakeKeyEvent(dpy, modifier, True, CurrentTime);
  // A keycode names a physical key, not a character. Where a capital shares its key with the small
  // letter, the capital's keyval alone types the small one, and the caller has to pass
  // GDK_SHIFT_MASK as well.
  const KeyCode code = XKeysymToKeycode(dpy, keyval);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
  }
  XFlush(dpy);
}

void realKeyDown(Gtk::Widget& widget, guint keyval) {
  Display* dpy = xDisplay();
  XSetInputFocus(dpy, gdk_x11_window_get_xid(toplevelWindowOf(widget)), RevertToParent,
                 CurrentTime);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keyval), True, CurrentTime);
  XFlush(dpy);
}

void realKeyUp(guint keyval) {
  Display* dpy = xDisplay();
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keyval), False, CurrentTime);
  XFlush(dpy);
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult colorNear(const Rgb& actual, const Rgb& expected, int tolerance) {
  // Each channel is compared on its own and the limit is included: 100 against 105 passes with a
  // tolerance of 5 and fails with 4.
  if (std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "colour " << actual << " is not within " << tolerance << " of " << expected;
}

Snapshot::Snapshot(Cairo::RefPtr<Cairo::ImageSurface> surface, int width, int height, int scale)
    : surface_(std::move(surface)), width_(width), height_(height), scale_(scale) {}

Snapshot Snapshot::of(Gtk::Widget& target) {
  // A toplevel draws nothing offscreen; its child is the whole picture (no decorations here).
  Gtk::Widget& widget = [&]() -> Gtk::Widget& {
    auto* window = dynamic_cast<Gtk::Window*>(&target);
    return window != nullptr && window->get_child() != nullptr ? *window->get_child() : target;
  }();
  // A page changed in this loop turn may still wait for its size: lay the window out first, as
  // its next frame would, since GTK refuses to draw a widget whose allocation is pending.
  if (GtkWidget* top = gtk_widget_get_toplevel(widget.gobj()); GTK_IS_WINDOW(top))
    gtk_container_check_resize(GTK_CONTAINER(top));
  const int scale = widget.get_scale_factor();
  // A widget without an allocation still gives a 1x1 picture, so there is always a pixel to probe.
  const int w = std::max(1, widget.get_allocated_width());
  const int h = std::max(1, widget.get_allocated_height());
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
  // GTK goes on drawing in logical units while the surface holds device pixels: a 100x50 widget at
  // scale 2 fills 200x100 pixels.
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  {
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
  }
  surface->flush();
  return Snapshot(surface, w, h, scale);
}

Snapshot Snapshot::ofScreen(Gtk::Widget& toplevel) {
  GdkWindow* window = toplevelWindowOf(toplevel);
  const int w = gdk_window_get_width(window), h = gdk_window_get_height(window);
  const int scale = gdk_window_get_scale_factor(window);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, w, h);
  if (pixbuf == nullptr) throw std::runtime_error("cannot read the window back from the screen");
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, gdk_pixbuf_get_width(pixbuf),
                                             gdk_pixbuf_get_height(pixbuf));
  {
    auto cr = Cairo::Context::create(surface);
    gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf, 0, 0);
    cr->paint();
  }
  g_object_unref(pixbuf);
  surface->flush();
  // The pixbuf comes back in device pixels and is painted one to one, so its size is divided by
  // the scale to get the logical size that the probes are checked against.
  return Snapshot(surface, surface->get_width() / scale, surface->get_height() / scale, scale);
}

Rgb Snapshot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("probe outside the snapshot");
  const unsigned char* row = surface_->get_data() + (y * scale_) * surface_->get_stride();
  // Reads the top left device pixel of the logical one; at scale 2, (3, 5) reads device pixel (6,
  // 10).
  const auto* px = reinterpret_cast<const uint32_t*>(row) + x * scale_;
  const uint32_t v = *px;
  const int a = static_cast<int>(v >> 24);
  auto un = [a](uint32_t c) {
    // ARGB32 stores colours multiplied by alpha, and this undoes it: a stored 64 at alpha 128
    // gives 127.5, rounded to 128. A fully transparent pixel reads as black, which also avoids
    // dividing by zero.
    return a == 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(c & 0xff) * 255.0 / a));
  };
  return {un(v >> 16), un(v >> 8), un(v)};
}

double Snapshot::alphaAt(int x, int y) const {
  const unsigned char* row = surface_->get_data() + (y * scale_) * surface_->get_stride();
  return static_cast<double>(reinterpret_cast<const uint32_t*>(row)[x * scale_] >> 24) / 255.0;
}

std::optional<Gdk::Rectangle> Snapshot::boundsWhere(const std::function<bool(const Rgb&)>& match,
                                                    std::optional<Gdk::Rectangle> area) const {
  const Gdk::Rectangle r = area.value_or(Gdk::Rectangle(0, 0, width_, height_));
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int y = std::max(0, r.get_y()); y < std::min(height_, r.get_y() + r.get_height()); ++y)
    for (int x = std::max(0, r.get_x()); x < std::min(width_, r.get_x() + r.get_width()); ++x) {
      // Transparent pixels are skipped because at() reports them as black, which a test for dark
      // colours would accept.
      if (alphaAt(x, y) == 0 || !match(at(x, y))) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 < 0) return std::nullopt;
  // The extremes are inclusive, hence the added 1: matches in columns 3 to 7 give a width of 5. An
  // x1 still at -1 means nothing matched.
  return Gdk::Rectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

std::string Snapshot::writePngIfAsked(const std::string& name) const {
  const char* dir = g_getenv("VELLISAR_SCREENSHOTS");
  if (dir == nullptr || *dir == '\0') return {};
  g_mkdir_with_parents(dir, 0755);
  // Pictures made at another scale factor keep their own names beside the ordinary ones.
  const std::string suffix = scale_ == 1 ? "" : "@" + std::to_string(scale_) + "x";
  const std::string path = std::string(dir) + "/" + name + suffix + ".png";
  surface_->write_to_png(path);
  return path;
}

void GuiTest::SetUp() {
  window_ = std::make_unique<Gtk::Window>();
  window_->set_decorated(false);
  window_->move(0, 0);
}

void GuiTest::TearDown() {
  // The held record outlives the fixture, so a test that ends in mid-press must not leave its
  // button or its weak pointer to the next one.
  if (held.window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(held.window), reinterpret_cast<gpointer*>(&held.window));
  }
  held = {};
  window_.reset();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void GuiTest::mount(Gtk::Widget& child, int width, int height) {
  window_->set_default_size(width, height);
  window_->resize(width, height);
  window_->add(child);
  window_->show_all();
  window_->move(0, 0);
  // The size must match exactly. A child whose minimum is larger than the request keeps the window
  // bigger, the wait times out, and the message below reports that minimum.
  const bool shown = pumpUntil([&] {
    return child.get_mapped() && window_->get_allocated_width() == width &&
           window_->get_allocated_height() == height;
  });
  int minW = 0, natW = 0, minH = 0, natH = 0;
  child.get_preferred_width(minW, natW);
  child.get_preferred_height_for_width(width, minH, natH);
  // A failed assertion returns from mount() only, skipping the settle; the calling test carries on
  // unless it checks for the failure itself.
  ASSERT_TRUE(shown) << "the window did not map at " << width << "x" << height << ": it is "
                     << window_->get_allocated_width() << "x" << window_->get_allocated_height()
                     << ", the child needs at least " << minW << "x" << minH;
  settle(child);
}

Gtk::Widget& GuiTest::byName(const std::string& name) {
  Gtk::Widget* w = findByName(*window_, name);
  if (w == nullptr) throw std::logic_error("no widget named " + name);
  return *w;
}

Gtk::Widget& GuiTest::byText(const std::string& text) {
  Gtk::Widget* w = findByText(*window_, text);
  if (w == nullptr) throw std::logic_error("no widget shows the text " + text);
  return *w;
}

}  // namespace vellisar::testing
