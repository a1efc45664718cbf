#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "base/scheduler.h"
#include "engine2d/game.h"
#include "engine2d/picture.h"

namespace vellisar {

// A rendered frame for tests: pixels addressed in logical coordinates.
class Snapshot {
 public:
  explicit Snapshot(Picture picture) : picture_(std::move(picture)) {}

  const Picture& picture() const { return picture_; }
  // The pixel under the logical point (x, y).
  Rgba at(double x, double y) const;
  // Writes <$VELLISAR_SCREENSHOTS>/<name>.png when that variable is set; returns the path
  // written, or empty.
  std::string writePngIfAsked(const std::string& name) const;

 private:
  Picture picture_;
};

// Runs a game without a display: frames are stepped on a VirtualScheduler, 16 ms apart, and
// drawn into an image surface at the host's pixel ratio.
class HeadlessHost {
 public:
  static constexpr std::chrono::milliseconds kFrame{16};

  HeadlessHost(double width, double height, double pixelRatio = 1);
  // Uses a scheduler the test owns (and drives).
  HeadlessHost(VirtualScheduler& scheduler, double width, double height, double pixelRatio = 1);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  template <typename G, typename... Args>
  G& mount(Args&&... args) {
    auto game = std::make_shared<G>(std::forward<Args>(args)...);
    G& ref = *game;
    attach(std::move(game));
    return ref;
  }
  void attach(std::shared_ptr<Game> game);
  // Detaches and drops the game, as a view that goes away does.
  void detach();
  Game& game() const;
  VirtualScheduler& scheduler() { return *scheduler_; }
  double pixelRatio() const { return pixelRatio_; }

  void resize(double width, double height);
  // One frame: virtual time moves on by 16 ms (timers fire), then update, completions, render
  // and the post-frame callbacks.
  void runFrame();
  // Frames while the game asks for them or timers are pending, up to `limit` of virtual time.
  // Returns the number of frames drawn.
  int runFrames(std::chrono::milliseconds limit = std::chrono::seconds(30));
  int frameCount() const { return frames_; }
  bool frameRequested() const { return game_ && game_->needsFrame(); }

  // Renders the current tree into a new picture.
  Snapshot snapshot();

  // Pointer input in logical coordinates, as a view's recogniser would deliver it.
  void tap(double x, double y);
  void drag(Vec2 from, Vec2 to, int steps = 4);

 private:
  std::unique_ptr<VirtualScheduler> ownScheduler_;
  VirtualScheduler* scheduler_;
  Vec2 size_;
  double pixelRatio_;
  std::shared_ptr<Game> game_;
  Picture frame_;
  int frames_ = 0;
};

}  // namespace vellisar
