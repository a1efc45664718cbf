#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "base/task.h"

namespace vellisar {

using ErrorCallback = std::function<void(std::exception_ptr)>;

// A running detached task. cancel() destroys its frame if it has not finished; dropping the
// handle lets it run on.
class SpawnHandle {
 public:
  struct State {
    std::coroutine_handle<> frame;
    bool finished = false;
  };

  SpawnHandle() = default;
  explicit SpawnHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}

  void cancel();
  bool isRunning() const { return state_ && !state_->finished; }

 private:
  std::shared_ptr<State> state_;
};

// Starts `task` now. Its failure goes to `onError` (the uncaught-error handler when empty),
// never to std::terminate.
SpawnHandle spawn(Task<void> task, ErrorCallback onError = {});

// Owns the tasks it starts and cancels those still running when destroyed, so no task of an
// object outlives it.
class TaskScope {
 public:
  TaskScope() = default;
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope() { cancelAll(); }

  void spawn(Task<void> task, ErrorCallback onError = {});
  void cancelAll();

 private:
  std::vector<SpawnHandle> handles_;
};

}  // namespace vellisar
