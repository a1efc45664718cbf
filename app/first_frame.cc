/*
 * Keeps the binding in use apart from the held one; a release clears the hold before calling out,
 * so a nested release does nothing.
 */
#include "app/first_frame.h"

namespace vellisar {

namespace {
UiBinding* binding = nullptr;
UiBinding* held = nullptr;
}  // namespace

UiBinding* uiBinding() { return binding; }
void setUiBinding(UiBinding* b) { binding = b; }

void holdFirstFrame(UiBinding& b) {
  held = &b;
  b.holdFirstFrame();
}

void releaseFirstFrame() {
  UiBinding* b = held;
  held = nullptr;
  if (b != nullptr) b->releaseFirstFrame();
}

bool firstFrameHeld() { return held != nullptr; }

}  // namespace vellisar
