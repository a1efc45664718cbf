#pragma once
#include "base/notifier.h"

namespace vellisar {

// The developer mode of one run: on a test installation, ten taps on the about dialog's version
// line unlock it, across any number of openings of the dialog. Nothing of it is stored.
class TestOptions : public Notifier {
 public:
  static constexpr int kTapsToUnlock = 10;

  // The process-wide instance, made on first use.
  static TestOptions& instance();

  int tapCount() const { return tapCount_; }
  bool unlocked() const { return unlocked_; }

  // One tap on the version line. Counts only on a test installation and while still locked; the
  // tenth unlocks, starts the count again and gives a selection click even with haptics off.
  void registerVersionTap();

  // Locked with no taps, as at the start of a run.
  void resetForTesting();

 private:
  int tapCount_ = 0;
  bool unlocked_ = false;
};

// Whether the developer cheats may be offered: a test installation with the mode unlocked.
bool cheatsAvailable();

}  // namespace vellisar
