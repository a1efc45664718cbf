#include "engine2d/pointer_recognizer.h"

namespace vellisar {

void PointerRecognizer::press(Vec2 p) {
  if (pressed_) cancel();
  pressed_ = true;
  dragging_ = false;
  start_ = p;
  game_.tapDown(0, p);
}

void PointerRecognizer::motion(Vec2 p) {
  if (!pressed_) return;
  if (!dragging_) {
    if ((p - start_).length() <= kDragSlop) return;
    dragging_ = true;
    game_.dragStart(0, start_);
  }
  game_.dragUpdate(0, p);
}

void PointerRecognizer::release(Vec2 p) {
  if (!pressed_) return;
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    game_.dragEnd(0, p);
  } else {
    game_.tapUp(0, p);
  }
}

void PointerRecognizer::cancel() {
  if (!pressed_) return;
  pressed_ = false;
  // The drag's cancel goes first: it may still act on what the press started (a raised card is
  // committed), which the tap's cancel would undo.
  if (dragging_) {
    dragging_ = false;
    game_.dragCancel(0);
  }
  game_.tapCancel(0);
}

}  // namespace vellisar
