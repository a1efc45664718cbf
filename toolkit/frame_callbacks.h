#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vellisar {

// Callbacks that run once, right after the next frame has been produced. A callback must
// check itself that what it touches still exists (hold a weak_ptr).
class FrameCallbacks {
 public:
  virtual ~FrameCallbacks() = default;
  virtual void addPostFrameCallback(std::function<void()> callback) = 0;
};

// The application's source of frames, set by the start-up (the embedding host's); until then
// and in tests without one, frames come from the GLib loop's next idle turn.
FrameCallbacks& frameCallbacks();
void setFrameCallbacks(FrameCallbacks* callbacks);

// Frames of a widget's frame clock: callbacks run after the clock's next paint. Without a
// mapped widget they run on the loop's next idle turn, as a hidden window paints nothing.
class WidgetFrameCallbacks : public FrameCallbacks {
 public:
  explicit WidgetFrameCallbacks(Gtk::Widget& widget) : widget_(widget) {}
  void addPostFrameCallback(std::function<void()> callback) override;

 private:
  Gtk::Widget& widget_;
};

// Frames on demand, for headless tests: runFrame() is one frame.
class ManualFrameCallbacks : public FrameCallbacks {
 public:
  void addPostFrameCallback(std::function<void()> callback) override {
    pending_.push_back(std::move(callback));
  }
  // Runs what waited for this frame; callbacks added meanwhile wait for the next one.
  void runFrame() {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& callback : due) callback();
  }
  size_t pendingCount() const { return pending_.size(); }

 private:
  std::vector<std::function<void()>> pending_;
};

}  // namespace vellisar
