// Helpers of the toolkit's own tests: GTK set up once for a test program, the loop pumped,
// synthesized presses and the outcome of a page's or dialog's future.
#pragma once
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"

namespace vellisar::toolkit_testing {

inline void initGtk() {
  static const bool done = [] {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GTK_THEME", "Adwaita", TRUE);
    gtk_init(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    return true;
  }();
  (void)done;
}

// A fixture whose members may be widgets: GTK is ready before they are made.
class GtkTest : public ::testing::Test {
 protected:
  GtkTest() { initGtk(); }
};

inline void pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Pumps until `condition` holds or `timeout` of real time has passed; returns the condition.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gtk_main_iteration_do(FALSE);
    g_usleep(1000);
  }
  return true;
}

// Delivers a press (or release) at `x`, `y` of `widget`'s own coordinates.
inline void sendButtonEvent(Gtk::Widget& widget, double x, double y, GdkEventType type,
                            guint32 time = GDK_CURRENT_TIME) {
  GdkWindow* window = widget.get_window()->gobj();
  int wx = 0, wy = 0;
  // Into the coordinates of the GdkWindow the widget draws on.
  if (!widget.get_has_window()) {
    Gtk::Allocation a = widget.get_allocation();
    wx = a.get_x();
    wy = a.get_y();
  }
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = time;
  event->button.x = x + wx;
  event->button.y = y + wy;
  event->button.button = 1;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

inline void sendButton(Gtk::Widget& widget, double x, double y, bool press = true) {
  sendButtonEvent(widget, x, y, press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
}

// A press and its release at one point.
inline void sendClick(Gtk::Widget& widget, double x, double y) {
  sendButton(widget, x, y, true);
  sendButton(widget, x, y, false);
}

inline void sendKey(Gtk::Widget& toplevel, guint keyval, guint state = 0) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(toplevel.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  // Key bindings (Tab moving the focus) match by the key, not by the keyval.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

template <typename T>
struct Outcome {
  bool done = false;
  std::optional<T> value;
};

// Records what `future` answers, once it does.
template <typename T>
std::shared_ptr<Outcome<T>> watch(Future<std::optional<T>> future) {
  auto outcome = std::make_shared<Outcome<T>>();
  spawn([](Future<std::optional<T>> f, std::shared_ptr<Outcome<T>> out) -> Task<void> {
    out->value = co_await f;
    out->done = true;
  }(std::move(future), outcome));
  return outcome;
}

}  // namespace vellisar::toolkit_testing
