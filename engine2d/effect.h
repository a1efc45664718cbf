#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "base/future.h"
#include "engine2d/curve.h"
#include "engine2d/geometry.h"

namespace vellisar {

class Component;

// A change of a component over time. It advances during the frame's update; its completion
// (the callback, then the arrival) runs after the tree walk. An effect whose component is
// removed, or that is removed itself, stops: it never completes.
class Effect {
 public:
  Effect(double durationSeconds, Curve curve);
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;
  virtual ~Effect();

  // Completes once the effect has ended and its callback has run. Made when first asked for;
  // asked after the end it is complete already.
  Future<void> arrival();
  void setOnComplete(std::function<void()> callback);

  double duration() const { return duration_; }
  double elapsed() const { return elapsed_; }
  bool finished() const { return finished_; }
  // Whether the component drops the effect when it ends (the default) or keeps it attached.
  bool removeOnFinish() const { return removeOnFinish_; }
  void setRemoveOnFinish(bool remove) { removeOnFinish_ = remove; }

  // What a completion needs once the effect itself may be gone.
  struct Completion {
    bool cancelled = false;
    std::shared_ptr<bool> ownerMounted;
    bool completed = false;
    std::function<void()> onComplete;
    std::optional<Completer<void>> arrival;
  };

 protected:
  // First update: copy whatever start value the effect needs from its target.
  virtual void begin(Component& target) = 0;
  // Sets the target to the state at eased progress `value` (exactly 1 at the end).
  virtual void apply(Component& target, double value) = 0;

 private:
  friend class Component;
  friend class Game;
  // Returns true on the update that ends the effect.
  bool advance(Component& target, double dt);
  void cancel();

  double duration_;
  Curve curve_;
  double elapsed_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool removeOnFinish_ = true;
  std::shared_ptr<Completion> completion_;
};

// Moves a component's position from where it is when the effect starts to a fixed target.
class MoveEffect : public Effect {
 public:
  MoveEffect(Vec2 target, double durationSeconds, Curve curve = Curve::linear())
      : Effect(durationSeconds, curve), target_(target) {}
  Vec2 target() const { return target_; }

 protected:
  void begin(Component& target) override;
  void apply(Component& target, double value) override;

 private:
  Vec2 start_;
  Vec2 target_;
};

// Scales a component from its scale when the effect starts to a fixed target scale.
class ScaleEffect : public Effect {
 public:
  ScaleEffect(Vec2 target, double durationSeconds, Curve curve = Curve::linear())
      : Effect(durationSeconds, curve), target_(target) {}
  Vec2 target() const { return target_; }

 protected:
  void begin(Component& target) override;
  void apply(Component& target, double value) override;

 private:
  Vec2 start_;
  Vec2 target_;
};

}  // namespace vellisar
