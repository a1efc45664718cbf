#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "engine2d/geometry.h"

namespace vellisar {

// Below this overlay height the panels use their short frame and the smaller margin.
inline constexpr double kShortScreenHeight = 450;
inline bool isShortScreen(double overlayHeight) { return overlayHeight < kShortScreenHeight; }

// Runs an action after the frame that is being laid out has been drawn.
using AfterFrame = std::function<void(std::function<void()>)>;

// The configuration of one free placement. Lengths are logical pixels of the overlay.
struct PanelPlacement {
  std::optional<double> handTop{};
  std::optional<double> bottomLimit{};
  double topLimit = 8;
  double bottomReserve = 8;
  double leftInset = 0;
  double rightInset = 0;
  // Never covered; then groups of falling importance, dropped from the last when no place is
  // free of them.
  std::vector<Rect> baseObstacles{};
  std::vector<std::vector<Rect>> obstacleGroups{};
  double margin = 16;
  // How far the panel reaches into the hand; called after the frame.
  std::function<void(double)> onPanelExtent{};

  // Everything but the callback: what a layout depends on.
  bool sameLayout(const PanelPlacement& other) const;
};

// Where the panel proper goes for one try: its child's left x, the panel's top y and scale,
// and whether an obstacle that was in its way had to be ignored.
struct PanelSpot {
  double x = 0;
  double y = 0;
  double scale = 1;
  bool covers = false;
  // The child's size at the width this spot was found for.
  Vec2 childSize;
};

// Places one child (the panel inside an empty border of `margin`) in the whole overlay so that
// it leaves the obstacles visible, between the top limit and the hand or the hard bottom,
// shrinking it when there is no room. Lives across rebuilds of the same prompt's layer and
// takes each new configuration; a layout only measures the child through `measure`: its size
// when laid out with a width from 0 to the limit and an unbounded height.
class PanelPlacementBox {
 public:
  using Measure = std::function<Vec2(double widthLimit)>;

  PanelPlacementBox(PanelPlacement config, AfterFrame afterFrame);

  const PanelPlacement& config() const { return config_; }
  // Takes a new configuration; true when it asks for a new layout (a new callback alone does
  // not).
  bool setConfig(PanelPlacement config);

  // Lays the child out in an overlay of `size`; without a child only the size is taken.
  void performLayout(Vec2 size, const Measure* measure);
  void performLayout(Vec2 size, const Measure& measure) { performLayout(size, &measure); }

  Vec2 size() const { return size_; }
  Vec2 childOffset() const { return childOffset_; }
  double scale() const { return scale_; }
  Vec2 childSize() const { return childSize_; }
  double lastExtent() const { return lastExtent_; }
  const std::vector<Rect>& obstacles() const { return obstacles_; }
  // How many obstacle sets the last layout tried (groups dropped plus one).
  int lastTries() const { return lastTries_; }

  // The steps of a layout, over the size and obstacles in force.
  double availableWidth() const;
  PanelSpot fitVertically(double x, double w, double ph) const;
  double narrowWidth() const;
  PanelSpot bestPosition(double limit, const Measure& measure) const;
  PanelSpot placeAtBestWidth(const Measure& measure) const;
  void setObstaclesForTest(Vec2 size, std::vector<Rect> obstacles) {
    size_ = size;
    obstacles_ = std::move(obstacles);
  }

 private:
  void reportExtent(double extent);

  PanelPlacement config_;
  AfterFrame afterFrame_;
  Vec2 size_;
  Vec2 childOffset_;
  Vec2 childSize_;
  double scale_ = 1.0;
  double lastExtent_ = -1.0;
  int lastTries_ = 0;
  std::vector<Rect> obstacles_;
};

// Places an anchored panel: centred across, its top at the anchor but its bottom kept 2 above
// the bottom limit, never above the overlay's top. New at every rebuild of the layer.
class AnchoredPanelDelegate {
 public:
  AnchoredPanelDelegate(double anchorY, std::optional<double> handTop,
                        std::optional<double> bottomLimit,
                        std::function<void(double)> onPanelExtent, AfterFrame afterFrame);

  // The panel's top-left corner in the overlay; reports the panel's reach into the hand.
  Vec2 place(Vec2 overlaySize, Vec2 panelSize);
  // Whether the panel needs a new layout against the delegate this one replaces.
  bool needsRelayout(const AnchoredPanelDelegate& previous) const;
  double lastExtent() const { return lastExtent_; }

 private:
  double anchorY_;
  std::optional<double> handTop_;
  std::optional<double> bottomLimit_;
  std::function<void(double)> onPanelExtent_;
  AfterFrame afterFrame_;
  double lastExtent_ = -1.0;
};

}  // namespace vellisar
