#pragma once
#include <functional>

#include "base/notifier.h"
#include "base/scheduler.h"

namespace vellisar {

// A value that runs between 0 and 1 over a fixed duration on the Scheduler, announcing every
// step to its listeners (about 60 a second). Destroying it cancels its timer.
class AnimationController : public Notifier {
 public:
  enum class Status { dismissed, forward, reverse, completed };

  static constexpr Millis kFrameInterval{16};

  AnimationController(Scheduler& scheduler, Millis duration);
  ~AnimationController() override;

  double value() const { return value_; }
  Status status() const { return status_; }
  bool isAnimating() const { return status_ == Status::forward || status_ == Status::reverse; }
  Millis duration() const { return duration_; }

  // Runs from the current value to 1 (forward) or to 0 (reverse).
  void forward();
  void reverse();
  // Stops where it is, without a status change.
  void stop();
  // Jumps to `value` and stops; 0 reads as dismissed and 1 as completed.
  void setValue(double value);

  // Called on each status change (after the listeners heard the value of that step).
  void setStatusListener(std::function<void(Status)> listener) {
    statusListener_ = std::move(listener);
  }

 private:
  void start(double target);
  void tick();
  void setStatus(Status status);

  Scheduler& scheduler_;
  Millis duration_;
  double value_ = 0;
  double from_ = 0;
  double target_ = 0;
  Millis startedAt_{0};
  Status status_ = Status::dismissed;
  TimerHandle timer_;
  std::function<void(Status)> statusListener_;
};

}  // namespace vellisar
