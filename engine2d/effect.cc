/*
 * Advances a timed change of a component and records how it ended. Each advance adds to the
 * elapsed time, eases the fraction done and passes it to the subclass's apply. The ending update
 * only sets a flag; the callback and arrival sit in a shared Completion, which Game::step runs
 * after the tree walk.
 */
#include "engine2d/effect.h"

#include <cmath>

#include "engine2d/component.h"

namespace vellisar {

Effect::Effect(double durationSeconds, Curve curve)
    : duration_(std::isfinite(durationSeconds) && durationSeconds > 0 ? durationSeconds : 0),
      curve_(curve),
      completion_(std::make_shared<Completion>()) {}

Effect::~Effect() {
  if (!finished_) cancel();
}

Future<void> Effect::arrival() {
  auto& c = *completion_;
  if (!c.arrival) {
    c.arrival.emplace();
    // Game::step has already handled this completion, so a late arrival must be completed here.
    if (c.completed) c.arrival->complete();
  }
  return c.arrival->future();
}

void Effect::setOnComplete(std::function<void()> callback) {
  completion_->onComplete = std::move(callback);
}

bool Effect::advance(Component& target, double dt) {
  if (finished_ || completion_->cancelled) return false;
  if (!started_) {
    started_ = true;
    begin(target);
  }
  if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
  // A zero duration ends on the first update, and 0.12 s elapsed of 0.1 s is clamped to 1.
  const double t = duration_ <= 0 ? 1 : std::min(elapsed_ / duration_, 1.0);
  apply(target, curve_.transform(t));
  if (t < 1) return false;
  finished_ = true;
  return true;
}

void Effect::cancel() { completion_->cancelled = true; }

void MoveEffect::begin(Component& target) { start_ = target.position(); }

void MoveEffect::apply(Component& target, double value) {
  // Interpolating at 1 could miss the target by a rounding error.
  target.setPosition(value == 1 ? target_ : start_ + (target_ - start_) * value);
}

void ScaleEffect::begin(Component& target) { start_ = target.scale(); }

void ScaleEffect::apply(Component& target, double value) {
  target.setScale(value == 1 ? target_ : start_ + (target_ - start_) * value);
}

}  // namespace vellisar
