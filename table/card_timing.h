#pragma once
#include "app/settings_values.h"
#include "base/scheduler.h"

namespace vellisar {

class SettingsStore;

// How fast the table moves: the animation speed setting, unless the run-time fast-forward flag
// is on, which wins.
struct MotionPace {
  AnimationSpeed speed = AnimationSpeed::fast;
  bool fastForward = false;
};

MotionPace motionPace(const SettingsStore& settings);

// 1.6, 1, 0.5, 0.05 for slow to instant; 0.005 in fast-forward.
double moveSpeedFactor(MotionPace pace);
// Seconds: the factor times 0.28 s for a card move, times 0.2 s for a flip.
double moveDuration(MotionPace pace);
double flipDuration(MotionPace pace);
// The presenter's base pause: 550, 350, 150, 80 ms; none in fast-forward.
Millis animationStepDelay(MotionPace pace);
// How long a given card rests in the middle: six base pauses when the human sees it, else two.
Millis giftHoldDelay(MotionPace pace, bool humanSeesCard);

}  // namespace vellisar
