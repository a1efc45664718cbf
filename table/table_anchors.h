#pragma once
#include <optional>
#include <span>
#include <vector>

#include "table/table_layout.h"

namespace vellisar {

// The resting places of the table under the layout in force: the regular layout, or the classic
// one when present. Plain arithmetic over the two layouts; the view and the tests share it.
class TableAnchors {
 public:
  TableAnchors(TableLayout layout, std::optional<ClassicLandscapeLayout> classic)
      : layout_(layout), classic_(classic) {}

  const TableLayout& layout() const { return layout_; }
  const std::optional<ClassicLandscapeLayout>& classic() const { return classic_; }
  double scale() const { return layout_.scale(); }

  // The top of the human's cards at rest, without the hand offset.
  double handBaseline() const;
  // How far the hand may move down: until 30 % of a card stays above the bottom edge.
  double handOffsetLimit() const;
  // The x of each hand card, for suit groups of these sizes.
  std::vector<double> handFan(std::span<const int> groups) const;
  // Card i of n in an opponent's pile (regular) or row (classic).
  TablePoint opponentCard(int seat, int i, int n) const;

  TablePoint trickSlotPosition(int position, int seat) const;
  TablePoint widowSlotPosition(int j) const;
  TablePoint chosenSlotPosition(int j) const;
  // Where a given card flies first when it does not come from a chosen slot.
  TablePoint tableMiddle() const;
  // Where a given card flies into the receiver's hand.
  TablePoint handAnchor(int seat) const;
  // Off the table, toward the trick's winner.
  TablePoint collectTarget(int winner) const;
  // Where collected cards are parked: two card widths left of the view.
  double parkedX() const { return -180 * scale(); }

 private:
  TableLayout layout_;
  std::optional<ClassicLandscapeLayout> classic_;
};

}  // namespace vellisar
