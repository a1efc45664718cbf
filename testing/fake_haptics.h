#pragma once
#include <stdexcept>
#include <vector>

#include "platform/haptics.h"

namespace vellisar::testing {

// Records every impulse asked for, and fails them all when told to.
class FakeHaptics : public Haptics {
 public:
  Task<void> perform(Haptic haptic) override {
    performed.push_back(haptic);
    if (fail) throw std::runtime_error("no haptic actuator");
    co_return;
  }

  std::vector<Haptic> performed;
  bool fail = false;
};

}  // namespace vellisar::testing
