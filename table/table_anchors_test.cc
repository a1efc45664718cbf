/*
 * Pins the anchor positions for two tables: a regular one of 1280 x 720 at scale 1.2, checked
 * against worked-out numbers, and a classic one of 800 x 360, checked mainly against the classic
 * layout's own answers.
 */
#include "table/table_anchors.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TableAnchors regular1280() { return TableAnchors(TableLayout(1280, 720, {}, 112, 1.2, false), {}); }

// The fit comes first because its scale goes into the regular layout; both must describe the same
// 800 x 360 view.
TableAnchors classic800() {
  const auto fit = ClassicLandscapeLayout::fit({}, 800, 360);
  return TableAnchors(TableLayout(800, 360, {}, 112, fit.uiScale(), true), fit);
}

// The positions are products of fractions such as 1.2, so they are compared with a tolerance.
void expectPoint(TablePoint got, TablePoint want, const char* name) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << name;
  EXPECT_NEAR(got.y, want.y, 1e-9) << name;
}

TEST(TableAnchorsTest, RegularPlaces) {
  const TableAnchors a = regular1280();
  struct Case {
    const char* name;
    TablePoint got, want;
  };
  // At scale 1.2 a card is 108 x 162. Slots are 113 apart, so three of them span 334 and start at
  // (1280 - 334) / 2 = 473, while two span 221 and start at 529.5.
  const Case cases[] = {
      {"collect to seat 0", a.collectTarget(0), {640, 882}},
      {"collect to seat 1", a.collectTarget(1), {-216, 0}},
      {"collect to seat 2", a.collectTarget(2), {1388, 0}},
      {"trick slot 0", a.trickSlotPosition(0, 2), {473, 221.4}},
      {"widow slot 2", a.widowSlotPosition(2), {473 + 226, 221.4}},
      {"chosen slot 1", a.chosenSlotPosition(1), {529.5 + 113, 221.4}},
      {"middle is the second trick slot", a.tableMiddle(), {586, 221.4}},
      {"gift to seat 0", a.handAnchor(0), {640 - 54, 552}},
      {"gift to seat 1", a.handAnchor(1), {320, 6}},
      {"gift to seat 2", a.handAnchor(2), {960, 6}},
      // A ten-card pile: centred on the column, 3 s apart.
      {"seat 1 pile, first", a.opponentCard(1, 0, 10), {320 - 36, 6}},
      {"seat 2 pile, last", a.opponentCard(2, 9, 10), {960 - 36 + 9 * 3.6, 6}},
  };
  for (const auto& c : cases) expectPoint(c.got, c.want, c.name);
  EXPECT_NEAR(a.handBaseline(), 552, 1e-9);
  EXPECT_NEAR(a.handOffsetLimit(), 720 - 0.3 * 162 - 552, 1e-9);
  EXPECT_DOUBLE_EQ(a.parkedX(), -216);
}

TEST(TableAnchorsTest, ClassicPlaces) {
  const TableAnchors a = classic800();
  // Refers into the anchors object above, which has to stay alive as long as this is used.
  const auto& c = *a.classic();
  const double f = c.factor();
  const double s = a.scale();
  expectPoint(a.trickSlotPosition(0, 1), c.trickSlot(1), "trick slot follows the seat");
  expectPoint(a.trickSlotPosition(2, 1), c.trickSlot(1), "not the position");
  expectPoint(a.tableMiddle(), c.widowSlot(1), "middle is the second widow slot");
  expectPoint(a.handAnchor(0), {400 - 45 * s, c.handTop()}, "gift to seat 0");
  expectPoint(a.handAnchor(2), c.opponentCard(2, 0), "gift to seat 2");
  expectPoint(a.opponentCard(1, 4, 10), {250 * f, 50 * f}, "seat 1 row");
  EXPECT_DOUBLE_EQ(a.handBaseline(), c.handTop());
  // 360 - 0.3 x 300 f - handTop (649 f): the hand may drop until 30 % of a card shows.
  EXPECT_NEAR(a.handOffsetLimit(), 360 - 90 * f - 649 * f, 1e-9);
  // One group of eight cards must give eight x values.
  EXPECT_EQ(a.handFan(std::vector<int>{8}).size(), 8u);
}

}  // namespace
}  // namespace vellisar
