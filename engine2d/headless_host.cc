/*
 * Runs a game in virtual time and draws it into memory. runFrame moves the clock, steps the game,
 * keeps a picture of it and then reports the paint, while runFrames repeats that as long as a
 * frame or a timer is outstanding. Taps and drags go straight to the game without a recognizer.
 */
#include "engine2d/headless_host.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace vellisar {

Rgba Snapshot::at(double x, double y) const {
  const double r = picture_.pixelRatio();
  // At ratio 2 the point (10.3, 4) reads pixel (20, 8). floor sends -0.5 to -1, which is outside
  // and transparent, where a plain cast would read pixel 0.
  return picture_.pixel(static_cast<int>(std::floor(x * r)), static_cast<int>(std::floor(y * r)));
}

std::string Snapshot::writePngIfAsked(const std::string& name) const {
  const char* dir = std::getenv("VELLISAR_SCREENSHOTS");
  // An empty variable counts as unset.
  if (!dir || !*dir) return {};
  std::filesystem::create_directories(dir);
  const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
  picture_.writePng(path);
  return path;
}

// ownScheduler_ is declared before scheduler_ and so is initialized first, which lets the raw
// pointer be taken from it here.
HeadlessHost::HeadlessHost(double width, double height, double pixelRatio)
    : ownScheduler_(std::make_unique<VirtualScheduler>()),
      scheduler_(ownScheduler_.get()),
      size_{width, height},
      pixelRatio_(pixelRatio) {}

HeadlessHost::HeadlessHost(VirtualScheduler& scheduler, double width, double height,
                           double pixelRatio)
    : scheduler_(&scheduler), size_{width, height}, pixelRatio_(pixelRatio) {}

HeadlessHost::~HeadlessHost() { detach(); }

void HeadlessHost::attach(std::shared_ptr<Game> game) {
  detach();
  game_ = std::move(game);
  // Frames are stepped by the test, so a request needs no scheduling.
  game_->attach(*scheduler_, [] {});
  game_->resize(size_);
}

void HeadlessHost::detach() {
  if (!game_) return;
  // game_ is emptied before the call, so code that runs during the detach already finds a host
  // without a game, while the local pointer keeps the game alive until it returns.
  auto game = std::move(game_);
  game->detach();
}

Game& HeadlessHost::game() const {
  if (!game_) throw StateError("no game mounted");
  return *game_;
}

void HeadlessHost::resize(double width, double height) {
  size_ = {width, height};
  if (game_) game_->resize(size_);
}

void HeadlessHost::runFrame() {
  // Timers fire before the step, and one of them may detach the game, so game_ is checked only
  // afterwards.
  scheduler_->advance(kFrame);
  if (!game_) return;
  auto keep = game_;  // a completion may detach the game
  keep->step(std::chrono::duration<double>(kFrame).count());
  // A game that detached itself during the step gets no picture and does not count as a frame.
  if (!keep->isAttached()) return;
  frame_ = snapshot().picture();
  ++frames_;
  keep->didPaint();
}

int HeadlessHost::runFrames(std::chrono::milliseconds limit) {
  const int before = frames_;
  const auto end = scheduler_->now() + limit;
  // Both branches move the clock by one frame, so the loop reaches the limit. A limit of 100 ms
  // allows 7 rounds, starting at 0, 16 and so on up to 96. Waiting for a timer alone draws nothing
  // and adds nothing to the result.
  while (scheduler_->now() < end) {
    if (game_ && game_->needsFrame()) {
      runFrame();
    } else if (scheduler_->pendingCount() > 0) {
      scheduler_->advance(kFrame);
    } else {
      break;
    }
  }
  return frames_ - before;
}

Snapshot HeadlessHost::snapshot() {
  const int w = static_cast<int>(std::ceil(size_.x * pixelRatio_));
  const int h = static_cast<int>(std::ceil(size_.y * pixelRatio_));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, pixelRatio_, pixelRatio_);
  if (game_) game_->renderFrame(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // adopt takes over the surface reference, so only the context is destroyed here.
  return Snapshot(Picture::adopt(surface, pixelRatio_));
}

void HeadlessHost::tap(double x, double y) {
  if (!game_) return;
  game_->tapDown(0, {x, y});
  game_->tapUp(0, {x, y});
}

void HeadlessHost::drag(Vec2 from, Vec2 to, int steps) {
  if (!game_) return;
  game_->dragStart(0, from);
  // Four steps from 0 to 100 send 25, 50, 75 and 100, so the last update already lies at the end
  // point. Zero steps send no update.
  for (int i = 1; i <= steps; ++i) game_->dragUpdate(0, from + (to - from) * (double(i) / steps));
  game_->dragEnd(0, to);
}

}  // namespace vellisar
