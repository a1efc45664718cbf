/*
 * Checks both table layouts against coordinates worked out by hand, mostly through tables of
 * cases. The regular cases pass the scale explicitly, so they do not depend on the global scale
 * and layout flag that one test sets. The classic cases go through fit, checking first the factor
 * and offsets and then the anchors derived from them. The other tests pin the layout choice, the
 * seat errors and the comparison of insets.
 */
#include "table/table_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "table/table_scale.h"

namespace vellisar {
namespace {

constexpr TableInsets kNoInsets{};

TableLayout regularAt(double w, double h, TableInsets insets = kNoInsets) {
  return TableLayout(w, h, insets, 112, regularUiScale(w, h), false);
}

TEST(TableLayoutTest, RegularAnchors) {
  struct Case {
    const char* name;
    double width, height;
    TableInsets insets;
    double scale, opponentsTop, centreTop, handBaseline, centreRowTop;
  };
  // In the first row s = 1.2 and an opponent card is 46.8 high: the centre top is 6 + 46.8 + 6 =
  // 58.8, the hand sits at 720 - 162 - 6 = 552, and the centre row at (52.8 + 552) / 2 - 81 =
  // 221.4.
  const Case cases[] = {
      {"1280 x 720", 1280, 720, kNoInsets, 1.2, 6, 58.8, 552, 221.4},
      // The middle of the free band would leave too little room above the hand: clamped.
      {"740 x 420", 740, 420, kNoInsets, 1.0, 5, 49, 280, 83},
      {"smaller keeps scale 1", 600, 400, kNoInsets, 1.0, 5, 49, 260, 63},
      {"insets", 1280, 720, {100, 20, 50, 30}, 1.2, 26, 78.8, 522, 216.4},
      // The hand cannot sit on the bottom edge: it stays below the centre row, at most until a
      // third of a card is hidden.
      {"low", 1000, 300, kNoInsets, 1.0, 5, 49, 210, 49},
  };
  for (const auto& c : cases) {
    const TableLayout t = regularAt(c.width, c.height, c.insets);
    EXPECT_DOUBLE_EQ(t.scale(), c.scale) << c.name;
    EXPECT_NEAR(t.opponentsTop(), c.opponentsTop, 1e-9) << c.name;
    EXPECT_NEAR(t.centreTop(), c.centreTop, 1e-9) << c.name;
    EXPECT_NEAR(t.handBaseline(), c.handBaseline, 1e-9) << c.name;
    EXPECT_NEAR(t.centreRowTop(), c.centreRowTop, 1e-9) << c.name;
  }
}

TEST(TableLayoutTest, NarrowWindowDropsTheOpponentsRowBy60) {
  // At 600 seat 1's ten-card pile starts at 150 - 30 = 120, right of the reserve of 112; at 560
  // it would start at 110, inside it.
  const TableLayout wide = regularAt(600, 720);
  const TableLayout narrow = regularAt(560, 720);
  EXPECT_TRUE(wide.opponentsClearReserve());
  EXPECT_FALSE(narrow.opponentsClearReserve());
  EXPECT_DOUBLE_EQ(narrow.opponentsTop() - wide.opponentsTop(), 60);
  EXPECT_DOUBLE_EQ(narrow.centreTop() - wide.centreTop(), 60);
  // Both hands rest on the bottom edge, at 720 - 140 = 580. Even the lowered centre row needs only
  // 306, so the shift of 60 does not reach them.
  EXPECT_DOUBLE_EQ(narrow.handBaseline(), wide.handBaseline());
  // The reserve counts from the left inset.
  EXPECT_FALSE(TableLayout(600, 720, {40, 0, 0, 0}, 112, 1, false).opponentsClearReserve());
}

TEST(TableLayoutTest, SlotRowsSpreadThenOverlap) {
  struct Case {
    const char* name;
    double width;
    int slots;
    double step;
    double firstX;
  };
  // At scale 1.2 a card is 108 wide and the step 113, so three slots span 108 + 226 = 334, half of
  // which is 167. At width 250 the inner width is 230 and the step shrinks to (230 - 90) / 2 = 70.
  // At width 50 it would be -30, so the slots all land on one spot instead.
  const Case cases[] = {
      {"trick row at 1280", 1280, 3, 113, 640 - 167},
      {"gift row at 1280", 1280, 2, 113, 640 - 110.5},
      {"one slot is centred", 1280, 1, 0, 640 - 54},
      {"exactly fits", 300, 3, 95, 150 - 140},  // inner width 280 at scale 1
      {"squeezed", 250, 3, 70, 125 - 115},
      {"never below 0", 50, 3, 0, 25 - 45},
  };
  for (const auto& c : cases) {
    const TableLayout t =
        TableLayout(c.width, 720, kNoInsets, 112, c.width == 1280 ? 1.2 : 1, false);
    EXPECT_NEAR(t.slotStep(c.slots), c.step, 1e-9) << c.name;
    EXPECT_NEAR(t.slotX(c.slots, 0), c.firstX, 1e-9) << c.name;
    EXPECT_NEAR(t.slotX(c.slots, 1) - t.slotX(c.slots, 0), c.step, 1e-9) << c.name;
  }
  // The two margins of 10 alone exceed the width; without the lower bound this would be -15.
  EXPECT_DOUBLE_EQ(TableLayout(5, 720, kNoInsets, 112, 1, false).innerWidth(), 0);
}

TEST(TableLayoutTest, OpponentColumnsAndTheirErrors) {
  const TableLayout t = regularAt(1280, 720, {100, 0, 180, 0});
  EXPECT_DOUBLE_EQ(t.opponentColumnX(1), 100 + 250);
  EXPECT_DOUBLE_EQ(t.opponentColumnX(2), 100 + 750);
  for (int seat : {0, 3, -1}) {
    try {
      t.opponentColumnX(seat);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining seats are
      // still tried.
      ADD_FAILURE() << seat;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.name(), "seat");
      EXPECT_STREQ(e.what(), "seat: not an opponent seat");
    }
  }
  const auto classic = ClassicLandscapeLayout::fit(kNoInsets, 800, 360);
  EXPECT_THROW(classic.opponentCard(0, 0), ArgumentError);
}

TEST(TableLayoutTest, LayoutTakesTheScaleInForce) {
  // Both values are set before the layout is built, because the four-argument constructor reads
  // them once.
  setUiScale(1.1);
  setClassicLandscapeActive(true);
  const TableLayout t(1280, 720, kNoInsets, 112);
  EXPECT_DOUBLE_EQ(t.scale(), 1.1);
  // The classic compact card is 63 s high.
  EXPECT_NEAR(t.centreTop(), 5 * 1.1 + 63 * 1.1 + 5 * 1.1, 1e-9);
  setUiScale(1.0);
  EXPECT_DOUBLE_EQ(t.scale(), 1.1);  // a value: later changes do not reach it
}

TEST(TableLayoutTest, ClassicOnlyForLowLandscapeWithTheSetting) {
  struct Case {
    bool setting;
    double width, height;
    bool classic;
  };
  // 599 x 599 is low enough but not landscape, and 800 x 600 is landscape but not low enough: both
  // limits are strict.
  const Case cases[] = {
      {true, 800, 360, true},  {true, 500, 400, true},  {false, 800, 360, false},
      {true, 600, 600, false}, {true, 599, 599, false}, {true, 800, 600, false},
      {true, 1000, 599, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usesClassicLayout(c.setting, c.width, c.height), c.classic)
        << c.setting << " " << c.width << " x " << c.height;
  }
}

TEST(TableLayoutTest, ClassicFitCoversTheFreeArea) {
  struct Case {
    const char* name;
    TableInsets insets;
    double width, height;
    double f, xo, yo;
  };
  // In the narrow case 700 / (500 / 1080) = 1512 grid columns are visible, so (1920 - 1512) / 2 =
  // 204 are cut on each side. In the last case both sides count as 1, so 1080 columns are visible
  // and 420 are cut.
  const Case cases[] = {
      {"wide: fills the width", kNoInsets, 800, 360, 800.0 / 1920, 0, 108},
      {"16:9 exactly", kNoInsets, 1920, 1080, 1, 0, 0},
      {"narrow: fills the height", kNoInsets, 700, 500, 500.0 / 1080, 204, 0},
      // The bottom inset is not subtracted.
      {"insets", {40, 20, 40, 100}, 880, 380, 800.0 / 1920, 0, 108},
      {"nothing free counts as one pixel", {500, 400, 500, 0}, 800, 360, 1.0 / 1080, 420, 0},
  };
  for (const auto& c : cases) {
    const auto fit = ClassicLandscapeLayout::fit(c.insets, c.width, c.height);
    EXPECT_NEAR(fit.factor(), c.f, 1e-12) << c.name;
    EXPECT_NEAR(fit.xOffset(), c.xo, 1e-9) << c.name;
    EXPECT_NEAR(fit.yOffset(), c.yo, 1e-9) << c.name;
  }
  EXPECT_NEAR(ClassicLandscapeLayout::fit(kNoInsets, 800, 360).uiScale(), 0.9259259259, 1e-9);
}

TEST(TableLayoutTest, ClassicAnchorsAt800x360) {
  const auto c = ClassicLandscapeLayout::fit(kNoInsets, 800, 360);
  const double f = 800.0 / 1920;
  struct Case {
    const char* name;
    TablePoint got, want;
  };
  // yo is 108 and comes off twice, once in the anchor and once in screenY, which gives the 216;
  // opponentCard adds it first, so there it cancels. xo is 0 here. The hand top and the centre
  // column have only one coordinate, so the other is 0 on both sides.
  const Case cases[] = {
      {"hand top", {0, c.handTop()}, {0, (1080 - 108 - 300 + 85 - 108) * f}},
      {"trick seat 1", c.trickSlot(1), {626 * f, (320 - 108 - 108) * f}},
      {"trick seat 2", c.trickSlot(2), {1098 * f, (320 - 216) * f}},
      {"trick seat 0", c.trickSlot(0), {862 * f, (400 - 216) * f}},
      {"widow 2", c.widowSlot(2), {(636 + 432) * f, (390 - 216) * f}},
      {"chosen 1", c.chosenSlot(1), {(754 + 216) * f, (390 - 216) * f}},
      {"seat 1 card 3", c.opponentCard(1, 3), {200 * f, 50 * f}},
      {"seat 2 card 1", c.opponentCard(2, 1), {(1920 - 91 - 100) * f, 50 * f}},
      {"centre column", {c.centreColumnX(), 0}, {400, 0}},
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(k.got.x, k.want.x, 1e-9) << k.name;
    EXPECT_NEAR(k.got.y, k.want.y, 1e-9) << k.name;
  }
  // With a side cut off, the grid's xo shifts the slots; the trick slot by only half of it.
  const auto narrow = ClassicLandscapeLayout::fit({10, 30, 0, 0}, 710, 530);
  // The insets leave 700 x 500 free, so the height sets the factor and xo is 204.
  const double g = 500.0 / 1080;
  EXPECT_NEAR(narrow.trickSlot(1).x, 10 + (626 - 102 - 204) * g, 1e-9);
  EXPECT_NEAR(narrow.widowSlot(0).x, 10 + (636 - 204) * g, 1e-9);
  EXPECT_NEAR(narrow.opponentCard(1, 0).x, 10 + 50 * g, 1e-9);
  EXPECT_NEAR(narrow.opponentCard(1, 0).y, 30 + 50 * g, 1e-9);
}

TEST(TableLayoutTest, InsetsWithNaNNeverEqual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TableInsets{1, 2, 3, 4}), (TableInsets{1, 2, 3, 4}));
  EXPECT_NE((TableInsets{1, 2, 3, 4}), (TableInsets{1, 2, 3, 5}));
  EXPECT_NE((TableInsets{nan, 0, 0, 0}), (TableInsets{nan, 0, 0, 0}));
}

}  // namespace
}  // namespace vellisar
