#include "app/tap_debounce.h"

namespace vellisar {

TapDebounce::TapDebounce(Scheduler& scheduler, std::function<void()> changed)
    : scheduler_(scheduler), changed_(std::move(changed)) {
  coolDown();
}

// The timer is the only thing that calls back later; a guard that is gone takes it along.
TapDebounce::~TapDebounce() { timer_.cancel(); }

void TapDebounce::coolDown() {
  timer_.cancel();
  tapEnabled_ = false;
  timer_ = scheduler_.after(coolDownTime, [this] {
    tapEnabled_ = true;
    if (changed_) changed_();
  });
}

void TapDebounce::setPressed(bool value) {
  if (pressed_ == value) return;
  pressed_ = value;
  if (changed_) changed_();
}

void TapDebounce::press() {
  if (tapEnabled_) setPressed(true);
}

void TapDebounce::cancel() { setPressed(false); }

bool TapDebounce::release() {
  const bool wasPressed = pressed_;
  setPressed(false);
  if (!wasPressed || !tapEnabled_) return false;
  coolDown();
  if (changed_) changed_();
  return true;
}

}  // namespace vellisar
