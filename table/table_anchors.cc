/*
 * Answers where cards rest and where they fly to, from the classic layout if there is one and from
 * the regular layout otherwise. Nothing is stored or changed here, so the results follow from the
 * two layouts and the arguments alone.
 */
#include "table/table_anchors.h"

#include <algorithm>

#include "table/hand_fan.h"
#include "table/table_scale.h"

namespace vellisar {

double TableAnchors::handBaseline() const {
  return classic_ ? classic_->handTop() : layout_.handBaseline();
}

double TableAnchors::handOffsetLimit() const {
  // With height 720, scale 1.2 and a baseline of 552 this gives 720 - 48.6 - 552 = 119.4. The
  // lower bound of 0 keeps a hand that already rests deeper from being moved up.
  return std::max(0.0, layout_.height() - 0.3 * 135 * scale() - handBaseline());
}

std::vector<double> TableAnchors::handFan(std::span<const int> groups) const {
  if (classic_) return classicFan(groups, *classic_);
  return regularFan(groups, scale(), layout_.innerWidth(), layout_.centreX());
}

TablePoint TableAnchors::opponentCard(int seat, int i, int n) const {
  if (classic_) return classic_->opponentCard(seat, i);
  const double s = scale();
  const double width = opponentCardWidth(s, false);
  // The pile is centred on its column: half its width goes to the left, then each card adds 3
  // units.
  return {layout_.opponentColumnX(seat) - (width + n * 3 * s) / 2 + i * 3 * s,
          layout_.opponentsTop()};
}

TablePoint TableAnchors::trickSlotPosition(int position, int seat) const {
  if (classic_) return classic_->trickSlot(seat);
  return {layout_.slotX(3, position), layout_.centreRowTop()};
}

TablePoint TableAnchors::widowSlotPosition(int j) const {
  if (classic_) return classic_->widowSlot(j);
  return {layout_.slotX(3, j), layout_.centreRowTop()};
}

TablePoint TableAnchors::chosenSlotPosition(int j) const {
  if (classic_) return classic_->chosenSlot(j);
  return {layout_.slotX(2, j), layout_.centreRowTop()};
}

TablePoint TableAnchors::tableMiddle() const {
  // The seat 0 has no effect, since the regular branch looks only at the position.
  return classic_ ? widowSlotPosition(1) : trickSlotPosition(1, 0);
}

TablePoint TableAnchors::handAnchor(int seat) const {
  const double halfCard = 90 * scale() / 2;
  if (seat == 0) {
    if (classic_) return {classic_->centreColumnX() - halfCard, classic_->handTop()};
    return {layout_.centreX() - halfCard, layout_.handBaseline()};
  }
  if (classic_) return classic_->opponentCard(seat, 0);
  return {layout_.opponentColumnX(seat), layout_.opponentsTop()};
}

TablePoint TableAnchors::collectTarget(int winner) const {
  const double s = scale();
  // At 1280 x 720 and scale 1.2 the targets are (-216, 0), (1388, 0) and (640, 882).
  if (winner == 1) return {-180 * s, 0};
  if (winner == 2) return {layout_.width() + 90 * s, 0};
  return {layout_.width() / 2, layout_.height() + 135 * s};
}

}  // namespace vellisar
