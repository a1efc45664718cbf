/*
 * Counts taps in one process-wide object until the tenth unlocks it; cheatsAvailable() combines
 * that flag with the kind of installation on every call.
 */
#include "app/test_options.h"

#include "app/crash_reports.h"
#include "app/sound_effects.h"

namespace vellisar {

TestOptions& TestOptions::instance() {
  static TestOptions options;
  return options;
}

void TestOptions::registerVersionTap() {
  if (isReleaseInstall || unlocked_) return;
  if (++tapCount_ < kTapsToUnlock) return;
  unlocked_ = true;
  tapCount_ = 0;
  // Both fields are already final here, so a listener reads unlocked() as true.
  runHaptic(Haptic::selectionClick);  // felt even with haptics switched off
  notify();
}

void TestOptions::resetForTesting() {
  tapCount_ = 0;
  unlocked_ = false;
}

bool cheatsAvailable() { return !isReleaseInstall && TestOptions::instance().unlocked(); }

}  // namespace vellisar
