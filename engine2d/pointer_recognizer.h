#pragma once
#include "engine2d/game.h"

namespace vellisar {

// Turns one pointer's press, motion and release into the game's taps and drags: a press is a
// tap down; moving past 8 px from the press starts a drag there (the tap is not cancelled);
// the release is a tap up, or a drag end after a drag; a broken grab cancels both, the drag
// first.
class PointerRecognizer {
 public:
  static constexpr double kDragSlop = 8;

  explicit PointerRecognizer(Game& game) : game_(game) {}

  void press(Vec2 p);
  void motion(Vec2 p);
  void release(Vec2 p);
  void cancel();
  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }

 private:
  Game& game_;
  bool pressed_ = false;
  bool dragging_ = false;
  Vec2 start_;
};

}  // namespace vellisar
