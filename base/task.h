/*
 * Implements a lazy coroutine that passes control directly between itself and its awaiter.
 * Awaiting a Task stores the awaiter as the continuation and resumes the task's frame. When the
 * body ends, FinalAwaiter resumes that continuation, and await_resume() takes the value or
 * rethrows the error from the promise. The Task owns the frame, so it must live until the result
 * is taken.
 */
#pragma once
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "base/errors.h"

namespace vellisar {

template <typename T>
class Task;

namespace detail {

template <typename T>
class TaskPromiseBase {
 public:
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> done) noexcept {
      auto next = done.promise().continuation_;
      // Returning the handle, rather than calling resume() here, keeps a chain of finishing tasks
      // from deepening the stack. With no continuation, control goes back to whoever resumed the
      // task.
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  // Staying suspended at the end keeps the promise and its result readable until the Task destroys
  // the frame.
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() { error_ = std::current_exception(); }
  void setContinuation(std::coroutine_handle<> c) { continuation_ = c; }

 protected:
  std::coroutine_handle<> continuation_;
  std::exception_ptr error_;
};

template <typename T>
class TaskPromise : public TaskPromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <typename U>
  void return_value(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  T takeResult() {
    // Checked first, because value_ may be empty when the body threw.
    if (this->error_) std::rethrow_exception(this->error_);
    return std::move(*value_);
  }

 private:
  // Empty until co_return, so T needs no default constructor.
  std::optional<T> value_;
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() {}
  void takeResult() {
    if (error_) std::rethrow_exception(error_);
  }
};

}  // namespace detail

// A lazy coroutine result. It starts when first awaited and is awaited once; an exception
// inside reaches the awaiter. Destroying an unfinished task destroys its frame, together with
// the frames of whatever it was awaiting, and it is never resumed again.
template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    // A self-move would otherwise destroy the frame it is meant to keep.
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return handle_ && handle_.done(); }

  auto operator co_await() noexcept {
    struct Awaiter {
      Handle handle;
      // An empty task counts as ready, so await_suspend() never touches a null handle and
      // await_resume() can throw StateError instead.
      bool await_ready() const noexcept { return !handle || handle.done(); }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle.promise().setContinuation(awaiting);
        return handle;
      }
      T await_resume() {
        if (!handle) throw StateError("awaiting an empty task");
        return handle.promise().takeResult();
      }
    };
    return Awaiter{handle_};
  }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
};

namespace detail {
// Defined down here because it builds a Task, which must be complete by then.
template <typename T>
Task<T> TaskPromise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace vellisar
