/*
 * Finds where a prompt panel goes among obstacles and how far it must shrink, and reports how deep
 * it reaches into the hand. PanelPlacementBox tries obstacle sets from the fullest down; for each,
 * placeAtBestWidth picks a width, bestPosition a place across and fitVertically the height and
 * scale. These steps read the size and obstacles that performLayout stores first.
 * AnchoredPanelDelegate needs no search, only an anchor and a limit. Both share the reporting of
 * the extent.
 */
#include "table/panel_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vellisar {
namespace {

// Room kept between a panel and an obstacle beside, above or below it.
constexpr double kGap = 6;

double rightOf(const Rect& r) { return r.x + r.width; }
double bottomOf(const Rect& r) { return r.y + r.height; }
// Decides an obstacle's role: with its centre in the upper half, or exactly on the middle, it
// lowers the ceiling; otherwise it raises the floor.
bool isUpper(const Rect& r, double height) { return r.y + r.height / 2 <= height / 2; }

// Reports an extent that moved by half a pixel or more, after the frame.
void report(double extent, double& last, const std::function<void(double)>& callback,
            const AfterFrame& afterFrame) {
  // Compared with the last extent reported, not the last one seen, so small steps add up: after
  // 10.0, 10.4 is dropped and 10.5 goes out. The initial -1 lets a first extent of 0 through.
  if (!(std::abs(extent - last) >= 0.5)) return;
  last = extent;
  if (!callback) return;
  // Holds copies, so the action still works if the configuration is replaced before the frame is
  // drawn.
  auto run = [callback, extent] { callback(extent); };
  if (afterFrame) {
    afterFrame(std::move(run));
  } else {
    run();
  }
}

}  // namespace

bool PanelPlacement::sameLayout(const PanelPlacement& o) const {
  return handTop == o.handTop && bottomLimit == o.bottomLimit && topLimit == o.topLimit &&
         bottomReserve == o.bottomReserve && leftInset == o.leftInset &&
         rightInset == o.rightInset && margin == o.margin && baseObstacles == o.baseObstacles &&
         obstacleGroups == o.obstacleGroups;
}

PanelPlacementBox::PanelPlacementBox(PanelPlacement config, AfterFrame afterFrame)
    : config_(std::move(config)), afterFrame_(std::move(afterFrame)) {}

bool PanelPlacementBox::setConfig(PanelPlacement config) {
  // Compared before the move empties the argument. The new configuration is stored even when the
  // answer is false, so a new callback takes effect.
  const bool relayout = !config_.sameLayout(config);
  config_ = std::move(config);
  return relayout;
}

double PanelPlacementBox::availableWidth() const {
  return std::max(size_.x - config_.leftInset - config_.rightInset, 0.0);
}

// Here x and w are the child's, border included, while ph is the height of the panel proper. With
// top limit 8, hand at 500 and bottom limit 700, a height of 200 is centred at 154, 600 starts at
// 8 and hangs into the hand, and 800 shrinks to 692 / 800 = 0.865.
PanelSpot PanelPlacementBox::fitVertically(double x, double w, double ph) const {
  const double m = config_.margin;
  const double t0 = config_.topLimit;
  const double height = size_.y;
  double floor = std::numeric_limits<double>::infinity();
  double ceiling = t0;
  for (const Rect& o : obstacles_) {
    // Only the panel proper counts: an obstacle that merely touches it or lies under its empty
    // border is not in the way.
    if (!(rightOf(o) > x + m && o.x < x + w - m)) continue;
    if (isUpper(o, height)) {
      ceiling = std::max(ceiling, bottomOf(o) + kGap);
    } else {
      floor = std::min(floor, o.y - kGap);
    }
  }
  double hard = config_.bottomLimit ? *config_.bottomLimit
                : config_.handTop   ? *config_.handTop
                                    : height - config_.bottomReserve;
  hard = std::min(hard, floor);
  const double soft = std::min(config_.handTop ? *config_.handTop : hard, floor);

  PanelSpot spot;
  spot.x = x;
  if (ph <= soft - ceiling) {
    spot.y = ceiling + (soft - ceiling - ph) / 2;
    return spot;
  }
  if (ph <= hard - ceiling) {
    spot.y = ceiling;
    return spot;
  }
  const double t = (hard - ceiling) / ph;
  if (t >= 0.8) {
    spot.y = ceiling;
    spot.scale = t;
    return spot;
  }
  // Below a scale of 0.8 the upper obstacles are given up and the panel stands on the hard bottom.
  // Lower obstacles still hold, being part of `hard`.
  spot.scale = std::min((hard - t0) / ph, 1.0);
  spot.y = std::max(t0, hard - ph * spot.scale);
  spot.covers = ceiling > t0;
  return spot;
}

// The widest child, centred, that passes between the upper obstacles. One across the centre line
// is left out, as no narrowing avoids it. For a width of 1280 with obstacles ending at 380 and
// starting at 900, half the room is 260, and with margin 16 the result is 2 * (260 - 6 + 16) =
// 540.
double PanelPlacementBox::narrowWidth() const {
  const double a = availableWidth();
  const double c = config_.leftInset + a / 2;
  double e = a / 2;
  for (const Rect& o : obstacles_) {
    if (!isUpper(o, size_.y)) continue;
    if (rightOf(o) < c) {
      e = std::min(e, c - rightOf(o));
    } else if (o.x > c) {
      e = std::min(e, o.x - c);
    }
  }
  return 2 * (e - kGap + config_.margin);
}

PanelSpot PanelPlacementBox::bestPosition(double limit, const Measure& measure) const {
  const double m = config_.margin;
  const Vec2 child = measure(limit);
  const double w = child.x;
  const double h = child.y;
  const double left = config_.leftInset;
  const double x0 = left + (availableWidth() - w) / 2;
  std::vector<double> candidates{x0};
  for (const Rect& o : obstacles_) {
    if (isUpper(o, size_.y)) continue;
    if (!(rightOf(o) > x0 + m && o.x < x0 + w - m)) continue;
    // The border may overlap the gap and the obstacle, hence the margin: the panel proper ends
    // kGap before the obstacle.
    candidates.push_back(o.x - kGap - w + m);
    candidates.push_back(rightOf(o) + kGap - m);
  }
  // Not below `left`, even for a child wider than the room: std::clamp needs ordered bounds.
  const double highest = std::max(left, size_.x - config_.rightInset - w);
  std::optional<PanelSpot> kept;
  for (double candidate : candidates) {
    const PanelSpot spot = fitVertically(std::clamp(candidate, left, highest), w, h - 2 * m);
    // A gain of 0.1 or less keeps the earlier place, so the centred one wins ties.
    const bool better = kept && ((!spot.covers && kept->covers) ||
                                 (spot.covers == kept->covers && spot.scale - kept->scale > 0.1));
    if (!kept || better) kept = spot;
  }
  kept->childSize = child;
  return *kept;
}

PanelSpot PanelPlacementBox::placeAtBestWidth(const Measure& measure) const {
  const double full = availableWidth();
  const PanelSpot r = bestPosition(full, measure);
  const double w = r.childSize.x;
  const double narrow = narrowWidth();
  if (!r.covers || w <= narrow) return r;
  // Narrowing must leave 300 inside the margins and nine tenths of the width. With margin 16 a
  // child of 592 needs 532.8, so 540 is tried and 300 is not.
  if (narrow < std::max(2 * config_.margin + 300, 0.9 * w)) return r;
  const PanelSpot slim = bestPosition(narrow, measure);
  // The child is laid out at full width once more: its last layout is the one shown.
  if (slim.covers) return bestPosition(full, measure);
  return slim;
}

void PanelPlacementBox::performLayout(Vec2 size, const Measure* measure) {
  size_ = size;
  if (!measure) return;
  const size_t groups = config_.obstacleGroups.size();
  PanelSpot spot;
  lastTries_ = 0;
  // k is the number of groups kept, from all of them down to 0. The try with the base obstacles
  // alone stands even if it covers one.
  for (size_t k = groups + 1; k-- > 0;) {
    ++lastTries_;
    obstacles_ = config_.baseObstacles;
    for (size_t g = 0; g < k; ++g) {
      const auto& group = config_.obstacleGroups[g];
      obstacles_.insert(obstacles_.end(), group.begin(), group.end());
    }
    spot = placeAtBestWidth(*measure);
    if (!spot.covers) break;
  }
  const double m = config_.margin;
  scale_ = spot.scale;
  childSize_ = spot.childSize;
  // Keeps the centre line and puts the panel proper, not its border, at spot.y: a child 432 wide
  // at x 284, scaled by 0.865, moves right by 29.16.
  childOffset_ = {spot.x + childSize_.x * (1 - scale_) / 2, spot.y - scale_ * m};
  const double extent =
      config_.handTop ? std::max(0.0, spot.y + (childSize_.y - 2 * m) * scale_ - *config_.handTop)
                      : 0.0;
  reportExtent(extent);
}

void PanelPlacementBox::reportExtent(double extent) {
  report(extent, lastExtent_, config_.onPanelExtent, afterFrame_);
}

AnchoredPanelDelegate::AnchoredPanelDelegate(double anchorY, std::optional<double> handTop,
                                             std::optional<double> bottomLimit,
                                             std::function<void(double)> onPanelExtent,
                                             AfterFrame afterFrame)
    : anchorY_(anchorY),
      handTop_(handTop),
      bottomLimit_(bottomLimit),
      onPanelExtent_(std::move(onPanelExtent)),
      afterFrame_(std::move(afterFrame)) {}

Vec2 AnchoredPanelDelegate::place(Vec2 overlaySize, Vec2 panelSize) {
  double top = anchorY_;
  // The top edge wins over the limit, so a panel too tall for the room starts at 0. With anchor
  // 500, limit 600 and height 200 the top is 398.
  if (bottomLimit_) top = std::max(std::min(anchorY_, *bottomLimit_ - panelSize.y - 2), 0.0);
  const double left = (overlaySize.x - panelSize.x) / 2;
  const double extent = handTop_ ? std::max(0.0, top + panelSize.y + 2 - *handTop_) : 0.0;
  report(extent, lastExtent_, onPanelExtent_, afterFrame_);
  return {left, top};
}

// Asked of the new delegate with the old one as argument; a changed callback alone needs no
// layout.
bool AnchoredPanelDelegate::needsRelayout(const AnchoredPanelDelegate& previous) const {
  return anchorY_ != previous.anchorY_ || handTop_ != previous.handTop_ ||
         bottomLimit_ != previous.bottomLimit_;
}

}  // namespace vellisar
