#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "base/guard.h"

namespace vellisar {

// A listener's registration; cancelling it (or dropping it) stops its calls at once, also in
// the middle of a delivery. It may outlive its stream.
class StreamSubscription {
 public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::shared_ptr<bool> active) : active_(std::move(active)) {}
  StreamSubscription(StreamSubscription&&) = default;
  StreamSubscription& operator=(StreamSubscription&& other) noexcept {
    cancel();
    active_ = std::move(other.active_);
    return *this;
  }
  ~StreamSubscription() { cancel(); }

  void cancel() {
    if (active_) *active_ = false;
    active_.reset();
  }
  bool isActive() const { return active_ && *active_; }

 private:
  std::shared_ptr<bool> active_;
};

// A broadcast stream: every value goes to every listener in the order they subscribed. A
// listener that throws does not keep the value from the others; its error goes to the handler of
// uncaught errors.
template <typename T>
class BroadcastStream {
 public:
  [[nodiscard]] StreamSubscription listen(std::function<void(const T&)> listener) {
    auto active = std::make_shared<bool>(!closed_);
    std::erase_if(listeners_, [](const Entry& e) { return !*e.active; });
    if (!closed_) listeners_.push_back({active, std::move(listener)});
    return StreamSubscription(active);
  }

  void add(const T& value) {
    if (closed_) return;
    const auto snapshot = listeners_;
    for (const Entry& entry : snapshot) {
      if (!*entry.active) continue;
      try {
        entry.fn(value);
      } catch (...) {
        reportUncaughtError(std::current_exception(), "stream listener");
      }
    }
  }

  // Later values go to nobody.
  void close() {
    closed_ = true;
    for (const Entry& entry : listeners_) *entry.active = false;
    listeners_.clear();
  }
  bool isClosed() const { return closed_; }

 private:
  struct Entry {
    std::shared_ptr<bool> active;
    std::function<void(const T&)> fn;
  };
  bool closed_ = false;
  std::vector<Entry> listeners_;
};

}  // namespace vellisar
