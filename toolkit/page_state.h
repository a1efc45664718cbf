#pragma once
#include <memory>
#include <utility>

namespace vellisar {

// A page that owns state its coroutines, timers and frame callbacks may outlive. The
// navigator unmounts it the moment it leaves the stack, before the page answers and before its
// dialogs do, even while the page is still drawn on its way out.
class MountedPage {
 public:
  virtual ~MountedPage() = default;
  virtual void unmount() = 0;
};

// The state of a screen, owned by its page through a shared_ptr. Every coroutine of the screen
// takes weak() before its first co_await and stops when lock() gives null after any of them.
template <typename State>
class PageState : public MountedPage {
 public:
  template <typename... Args>
  explicit PageState(Args&&... args)
      : state_(std::make_shared<State>(std::forward<Args>(args)...)) {}

  bool mounted() const { return static_cast<bool>(state_); }
  std::weak_ptr<State> weak() const { return state_; }
  // Null once unmounted.
  State* state() const { return state_.get(); }
  void unmount() override { state_.reset(); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vellisar
