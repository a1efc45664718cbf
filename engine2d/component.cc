/*
 * Keeps a tree of components and walks it for mounting, updating, drawing and hit testing. Adding
 * a child to a mounted parent mounts it at once, which starts its load; only when that has
 * finished do the walks include it and its subtree. Hooks may change the tree while it is being
 * walked, so several walks copy the child list and recheck each child's parent or game. Visible
 * changes end in a frame request to the game, and child order is repaired lazily, just before it
 * is needed.
 */
#include "engine2d/component.h"

#include <algorithm>
#include <cmath>

#include "engine2d/game.h"

namespace vellisar {

Component::~Component() {
  // The load and the effects are stopped first, as the load's coroutine uses this object. Children
  // may have other owners and outlive it, so their parent pointer is cleared. The component's own
  // onRemove is not run from here.
  loadTask_.cancel();
  for (auto& e : effects_) e->cancel();
  for (auto& c : children_) {
    c->parent_ = nullptr;
    c->unmount();
  }
  if (mountedToken_) *mountedToken_ = false;
}

const std::vector<std::shared_ptr<Component>>& Component::children() const {
  sortChildren();
  return children_;
}

void Component::addChild(std::shared_ptr<Component> child) {
  if (!child) throw StateError("adding no component");
  if (child->parent_) throw StateError("component already has a parent");
  if (child.get() == this) throw StateError("component added to itself");
  child->parent_ = this;
  // Numbers only grow, so equal priorities keep the order of adding even after removals.
  child->order_ = nextChildOrder_++;
  Component& c = *child;
  children_.push_back(std::move(child));
  needsSort_ = true;
  if (game_) c.mountInto(*game_);
  markNeedsPaint();
}

void Component::removeFromParent() {
  if (!parent_) return;
  Component* parent = parent_;
  // The parent's list may be the last owner, so this reference keeps the component alive until
  // unmount has returned.
  std::shared_ptr<Component> self;
  auto& siblings = parent->children_;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == this) {
      self = std::move(*it);
      siblings.erase(it);
      break;
    }
  }
  parent_ = nullptr;
  parent->markNeedsPaint();
  unmount();
}

void Component::removeAll() {
  // The list is emptied before any onRemove runs, so a hook that adds or removes children can't
  // disturb the loop.
  auto removed = std::move(children_);
  children_.clear();
  for (auto& c : removed) {
    c->parent_ = nullptr;
    c->unmount();
  }
  markNeedsPaint();
}

Future<void> Component::loaded() {
  if (!loadedCompleter_) {
    loadedCompleter_.emplace();
    // A component that is already mounted gets a completed future, as no later load would complete
    // it.
    if (loaded_ && game_) loadedCompleter_->complete();
  }
  return loadedCompleter_->future();
}

void Component::mountInto(Game& game) {
  game_ = &game;
  mountedToken_ = std::make_shared<bool>(true);
  if (loaded_) {
    onMount();
  } else if (!loading_) {
    // A load that suspends does not hold up the children: they are mounted below and load
    // alongside it.
    startLoad();
  }
  // The load above may have removed or re-parented this component.
  if (game_ != &game) return;
  sortChildren();
  auto snapshot = children_;
  for (auto& c : snapshot) {
    // A child added by onLoad or onMount was already mounted by addChild, because game_ was set by
    // then; the game_ test skips it.
    if (c->parent_ == this && !c->game_) c->mountInto(game);
  }
}

void Component::startLoad() {
  loading_ = true;
  loadTask_ = spawn(runLoad(), [this](std::exception_ptr e) {
    // loaded_ stays false after a failure, so mounting the component again retries the load.
    loading_ = false;
    if (loadedCompleter_ && !loadedCompleter_->isCompleted()) loadedCompleter_->completeError(e);
    if (game_) game_->onError(e);
  });
}

Task<void> Component::runLoad() {
  co_await onLoad();
  loading_ = false;
  loaded_ = true;
  // onLoad may have taken the component out of the tree. It then counts as loaded, and onMount
  // waits for the next mount.
  if (!game_) co_return;
  onMount();
  if (loadedCompleter_ && !loadedCompleter_->isCompleted()) loadedCompleter_->complete();
  markNeedsPaint();
}

void Component::unmount() {
  if (!game_) return;
  // Children go first, so onRemove runs from the leaves upwards.
  for (auto& c : children_) c->unmount();
  if (loading_) {
    // Lets the next mount start the abandoned load afresh.
    loading_ = false;
    auto task = std::move(loadTask_);
    task.cancel();
  }
  for (auto& e : effects_) e->cancel();
  effects_.clear();
  // Completions that share this token now see that their owner has left; a later mount makes a new
  // token, so old ones stay false.
  if (mountedToken_) *mountedToken_ = false;
  mountedToken_.reset();
  game_ = nullptr;
  if (loaded_) onRemove();
}

void Component::sortChildren() const {
  if (!needsSort_) return;
  needsSort_ = false;
  // Priorities 1, 0, 0 added in that order are drawn as second, third, first.
  std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
    if (a->priority_ != b->priority_) return a->priority_ < b->priority_;
    return a->order_ < b->order_;
  });
}

void Component::setPosition(Vec2 p) {
  if (p == position_) return;
  position_ = p;
  markNeedsPaint();
}

void Component::setSize(Vec2 s) {
  if (s == size_) return;
  size_ = s;
  markNeedsPaint();
}

void Component::setScale(Vec2 s) {
  if (s == scale_) return;
  scale_ = s;
  markNeedsPaint();
}

void Component::setAnchor(Anchor a) {
  if (a == anchor_) return;
  anchor_ = a;
  markNeedsPaint();
}

void Component::setOpacity(double o) {
  if (o == opacity_) return;
  opacity_ = o;
  markNeedsPaint();
}

void Component::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  markNeedsPaint();
}

void Component::setPriority(int p) {
  if (p == priority_) return;
  priority_ = p;
  // Only marks the list; the sort waits for the next walk, so many changes cost one sort.
  if (parent_) parent_->needsSort_ = true;
  markNeedsPaint();
}

void Component::attachEffect(std::unique_ptr<Effect> effect) {
  if (!effect) throw StateError("adding no effect");
  effects_.push_back(std::move(effect));
  markNeedsPaint();
}

void Component::removeEffect(Effect& effect) {
  for (auto it = effects_.begin(); it != effects_.end(); ++it) {
    if (it->get() == &effect) {
      (*it)->cancel();
      effects_.erase(it);
      return;
    }
  }
}

bool Component::hasRunningEffects() const {
  return std::any_of(effects_.begin(), effects_.end(),
                     [](const auto& e) { return !e->finished() && !e->completion_->cancelled; });
}

bool Component::treeHasRunningEffects() const {
  if (hasRunningEffects()) return true;
  // Unloaded children are left out because updateTree does not advance their effects.
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& c) { return c->loaded_ && c->treeHasRunningEffects(); });
}

bool Component::isDrawable() const {
  // A zero scale has no inverse: toLocal would divide by zero and cairo would reject the matrix.
  return visible_ && opacity_ > 0 && std::isfinite(opacity_) && scale_.isFinite() &&
         scale_.x != 0 && scale_.y != 0 && position_.isFinite() && size_.isFinite() &&
         std::isfinite(anchor_.x) && std::isfinite(anchor_.y);
}

// Cairo applies the last call to a point first. With position (100, 50), scale 2, size (20, 10)
// and anchor (0.5, 0.5), the box corner (0, 0) moves to (-10, -5), then (-20, -10), then (80, 40).
void Component::applyTransform(cairo_t* cr) const {
  cairo_translate(cr, position_.x, position_.y);
  cairo_scale(cr, scale_.x, scale_.y);
  cairo_translate(cr, -anchor_.x * size_.x, -anchor_.y * size_.y);
}

std::optional<Vec2> Component::toLocal(Vec2 canvasPoint) const {
  Vec2 p = canvasPoint;
  if (parent_) {
    auto q = parent_->toLocal(canvasPoint);
    if (!q) return std::nullopt;
    p = *q;
  }
  if (!isDrawable()) return std::nullopt;
  // Undoes applyTransform: with the same numbers, x = 80 gives (80 - 100) / 2 + 10 = 0.
  return Vec2{(p.x - position_.x) / scale_.x + anchor_.x * size_.x,
              (p.y - position_.y) / scale_.y + anchor_.y * size_.y};
}

Vec2 Component::toCanvas(Vec2 localPoint) const {
  Vec2 p{position_.x + scale_.x * (localPoint.x - anchor_.x * size_.x),
         position_.y + scale_.y * (localPoint.y - anchor_.y * size_.y)};
  return parent_ ? parent_->toCanvas(p) : p;
}

void Component::markNeedsPaint() {
  if (game_) game_->requestFrame();
}

void Component::updateTree(double dt, std::vector<std::shared_ptr<Effect::Completion>>& ended) {
  for (size_t i = 0; i < effects_.size();) {
    Effect& e = *effects_[i];
    if (e.advance(*this, dt)) {
      e.completion_->ownerMounted = mountedToken_;
      // Completions are handed to the caller instead of being run here; being shared, they outlive
      // an effect erased below.
      ended.push_back(e.completion_);
      if (e.removeOnFinish()) {
        effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
        // The next effect has moved into slot i, so the index must not advance.
        continue;
      }
    }
    ++i;
  }
  // Runs after the effects, so the hook sees this frame's values.
  update(dt);
  sortChildren();
  // The copy keeps children alive while siblings remove them; the test below skips those that
  // left, and children added during the walk wait for the next update.
  auto snapshot = children_;
  for (auto& c : snapshot) {
    if (c->parent_ == this && c->game_ && c->loaded_) c->updateTree(dt, ended);
  }
}

void Component::renderTree(cairo_t* cr) {
  sortChildren();
  for (const auto& c : children_) {
    if (!c->loaded_ || !c->isDrawable()) continue;
    cairo_save(cr);
    c->applyTransform(cr);
    // Drawing into a group first blends the component and its children once, as one picture;
    // separate alphas would let overlapping parts show through each other.
    const bool group = c->opacity_ < 1 && c->composesOpacity();
    if (group) cairo_push_group(cr);
    c->render(cr);
    c->renderTree(cr);
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, c->opacity_);
    }
    cairo_restore(cr);
  }
}

std::shared_ptr<Component> Component::hitTest(Vec2 canvasPoint,
                                              bool (*takes)(Component&, const PointerEvent&),
                                              PointerEvent& event) {
  sortChildren();
  auto snapshot = children_;
  // Drawing order reversed, so the topmost child is asked first, and its descendants before
  // itself. A descendant can be hit outside its parent's box, since the box is tested only for the
  // component itself.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    auto& c = *it;
    if (!c->loaded_ || !c->game_ || !c->isDrawable()) continue;
    if (auto hit = c->hitTest(canvasPoint, takes, event)) return hit;
    const auto local = c->toLocal(canvasPoint);
    if (!local || !c->containsLocalPoint(*local)) continue;
    // Set before takes is called, because the hook reads it; a refusal leaves it to be overwritten
    // by the next candidate.
    event.localPosition = *local;
    if (takes(*c, event)) return c;
  }
  return nullptr;
}

}  // namespace vellisar
