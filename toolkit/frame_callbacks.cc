/*
 * Delays a callback until a frame has been painted or, where no frame can be expected, until the
 * GLib main loop is idle. A mapped widget's callback hangs on its frame clock's after-paint
 * signal, and the rest become idle sources. Either way the callback waits in a heap record that is
 * freed after its single run.
 */
#include "toolkit/frame_callbacks.h"

#include <glib.h>
#include <gtkmm/widget.h>

#include "base/guard.h"

namespace vellisar {

namespace {

struct PendingCallback {
  std::function<void()> callback;
};

gboolean runIdleCallback(gpointer data) {
  auto* pending = static_cast<PendingCallback*>(data);
  guardCallback("post-frame callback", pending->callback);
  return G_SOURCE_REMOVE;
}

void freePending(gpointer data) { delete static_cast<PendingCallback*>(data); }

void addIdleCallback(std::function<void()> callback) {
  // GLib calls freePending when the source goes, so runIdleCallback must not delete the record
  // itself.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runIdleCallback,
                  new PendingCallback{std::move(callback)}, freePending);
}

class IdleFrameCallbacks : public FrameCallbacks {
 public:
  void addPostFrameCallback(std::function<void()> callback) override {
    addIdleCallback(std::move(callback));
  }
};

IdleFrameCallbacks idleFrames;
FrameCallbacks* installed = nullptr;

struct ClockCallback {
  std::function<void()> callback;
  GdkFrameClock* clock;
  gulong handler;
};

void afterPaint(GdkFrameClock* clock, gpointer data) {
  auto* pending = static_cast<ClockCallback*>(data);
  // Disconnected before the callback runs, so a paint in a nested main loop cannot run it again.
  g_signal_handler_disconnect(clock, pending->handler);
  guardCallback("post-frame callback", pending->callback);
  g_object_unref(clock);
  delete pending;
}

}  // namespace

FrameCallbacks& frameCallbacks() { return installed != nullptr ? *installed : idleFrames; }

// The pointer is not owned: the object must outlive its installation. Null brings back the idle
// source.
void setFrameCallbacks(FrameCallbacks* callbacks) { installed = callbacks; }

void WidgetFrameCallbacks::addPostFrameCallback(std::function<void()> callback) {
  GdkFrameClock* clock =
      widget_.get_mapped() ? gtk_widget_get_frame_clock(widget_.gobj()) : nullptr;
  if (clock == nullptr) {
    addIdleCallback(std::move(callback));
    return;
  }
  // The clock outlives the widget if need be, so the callback still runs once.
  auto* pending = new ClockCallback{std::move(callback), GDK_FRAME_CLOCK(g_object_ref(clock)), 0};
  pending->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), pending);
  // An idle clock paints nothing, so a redraw is queued to bring the signal about.
  widget_.queue_draw();
}

}  // namespace vellisar
