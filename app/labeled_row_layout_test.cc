/*
 * Checks the row arithmetic with plain numbers, so no widget or display is needed. A table of
 * cases varies the width, alignments and direction for one fixed pair of children. Two further
 * tests cover NaN input, the size limits and the intrinsic widths.
 */
#include "app/labeled_row_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellisar {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using A = LabeledRowAlignment;
using O = LabeledRowOverflowAlignment;
using D = TextDirection;

TEST(LabeledRowLayoutTest, PlacesBothChildrenByWidthAlignmentAndDirection) {
  // A label of 100 x 20 and a control of 50 x 30 need 162 side by side.
  const RowSize label{100, 20}, control{50, 30};
  struct Case {
    const char* name;
    double maxWidth;
    A alignment;
    O overflow;
    D direction;
    bool stacked;
    RowSize size;
    RowOffset label;
    RowOffset control;
  };
  // Stacked cases are 20 + 6 + 30 = 56 high with the control at y 26. Side by side, the row is 30
  // high, so the label's y is 0 for start, 5 for center and 10 for end.
  const Case cases[] = {
      {"exact fit", 162, A::center, O::end, D::ltr, false, {162, 30}, {0, 5}, {112, 0}},
      {"one pixel less", 161, A::center, O::end, D::ltr, true, {161, 56}, {0, 0}, {111, 26}},
      {"wide row keeps the control at the end",
       400,
       A::start,
       O::end,
       D::ltr,
       false,
       {400, 30},
       {0, 0},
       {350, 0}},
      {"unbounded", inf, A::center, O::end, D::ltr, false, {162, 30}, {0, 5}, {112, 0}},
      {"alignment end", 162, A::end, O::end, D::ltr, false, {162, 30}, {0, 10}, {112, 0}},
      {"rtl side by side", 200, A::start, O::end, D::rtl, false, {200, 30}, {100, 0}, {0, 0}},
      {"stacked start", 120, A::center, O::start, D::ltr, true, {120, 56}, {0, 0}, {0, 26}},
      {"stacked center", 120, A::center, O::center, D::ltr, true, {120, 56}, {0, 0}, {35, 26}},
      {"rtl stacked end", 120, A::center, O::end, D::rtl, true, {120, 56}, {20, 0}, {0, 26}},
      {"rtl stacked start", 120, A::center, O::start, D::rtl, true, {120, 56}, {20, 0}, {70, 26}},
      {"rtl stacked center", 120, A::center, O::center, D::rtl, true, {120, 56}, {20, 0}, {35, 26}},
      // An unmeasurable width stacks at the wider child's width.
      {"NaN width", nan, A::center, O::end, D::ltr, true, {100, 56}, {0, 0}, {50, 26}},
  };
  for (const Case& c : cases) {
    // The minimums are 0 and the height is unlimited, so nothing but the fields of the case
    // affects the result.
    const auto g = layoutLabeledRow(label, control, {0, c.maxWidth, 0, inf}, c.alignment,
                                    c.overflow, c.direction);
    EXPECT_EQ(g.stacked, c.stacked) << c.name;
    EXPECT_EQ(g.size, c.size) << c.name << ": " << g.size.width << "x" << g.size.height;
    EXPECT_EQ(g.label, c.label) << c.name << ": " << g.label.x << "," << g.label.y;
    EXPECT_EQ(g.control, c.control) << c.name << ": " << g.control.x << "," << g.control.y;
  }
}

TEST(LabeledRowLayoutTest, UnmeasurableChildStacksAndSizesStayWithinTheConstraints) {
  // The label's NaN width makes the needed width NaN, so the fit test fails and the row stacks.
  // The maximum width of 300 is finite and is kept as the row's width.
  const auto unmeasured =
      layoutLabeledRow({nan, 20}, {50, 30}, {0, 300, 0, inf}, A::center, O::end, D::ltr);
  EXPECT_TRUE(unmeasured.stacked);
  EXPECT_EQ(unmeasured.size.width, 300);

  // Side by side under a minimum height: the row grows, the children keep their places.
  const auto tall =
      layoutLabeledRow({100, 20}, {50, 30}, {0, 300, 48, inf}, A::center, O::end, D::ltr);
  EXPECT_EQ(tall.size, (RowSize{300, 48}));
  // The label is centred in the content height, (30 - 20) / 2 = 5, and not in the 48 of the row,
  // which would give 14.
  EXPECT_EQ(tall.label, (RowOffset{0, 5}));
  // Stacked under a maximum height: clipped to it.
  const auto low =
      layoutLabeledRow({100, 20}, {50, 30}, {0, 120, 0, 40}, A::center, O::end, D::ltr);
  // The stacked content is 56 high, and the reported height stops at 40.
  EXPECT_EQ(low.size, (RowSize{120, 40}));
  // A minimum width wider than an unbounded row's need.
  const auto wide =
      layoutLabeledRow({100, 20}, {50, 30}, {200, inf, 0, inf}, A::center, O::end, D::ltr);
  // The unbounded width first becomes the needed 162, and the minimum then raises it to 200.
  EXPECT_EQ(wide.size.width, 200);
}

TEST(LabeledRowLayoutTest, IntrinsicSizes) {
  // The wider child is the control here and the label in the next check, so returning a fixed side
  // would fail one of them.
  EXPECT_EQ(labeledRowMinIntrinsicWidth(40, 70), 70);
  EXPECT_EQ(labeledRowMinIntrinsicWidth(90, 70), 90);
  // 100 + 50 + 12, the same width at which the layout switches to one line.
  EXPECT_EQ(labeledRowMaxIntrinsicWidth(100, 50), 162);
  // The intrinsic height for a width is the laid-out height for 0 to that width.
  auto heightFor = [](double w) {
    // Uses the constraints that RenderLabeledRow::measure passes, so it stands for the row's
    // height-for-width request.
    return layoutLabeledRow({100, 20}, {50, 30}, {0, w, 0, inf}, A::center, O::end, D::ltr)
        .size.height;
  };
  // One unit of width separates the two arrangements: at 162 the height is the taller child's, and
  // at 161 it is both heights plus the gap.
  EXPECT_EQ(heightFor(162), 30);
  EXPECT_EQ(heightFor(161), 56);
}

}  // namespace
}  // namespace vellisar
