/*
 * Turns a host's frames and pointer input into work on a component tree. Between attach and
 * detach, a frame goes through step, renderFrame and didPaint in that order. Step collects the
 * effects that end during the tree walk and runs their completions afterwards, so a callback may
 * remove components without disturbing the walk. Taps and drags are kept by pointer id with weak
 * references, so a target that leaves the tree during a gesture is dropped.
 */
#include "engine2d/game.h"

#include <algorithm>

#include "base/debug_log.h"
#include "base/guard.h"

namespace vellisar {

void GameOverlays::add(const std::string& name) {
  if (isActive(name)) return;
  active_.push_back(name);
  notify();
}

void GameOverlays::remove(const std::string& name) {
  auto it = std::find(active_.begin(), active_.end(), name);
  if (it == active_.end()) return;
  active_.erase(it);
  notify();
}

bool GameOverlays::isActive(const std::string& name) const {
  return std::find(active_.begin(), active_.end(), name) != active_.end();
}

Game::~Game() { detach(); }

void Game::attach(Scheduler& scheduler, std::function<void()> requestFrame) {
  if (scheduler_) throw StateError("game is attached already");
  scheduler_ = &scheduler;
  requestFrame_ = std::move(requestFrame);
  // Left set from an earlier attachment, this flag would make requestFrame return before asking
  // the new host.
  frameRequested_ = false;
  dirty_ = true;
  mountInto(*this);
  this->requestFrame();
}

void Game::detach() {
  if (!scheduler_) return;
  // Loads stop before the tree goes. scheduler_ is cleared last because removal hooks may still
  // call scheduler(), which throws without it.
  tasks_.cancelAll();
  removeAll();
  unmount();
  postFrame_.clear();
  taps_.clear();
  drags_.clear();
  requestFrame_ = nullptr;
  scheduler_ = nullptr;
}

Scheduler& Game::scheduler() const {
  if (!scheduler_) throw StateError("game is not attached");
  return *scheduler_;
}

void Game::resize(Vec2 logicalSize) {
  // resized_ lets the first call through even if the size equals the one already held, so
  // onGameResize still hears it.
  if (logicalSize == size() && resized_) return;
  resized_ = true;
  setSize(logicalSize);
  onGameResize(logicalSize);
  requestFrame();
}

void Game::step(double dt) {
  // Cleared first so that a change made during this step can ask for the next frame.
  frameRequested_ = false;
  if (!scheduler_) return;
  std::vector<std::shared_ptr<Effect::Completion>> ended;
  updateTree(dt, ended);
  for (auto& c : ended) {
    // Checked just before each entry runs, since an earlier callback in this loop may have removed
    // its component.
    if (c->cancelled || !c->ownerMounted || !*c->ownerMounted) continue;
    c->completed = true;
    if (c->onComplete) {
      auto callback = std::move(c->onComplete);
      callback();
    }
    // The callback may have cancelled the effect, or asked for an arrival that was then complete
    // at once.
    if (c->arrival && !c->arrival->isCompleted() && !c->cancelled) c->arrival->complete();
  }
}

void Game::renderFrame(cairo_t* cr) {
  if (isDrawable()) {
    cairo_save(cr);
    render(cr);
    renderTree(cr);
    cairo_restore(cr);
  }
  dirty_ = false;
}

void Game::didPaint() {
  // Taken out first, so a callback registered by one of these waits for the next painted frame.
  auto callbacks = std::move(postFrame_);
  postFrame_.clear();
  for (auto& cb : callbacks) {
    try {
      cb();
    } catch (...) {
      onError(std::current_exception());
    }
  }
}

bool Game::needsFrame() const {
  if (!scheduler_) return false;
  return dirty_ || !postFrame_.empty() || treeHasRunningEffects();
}

void Game::requestFrame() {
  dirty_ = true;
  if (frameRequested_ || !requestFrame_) return;
  frameRequested_ = true;
  requestFrame_();
}

void Game::addPostFrameCallback(std::function<void()> callback) {
  postFrame_.push_back(std::move(callback));
  requestFrame();
}

void Game::onError(std::exception_ptr error) { debugLog("Game: " + describeException(error)); }

namespace {
bool takesTap(Component& c, const PointerEvent& e) { return c.onTapDown(e); }
bool takesDrag(Component& c, const PointerEvent& e) { return c.onDragStart(e); }
}  // namespace

std::shared_ptr<Component> Game::takeTarget(std::map<int, Pointer>& pointers, int pointerId) {
  auto it = pointers.find(pointerId);
  if (it == pointers.end()) return nullptr;
  auto target = it->second.target.lock();
  pointers.erase(it);
  // Another owner may keep a removed component alive, so a successful lock does not prove that it
  // is still in this tree.
  if (!target || target->game() != this) return nullptr;
  return target;
}

void Game::tapDown(int pointerId, Vec2 p) {
  if (!scheduler_) return;
  taps_.erase(pointerId);
  PointerEvent event{pointerId, p, p, {}};
  if (auto target = hitTest(p, takesTap, event)) taps_[pointerId] = Pointer{target, p};
}

void Game::tapUp(int pointerId, Vec2 p) {
  auto target = takeTarget(taps_, pointerId);
  if (!target) return;
  PointerEvent event{pointerId, p, target->toLocal(p).value_or(Vec2{}), {}};
  target->onTapUp(event);
}

void Game::tapCancel(int pointerId) {
  auto it = taps_.find(pointerId);
  // Read before takeTarget erases the entry that holds it.
  const Vec2 last = it == taps_.end() ? Vec2{} : it->second.last;
  auto target = takeTarget(taps_, pointerId);
  if (!target) return;
  target->onTapCancel(PointerEvent{pointerId, last, target->toLocal(last).value_or(Vec2{}), {}});
}

void Game::dragStart(int pointerId, Vec2 p) {
  if (!scheduler_) return;
  drags_.erase(pointerId);
  PointerEvent event{pointerId, p, p, {}};
  if (auto target = hitTest(p, takesDrag, event)) drags_[pointerId] = Pointer{target, p};
}

void Game::dragUpdate(int pointerId, Vec2 p) {
  auto it = drags_.find(pointerId);
  if (it == drags_.end()) return;
  auto target = it->second.target.lock();
  if (!target || target->game() != this) {
    drags_.erase(it);
    return;
  }
  // Measured from the previous point: 10, 19, 40 gives 9, then 21.
  const Vec2 delta = p - it->second.last;
  it->second.last = p;
  target->onDragUpdate(PointerEvent{pointerId, p, target->toLocal(p).value_or(Vec2{}), delta});
}

void Game::dragEnd(int pointerId, Vec2 p) {
  auto target = takeTarget(drags_, pointerId);
  if (!target) return;
  target->onDragEnd(PointerEvent{pointerId, p, target->toLocal(p).value_or(Vec2{}), {}});
}

void Game::dragCancel(int pointerId) {
  auto it = drags_.find(pointerId);
  const Vec2 last = it == drags_.end() ? Vec2{} : it->second.last;
  auto target = takeTarget(drags_, pointerId);
  if (!target) return;
  target->onDragCancel(PointerEvent{pointerId, last, target->toLocal(last).value_or(Vec2{}), {}});
}

}  // namespace vellisar
