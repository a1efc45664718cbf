#pragma once
#include <cairo.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"
#include "engine2d/effect.h"
#include "engine2d/geometry.h"

namespace vellisar {

class Game;

// A pointer event as a component sees it.
struct PointerEvent {
  int pointerId = 0;
  Vec2 canvasPosition;  // in the game's logical coordinates
  Vec2 localPosition;   // in the receiving component's own box
  Vec2 delta;           // drag updates only: movement since the last event, canvas units
};

// A node of the game's tree. Its position is where its anchor point lies in the parent's
// coordinates; scale (negative mirrors) and the anchor work around that point. Children draw
// over their parent in ascending priority, equal priorities in the order they were added.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  // Adds a child. When this component is mounted the child loads (onLoad awaited) and mounts;
  // until then it is neither updated, drawn nor hit.
  template <typename T>
  T& add(std::shared_ptr<T> child) {
    T& ref = *child;
    addChild(std::move(child));
    return ref;
  }
  // Detaches this component from its parent: its effects stop, its load is abandoned and
  // onRemove runs, for it and its whole subtree.
  void removeFromParent();
  void removeAll();

  Component* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Component>>& children() const;
  Game* game() const { return game_; }
  bool isMounted() const { return game_ != nullptr && loaded_; }
  // Completes when the component has loaded and mounted.
  Future<void> loaded();

  Vec2 position() const { return position_; }
  void setPosition(Vec2 p);
  Vec2 size() const { return size_; }
  void setSize(Vec2 s);
  Vec2 scale() const { return scale_; }
  void setScale(Vec2 s);
  void setScale(double s) { setScale(Vec2{s, s}); }
  Anchor anchor() const { return anchor_; }
  void setAnchor(Anchor a);
  double opacity() const { return opacity_; }
  void setOpacity(double o);
  bool visible() const { return visible_; }
  void setVisible(bool v);
  int priority() const { return priority_; }
  // Re-sorts the parent's children only when the value changes.
  void setPriority(int p);

  // Effects run while the component is mounted.
  template <typename E>
  E& addEffect(std::unique_ptr<E> effect) {
    E& ref = *effect;
    attachEffect(std::move(effect));
    return ref;
  }
  // Stops an effect: it never completes.
  void removeEffect(Effect& effect);
  const std::vector<std::unique_ptr<Effect>>& effects() const { return effects_; }
  bool hasRunningEffects() const;

  // A component with a zero or non-finite scale, a non-finite position, size or anchor, or no
  // opacity is neither drawn nor hit.
  bool isDrawable() const;
  // The transform from this component's box to its parent's coordinates.
  void applyTransform(cairo_t* cr) const;
  // Canvas point to this component's box, or none when a transform on the way is not drawable.
  std::optional<Vec2> toLocal(Vec2 canvasPoint) const;
  Vec2 toCanvas(Vec2 localPoint) const;

  // Asks the game for a new frame (a visible change).
  void markNeedsPaint();

  // Hooks.
  virtual Task<void> onLoad() { co_return; }
  virtual void onMount() {}
  virtual void onRemove() {}
  virtual void update(double /*dt*/) {}
  // Draws the component's own content in its box, before its children.
  virtual void render(cairo_t* /*cr*/) {}
  virtual bool containsLocalPoint(Vec2 p) const {
    return p.x >= 0 && p.y >= 0 && p.x < size_.x && p.y < size_.y;
  }
  // Pointer hooks return true to take the event; the topmost taker under the point gets it.
  virtual bool onTapDown(const PointerEvent&) { return false; }
  virtual void onTapUp(const PointerEvent&) {}
  virtual void onTapCancel(const PointerEvent&) {}
  virtual bool onDragStart(const PointerEvent&) { return false; }
  virtual void onDragUpdate(const PointerEvent&) {}
  virtual void onDragEnd(const PointerEvent&) {}
  virtual void onDragCancel(const PointerEvent&) {}

 protected:
  // Whether opacity applies to this component and its children as one group. Leaves that
  // draw with their own alpha turn it off.
  virtual bool composesOpacity() const { return true; }

 private:
  friend class Game;
  void addChild(std::shared_ptr<Component> child);
  void attachEffect(std::unique_ptr<Effect> effect);
  void mountInto(Game& game);
  void startLoad();
  Task<void> runLoad();
  void unmount();
  void sortChildren() const;
  // Tree walks, each over a snapshot of the children.
  void updateTree(double dt, std::vector<std::shared_ptr<Effect::Completion>>& ended);
  void renderTree(cairo_t* cr);
  // The topmost descendant under the point that takes the event, trying children first.
  std::shared_ptr<Component> hitTest(Vec2 canvasPoint,
                                     bool (*takes)(Component&, const PointerEvent&),
                                     PointerEvent& event);
  bool treeHasRunningEffects() const;

  Component* parent_ = nullptr;
  Game* game_ = nullptr;
  mutable std::vector<std::shared_ptr<Component>> children_;
  mutable bool needsSort_ = false;
  std::vector<std::unique_ptr<Effect>> effects_;
  std::uint64_t order_ = 0;
  std::uint64_t nextChildOrder_ = 0;
  bool loaded_ = false;
  bool loading_ = false;
  std::optional<Completer<void>> loadedCompleter_;
  SpawnHandle loadTask_;
  // Shared with the completions of its effects: false once the component left the game.
  std::shared_ptr<bool> mountedToken_;

  Vec2 position_;
  Vec2 size_;
  Vec2 scale_{1, 1};
  Anchor anchor_;
  double opacity_ = 1;
  bool visible_ = true;
  int priority_ = 0;
};

}  // namespace vellisar
