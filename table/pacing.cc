/*
 * Derives each pause from the pace's animation step, multiplied where needed and then raised to a
 * floor of its own.
 */
#include "table/pacing.h"

#include <algorithm>
#include <cmath>

namespace vellisar {

namespace {
Micros base(MotionPace pace) { return animationStepDelay(pace); }
}  // namespace

Micros longerDuration(Micros a, Micros b) { return std::max(a, b); }
Micros opponentCardDelay(MotionPace pace) { return longerDuration(base(pace), Millis(420)); }
Micros trickSweepDelay(MotionPace pace) { return longerDuration(base(pace), Millis(350)); }
Micros bidPauseDelay(MotionPace pace) { return longerDuration(base(pace), Millis(500)); }
// A step of 300 ms gives 600 ms; one of 200 ms gives only 400, so the floor of 550 holds.
Micros shortAnnouncementDelay(MotionPace pace) {
  return longerDuration(2 * base(pace), Millis(550));
}
Micros longAnnouncementDelay(MotionPace pace) {
  return longerDuration(5 * base(pace), Millis(1400));
}
Micros talonHoldDelay(MotionPace pace) { return longerDuration(8 * base(pace), Millis(3000)); }
Micros announcementDelay(MotionPace pace, bool longer) {
  return longer ? longAnnouncementDelay(pace) : shortAnnouncementDelay(pace);
}
Micros scaled(Micros d, double factor) {
  return Micros(std::llround(static_cast<double>(d.count()) * factor));
}
// Scaled after the floor, so it can be shorter than that: a hold of 3000 ms becomes 1470 ms.
Micros talonPause(MotionPace pace) { return scaled(talonHoldDelay(pace), 0.49); }

}  // namespace vellisar
