/*
 * Turns the speed setting and the fast-forward flag into durations and pauses, with fast-forward
 * checked before any table lookup.
 */
#include "table/card_timing.h"

#include "app/settings_store.h"

namespace vellisar {

namespace {
// The enum value indexes both tables below without a range check, so its order must stay slow,
// normal, fast, instant, and a new speed needs an entry in each.
int speedIndex(AnimationSpeed speed) { return static_cast<int>(speed); }
}  // namespace

MotionPace motionPace(const SettingsStore& settings) {
  return {settings.animationSpeed(), settings.fastForward()};
}

double moveSpeedFactor(MotionPace pace) {
  if (pace.fastForward) return 0.005;
  constexpr double factors[] = {1.6, 1, 0.5, 0.05};
  return factors[speedIndex(pace.speed)];
}

double moveDuration(MotionPace pace) { return moveSpeedFactor(pace) * 0.28; }

double flipDuration(MotionPace pace) { return moveSpeedFactor(pace) * 0.2; }

Millis animationStepDelay(MotionPace pace) {
  if (pace.fastForward) return Millis(0);
  constexpr int delays[] = {550, 350, 150, 80};
  return Millis(delays[speedIndex(pace.speed)]);
}

Millis giftHoldDelay(MotionPace pace, bool humanSeesCard) {
  return animationStepDelay(pace) * (humanSeesCard ? 6 : 2);
}

}  // namespace vellisar
