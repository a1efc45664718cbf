#pragma once
#include <glib.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/errors.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"

namespace vellisar::testing {

// Runs `task` to its end on the thread-default GLib main context, for code whose results come
// from other threads or from GIO. Fails with a StateError when it has not finished within
// `timeout` of real time.
template <typename T>
T runTaskOnMainContext(Task<T> task, Millis timeout = std::chrono::seconds(30)) {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  std::exception_ptr error;
  bool finished = false;
  bool timedOut = false;
  auto body = [](Task<T> t, auto& out, bool& done) -> Task<void> {
    struct MarkDone {
      bool& done;
      ~MarkDone() { done = true; }
    } mark{done};
    if constexpr (std::is_void_v<T>) {
      co_await t;
      out.emplace(true);
    } else {
      out.emplace(co_await t);
    }
  };
  GlibScheduler scheduler;
  auto timer = scheduler.after(timeout, [&] { timedOut = true; });
  auto handle = spawn(body(std::move(task), result, finished), [&](std::exception_ptr e) {
    error = e;
    finished = true;
  });
  while (!finished && !timedOut)
    g_main_context_iteration(g_main_context_get_thread_default(), TRUE);
  timer.cancel();
  if (error) std::rethrow_exception(error);
  if (!result) {
    handle.cancel();
    throw StateError("task did not finish within the time allowed");
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace vellisar::testing
