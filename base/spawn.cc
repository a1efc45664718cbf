/*
 * Runs a Task<void> without an awaiter, by awaiting it inside a wrapper coroutine that frees
 * itself at the end. The wrapper's promise shares a state with the handle, and its destructor
 * marks that state finished, so a handle does not destroy a frame already gone. TaskScope gathers
 * such handles to cancel them together.
 */
#include "base/spawn.h"

#include "base/guard.h"

namespace vellisar {
namespace {

struct Detached {
  struct promise_type {
    std::shared_ptr<SpawnHandle::State> state;
    Detached get_return_object() {
      return Detached{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept {}
    ~promise_type() {
      if (state) {
        state->finished = true;
        state->frame = {};
      }
    }
  };
  std::coroutine_handle<promise_type> handle;
};

Detached runDetached(Task<void> task, ErrorCallback onError) {
  try {
    co_await task;
  } catch (...) {
    auto error = std::current_exception();
    if (onError) {
      try {
        onError(error);
      } catch (...) {
        reportUncaughtError(std::current_exception(), "spawn error callback");
      }
    } else {
      reportUncaughtError(error, "spawned task");
    }
  }
}

}  // namespace

void SpawnHandle::cancel() {
  if (!isRunning()) return;
  auto frame = state_->frame;
  // Marked before the destroy, since destructors in the frame may call cancel() again and must
  // find nothing running.
  state_->finished = true;
  state_->frame = {};
  if (frame) frame.destroy();
}

SpawnHandle spawn(Task<void> task, ErrorCallback onError) {
  auto state = std::make_shared<SpawnHandle::State>();
  auto detached = runDetached(std::move(task), std::move(onError));
  // Both links must be set before the resume, which may run the task to its end and free the
  // frame, promise included.
  detached.handle.promise().state = state;
  state->frame = detached.handle;
  detached.handle.resume();
  return SpawnHandle(state);
}

void TaskScope::spawn(Task<void> task, ErrorCallback onError) {
  std::erase_if(handles_, [](const SpawnHandle& h) { return !h.isRunning(); });
  handles_.push_back(vellisar::spawn(std::move(task), std::move(onError)));
}

void TaskScope::cancelAll() {
  auto handles = std::move(handles_);
  handles_.clear();
  for (auto& h : handles) h.cancel();
}

}  // namespace vellisar
