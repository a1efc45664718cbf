/*
 * Computes a row's size and its children's positions from plain numbers, without touching widgets.
 * It first decides whether both children fit on one line, then settles the width to place them in,
 * and then computes the positions for that arrangement. The constraints clamp the reported size
 * only; the offsets come from the unclamped width and height.
 */
#include "app/labeled_row_layout.h"

#include <algorithm>
#include <cmath>

namespace vellisar {

namespace {

// The lower bound wins if the bounds cross. A NaN upper bound leaves the value uncapped, because
// the comparison inside std::min is false.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

LabeledRowGeometry layoutLabeledRow(RowSize label, RowSize control, RowConstraints constraints,
                                    LabeledRowAlignment alignment,
                                    LabeledRowOverflowAlignment overflowAlignment,
                                    TextDirection direction) {
  double width = constraints.maxWidth;
  const double need = label.width + labeledRowSideGap + control.width;
  // A comparison with NaN is false, so a row that cannot be measured stacks.
  const bool sideBySide = need <= width;
  // An infinite or NaN width has no far edge to align to, so the content's own width replaces it:
  // 162 for children of 100 and 50 on one line, 100 when stacked.
  if (std::isinf(width) || std::isnan(width))
    width = sideBySide ? need : std::max(label.width, control.width);
  const bool rtl = direction == TextDirection::rtl;

  LabeledRowGeometry g;
  g.stacked = !sideBySide;
  if (sideBySide) {
    const double height = std::max(label.height, control.height);
    g.size = {clampTo(width, constraints.minWidth, constraints.maxWidth),
              clampTo(height, constraints.minHeight, constraints.maxHeight)};
    // Works from the content height, not the clamped one. Centred children 20 and 30 high get
    // offsets 5 and 0.
    auto yFor = [&](double childHeight) {
      switch (alignment) {
        case LabeledRowAlignment::start:
          return 0.0;
        case LabeledRowAlignment::end:
          return height - childHeight;
        case LabeledRowAlignment::center:
          break;
      }
      return (height - childHeight) / 2;
    };
    // The children sit at opposite edges and spare width falls between them: at width 400, a
    // control 50 wide starts at 350. Right to left swaps the edges.
    g.label = {rtl ? width - label.width : 0.0, yFor(label.height)};
    g.control = {rtl ? 0.0 : width - control.width, yFor(control.height)};
    return g;
  }

  g.size = {clampTo(width, constraints.minWidth, constraints.maxWidth),
            clampTo(label.height + labeledRowStackedGap + control.height, constraints.minHeight,
                    constraints.maxHeight)};
  g.label = {rtl ? width - label.width : 0.0, 0.0};
  double x = 0;
  // Start and end follow the reading direction, while center ignores it. A control 50 wide in a
  // width of 120 starts at 70 for a right-to-left start and at 35 for center.
  switch (overflowAlignment) {
    case LabeledRowOverflowAlignment::start:
      x = rtl ? width - control.width : 0.0;
      break;
    case LabeledRowOverflowAlignment::center:
      x = (width - control.width) / 2;
      break;
    case LabeledRowOverflowAlignment::end:
      x = rtl ? 0.0 : width - control.width;
      break;
  }
  g.control = {x, label.height + labeledRowStackedGap};
  return g;
}

double labeledRowMinIntrinsicWidth(double labelMin, double controlMin) {
  return std::max(labelMin, controlMin);
}

double labeledRowMaxIntrinsicWidth(double labelMax, double controlMax) {
  return labelMax + controlMax + labeledRowSideGap;
}

}  // namespace vellisar
