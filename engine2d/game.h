#pragma once
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/notifier.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "engine2d/component.h"

namespace vellisar {

// Named layers of the UI shown over the game (a prompt panel, a menu); the view that shows the
// game listens and builds or drops their widgets.
class GameOverlays : public Notifier {
 public:
  void add(const std::string& name);
  void remove(const std::string& name);
  bool isActive(const std::string& name) const;
  // In the order they were added.
  const std::vector<std::string>& activeNames() const { return active_; }

 private:
  std::vector<std::string> active_;
};

// The root of a component tree and what a host drives: a frame is update(dt), the effect
// completions (never inside the tree walk), then render. A game with no running effect and no
// change since its last frame asks for no frame.
class Game : public Component {
 public:
  Game() = default;
  // Detaches. A derived game whose children reach its own members in onRemove detaches in its
  // own destructor, while those members still exist.
  ~Game() override;

  // The host's side. attach() mounts the tree and starts the game's own load.
  void attach(Scheduler& scheduler, std::function<void()> requestFrame);
  // Removes the whole tree (onRemove everywhere, effects stopped, loads abandoned) and stops
  // asking for frames.
  void detach();
  bool isAttached() const { return scheduler_ != nullptr; }
  Scheduler& scheduler() const;
  void resize(Vec2 logicalSize);
  // One frame's update and completions; the host renders next.
  void step(double dt);
  // Draws the tree in logical units (the host scales by its pixel ratio).
  void renderFrame(cairo_t* cr);
  // After a painted frame: runs the post-frame callbacks registered before it.
  void didPaint();
  bool needsFrame() const;

  // Pointer input in the game's logical coordinates.
  void tapDown(int pointerId, Vec2 p);
  void tapUp(int pointerId, Vec2 p);
  void tapCancel(int pointerId);
  void dragStart(int pointerId, Vec2 p);
  void dragUpdate(int pointerId, Vec2 p);
  void dragEnd(int pointerId, Vec2 p);
  void dragCancel(int pointerId);

  // Runs once after the next painted frame.
  void addPostFrameCallback(std::function<void()> callback);
  GameOverlays& overlays() { return overlays_; }
  // Tasks that end with the game (a child's load, the game's own work).
  TaskScope& tasks() { return tasks_; }

  // Called with the new logical size before the first frame and on every resize.
  virtual void onGameResize(Vec2 /*size*/) {}
  // Where a failed load or post-frame callback is reported; the default logs.
  virtual void onError(std::exception_ptr error);

  void requestFrame();

 private:
  struct Pointer {
    std::weak_ptr<Component> target;
    Vec2 last;
  };
  // The pointer's component while it is still in this game's tree; forgets the pointer.
  std::shared_ptr<Component> takeTarget(std::map<int, Pointer>& pointers, int pointerId);

  Scheduler* scheduler_ = nullptr;
  std::function<void()> requestFrame_;
  bool dirty_ = true;
  bool frameRequested_ = false;
  bool resized_ = false;
  std::vector<std::function<void()>> postFrame_;
  std::map<int, Pointer> taps_;
  std::map<int, Pointer> drags_;
  GameOverlays overlays_;
  TaskScope tasks_;
};

}  // namespace vellisar
