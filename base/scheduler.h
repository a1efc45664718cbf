#pragma once
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace vellisar {

using Millis = std::chrono::milliseconds;

// A timer that has not fired yet can be cancelled; once cancelled it never fires. Dropping the
// handle does not cancel.
class TimerHandle {
 public:
  struct State {
    bool cancelled = false;
    bool fired = false;
    std::function<void()> onCancel;
  };

  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}

  void cancel();
  bool isActive() const { return state_ && !state_->cancelled && !state_->fired; }

 private:
  std::shared_ptr<State> state_;
};

// Every timer of the system goes through a Scheduler, so tests can run on virtual time.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Monotonic time since an arbitrary origin.
  virtual Millis now() const = 0;
  virtual TimerHandle after(Millis delay, std::function<void()> callback) = 0;
  TimerHandle post(std::function<void()> callback) { return after(Millis(0), std::move(callback)); }
};

// Timers on the GLib main context of the calling thread's default loop.
class GlibScheduler : public Scheduler {
 public:
  Millis now() const override;
  TimerHandle after(Millis delay, std::function<void()> callback) override;
};

// Test time: nothing happens until the test advances the clock. Timers due at the same
// moment fire in the order they were set.
class VirtualScheduler : public Scheduler {
 public:
  Millis now() const override { return now_; }
  TimerHandle after(Millis delay, std::function<void()> callback) override;

  // Moves the clock forward by `delta`, firing every timer due by then in time order
  // (including timers that those callbacks set within the window).
  void advance(Millis delta);
  // Fires timers due now (zero-delay posts) until none is left.
  void runDue() { advance(Millis(0)); }
  // Runs until no timer is pending or `limit` of virtual time has passed. Returns whether the
  // queue ran empty.
  bool runUntilIdle(Millis limit = std::chrono::hours(24 * 365));
  size_t pendingCount() const;

 private:
  struct Entry {
    std::shared_ptr<TimerHandle::State> state;
    std::function<void()> callback;
  };
  bool fireNext(Millis deadline);

  Millis now_{0};
  uint64_t nextSeq_ = 0;
  std::map<std::pair<Millis, uint64_t>, Entry> queue_;
};

// `co_await sleepFor(scheduler, d)`; destroying the awaiting coroutine cancels the timer.
class SleepAwaiter {
 public:
  SleepAwaiter(Scheduler& scheduler, Millis delay) : scheduler_(scheduler), delay_(delay) {}
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;
  ~SleepAwaiter() { timer_.cancel(); }

  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    timer_ = scheduler_.after(delay_, [h] { h.resume(); });
  }
  void await_resume() {}

 private:
  Scheduler& scheduler_;
  Millis delay_;
  TimerHandle timer_;
};

inline SleepAwaiter sleepFor(Scheduler& scheduler, Millis delay) {
  return SleepAwaiter(scheduler, delay);
}

}  // namespace vellisar
