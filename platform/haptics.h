#pragma once
#include <string_view>

#include "base/task.h"

namespace vellisar {

enum class Haptic { selectionClick, mediumImpact };

std::string_view hapticName(Haptic haptic);

// The device's haptic feedback. An impulse the device cannot give fails or does nothing.
class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual Task<void> perform(Haptic haptic) = 0;
};

// A desktop has no actuator: each impulse only leaves a line in the debug log.
class DesktopHaptics : public Haptics {
 public:
  Task<void> perform(Haptic haptic) override;
};

}  // namespace vellisar
