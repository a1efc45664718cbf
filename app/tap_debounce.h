#pragma once
#include <functional>

#include "base/scheduler.h"

namespace vellisar {

// The guard of the gold buttons against double taps: a button takes no tap in its first 500 ms
// on screen nor within 500 ms of a tap it accepted. Only a press that the guard let through can
// end in a tap, so a release after the guard opened does not complete a press made before.
class TapDebounce {
 public:
  static constexpr Millis coolDownTime{500};

  // Starts the first cool-down at once. `changed` runs whenever `pressed` or `tapEnabled`
  // changes (the button repaints).
  TapDebounce(Scheduler& scheduler, std::function<void()> changed = {});
  TapDebounce(const TapDebounce&) = delete;
  TapDebounce& operator=(const TapDebounce&) = delete;
  ~TapDebounce();

  bool tapEnabled() const { return tapEnabled_; }
  bool pressed() const { return pressed_; }

  void press();
  void cancel();
  // Returns whether the tap counts: then a new cool-down has started and the caller runs the
  // button's action.
  bool release();

 private:
  void coolDown();
  void setPressed(bool value);

  Scheduler& scheduler_;
  std::function<void()> changed_;
  TimerHandle timer_;
  bool tapEnabled_ = false;
  bool pressed_ = false;
};

}  // namespace vellisar
