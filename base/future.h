/*
 * Lets coroutines wait for a value or an error that is set once. A Completer and its Futures share
 * one FutureState. Awaiting an unfinished one lists a node that lives in the coroutine's own
 * frame; completing stores the result first, then resumes the nodes in turn. Nothing is locked, so
 * completing, awaiting and destroying waiters must not overlap across threads.
 */
#pragma once
#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/errors.h"

namespace vellisar {

namespace detail {

// Takes the place of void, which an optional cannot hold, so has_value() marks completion for void
// futures too.
struct Unit {};

template <typename T>
using StoredType = std::conditional_t<std::is_void_v<T>, Unit, T>;

template <typename T>
struct FutureState {
  struct Waiter {
    std::coroutine_handle<> handle;
  };

  std::optional<StoredType<T>> value;
  std::exception_ptr error;
  // Not owned: each entry points into a suspended coroutine's frame.
  std::vector<Waiter*> waiters;

  bool completed() const { return value.has_value() || error != nullptr; }

  void remove(Waiter* w) { std::erase(waiters, w); }

  void resumeWaiters() {
    // One at a time from the front: a resumed coroutine may destroy another waiter.
    while (!waiters.empty()) {
      Waiter* w = waiters.front();
      // Taken out before the resume, which may end the frame that holds the node; w must not be
      // touched afterwards.
      waiters.erase(waiters.begin());
      w->handle.resume();
    }
  }
};

}  // namespace detail

template <typename T>
class Completer;

// An eager one-shot result that any number of coroutines may await. Awaiters resume in the
// order they began waiting, inside the call that completes it.
template <typename T = void>
class Future {
 public:
  // Has no shared state: isCompleted() is false and awaiting it throws StateError.
  Future() = default;

  bool isCompleted() const { return state_ && state_->completed(); }

  auto operator co_await() const {
    struct Awaiter : detail::FutureState<T>::Waiter {
      std::shared_ptr<detail::FutureState<T>> state;
      bool registered = false;

      explicit Awaiter(std::shared_ptr<detail::FutureState<T>> s) : state(std::move(s)) {}
      Awaiter(const Awaiter&) = delete;
      Awaiter& operator=(const Awaiter&) = delete;
      ~Awaiter() {
        // Still registered means the coroutine is being destroyed while suspended; a pointer left
        // behind would make a later completion resume a freed frame.
        if (registered) state->remove(this);
      }
      bool await_ready() const {
        if (!state) throw StateError("awaiting an empty future");
        return state->completed();
      }
      void await_suspend(std::coroutine_handle<> h) {
        this->handle = h;
        state->waiters.push_back(this);
        registered = true;
      }
      auto await_resume() {
        registered = false;
        if (state->error) std::rethrow_exception(state->error);
        // Returns a copy, because other awaiters, present or later, read the same stored value.
        if constexpr (!std::is_void_v<T>) return *state->value;
      }
    };
    return Awaiter(state_);
  }

 private:
  friend class Completer<T>;
  explicit Future(std::shared_ptr<detail::FutureState<T>> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::FutureState<T>> state_;
};

// The writing end of a Future. Completing it twice is a state error.
template <typename T = void>
class Completer {
 public:
  Completer() : state_(std::make_shared<detail::FutureState<T>>()) {}

  Future<T> future() const { return Future<T>(state_); }
  bool isCompleted() const { return state_->completed(); }

  template <typename U = T>
  requires(!std::is_void_v<U>) void complete(U value) {
    checkOpen();
    state_->value.emplace(std::move(value));
    resume();
  }

  template <typename U = T>
  requires std::is_void_v<U>
  void complete() {
    checkOpen();
    state_->value.emplace();
    resume();
  }

  void completeError(std::exception_ptr error) {
    checkOpen();
    state_->error = std::move(error);
    resume();
  }

 private:
  void checkOpen() const {
    if (state_->completed()) throw StateError("future already completed");
  }
  void resume() {
    auto keep = state_;  // a resumed coroutine may drop the last completer
    keep->resumeWaiters();
  }

  std::shared_ptr<detail::FutureState<T>> state_;
};

// For an lvalue T deduces to a reference, so it is stripped first: a const std::string& argument
// gives a Future<std::string>.
template <typename T>
Future<std::remove_cvref_t<T>> readyFuture(T&& value) {
  Completer<std::remove_cvref_t<T>> c;
  c.complete(std::forward<T>(value));
  return c.future();
}

inline Future<void> readyFuture() {
  Completer<void> c;
  c.complete();
  return c.future();
}

}  // namespace vellisar
