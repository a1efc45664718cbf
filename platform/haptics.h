#pragma once
#include "base/task.h"

namespace vellisar {

enum class Haptic { selectionClick, mediumImpact };

// The device's haptic feedback. An impulse the device cannot give fails or does nothing.
class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual Task<void> perform(Haptic haptic) = 0;
};

// A desktop has no actuator: every impulse does nothing, and says nothing.
class DesktopHaptics : public Haptics {
 public:
  Task<void> perform(Haptic haptic) override;
};

}  // namespace vellisar
