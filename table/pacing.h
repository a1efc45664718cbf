#pragma once
#include <chrono>

#include "base/scheduler.h"
#include "table/card_timing.h"

namespace vellisar {

using Micros = std::chrono::microseconds;

// The presenter's pauses, all from animationStepDelay. The floors hold when the base is 0:
// whether a pause happens at all is the presenter's choice, never a zero duration.
Micros longerDuration(Micros a, Micros b);
Micros opponentCardDelay(MotionPace pace);
Micros trickSweepDelay(MotionPace pace);
Micros bidPauseDelay(MotionPace pace);
Micros shortAnnouncementDelay(MotionPace pace);
Micros longAnnouncementDelay(MotionPace pace);
Micros talonHoldDelay(MotionPace pace);
Micros announcementDelay(MotionPace pace, bool longer);
// Rounds to whole microseconds.
Micros scaled(Micros d, double factor);
// How long a shown widow stays up without confirm steps.
Micros talonPause(MotionPace pace);

inline constexpr Millis kTimedBanner{2000};

}  // namespace vellisar
