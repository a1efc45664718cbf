#include "toolkit/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace vellisar {

AnimationController::AnimationController(Scheduler& scheduler, Millis duration)
    : scheduler_(scheduler), duration_(duration) {}

AnimationController::~AnimationController() { timer_.cancel(); }

void AnimationController::forward() { start(1); }
void AnimationController::reverse() { start(0); }

void AnimationController::stop() { timer_.cancel(); }

void AnimationController::setValue(double value) {
  timer_.cancel();
  value_ = std::clamp(value, 0.0, 1.0);
  notify();
  if (value_ == 0) setStatus(Status::dismissed);
  if (value_ == 1) setStatus(Status::completed);
}

void AnimationController::start(double target) {
  timer_.cancel();
  from_ = value_;
  target_ = target;
  startedAt_ = scheduler_.now();
  setStatus(target == 1 ? Status::forward : Status::reverse);
  tick();
}

void AnimationController::tick() {
  // The time a full run takes is scaled to the distance left, so a reversal midway keeps pace.
  const double span = std::abs(target_ - from_) * static_cast<double>(duration_.count());
  const double elapsed = static_cast<double>((scheduler_.now() - startedAt_).count());
  const double progress = span <= 0 ? 1.0 : std::min(1.0, elapsed / span);
  value_ = from_ + (target_ - from_) * progress;
  if (progress >= 1) {
    value_ = target_;
    notify();
    setStatus(target_ == 1 ? Status::completed : Status::dismissed);
    return;
  }
  notify();
  // The last step lands on the end, so a run takes exactly its time.
  const auto left = Millis(static_cast<Millis::rep>(std::ceil(span - elapsed)));
  timer_ = scheduler_.after(std::min(kFrameInterval, left), [this] { tick(); });
}

void AnimationController::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  if (statusListener_) {
    auto listener = statusListener_;  // it may replace itself
    listener(status);
  }
}

}  // namespace vellisar
