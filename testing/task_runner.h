#pragma once
#include <exception>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"

namespace vellisar::testing {

// Runs `task` to its end on virtual time and returns its result (or rethrows its error).
// Fails with a StateError when the task is still waiting once no timer is left.
template <typename T>
T runTask(Task<T> task, VirtualScheduler& scheduler) {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  std::exception_ptr error;
  auto body = [](Task<T> t, auto& out) -> Task<void> {
    if constexpr (std::is_void_v<T>) {
      co_await t;
      out.emplace(true);
    } else {
      out.emplace(co_await t);
    }
  };
  auto handle = spawn(body(std::move(task), result), [&](std::exception_ptr e) { error = e; });
  scheduler.runUntilIdle();
  if (error) std::rethrow_exception(error);
  if (!result) {
    handle.cancel();
    throw StateError("task did not finish: it waits for something that never comes");
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace vellisar::testing
