#pragma once
#include <limits>

namespace vellisar {

// Vertical placement of both children when the row is side by side.
enum class LabeledRowAlignment { start, end, center };
// Horizontal placement of the control when the row is stacked.
enum class LabeledRowOverflowAlignment { start, center, end };
enum class TextDirection { ltr, rtl };

inline constexpr double labeledRowSideGap = 12.0;
inline constexpr double labeledRowStackedGap = 6.0;

struct RowSize {
  double width = 0;
  double height = 0;
  bool operator==(const RowSize&) const = default;
};

struct RowOffset {
  double x = 0;
  double y = 0;
  bool operator==(const RowOffset&) const = default;
};

struct RowConstraints {
  double minWidth = 0;
  double maxWidth = std::numeric_limits<double>::infinity();
  double minHeight = 0;
  double maxHeight = std::numeric_limits<double>::infinity();
};

struct LabeledRowGeometry {
  RowSize size;
  RowOffset label;
  RowOffset control;
  bool stacked = false;
};

// A label and a control side by side, 12 apart, when both fit in the maximum width; otherwise
// the control goes 6 below the label. The children's sizes are those they took for a width
// between 0 and that maximum. Measuring and allocating a row both come here.
LabeledRowGeometry layoutLabeledRow(RowSize label, RowSize control, RowConstraints constraints,
                                    LabeledRowAlignment alignment,
                                    LabeledRowOverflowAlignment overflowAlignment,
                                    TextDirection direction);

// The wider of the children's minimum widths.
double labeledRowMinIntrinsicWidth(double labelMin, double controlMin);
// Both natural widths and the gap on one line.
double labeledRowMaxIntrinsicWidth(double labelMax, double controlMax);

}  // namespace vellisar
