#include "table/hand_fan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::cards;

std::vector<double> steps(const std::vector<double>& xs) {
  std::vector<double> d;
  for (size_t i = 1; i < xs.size(); ++i) d.push_back(xs[i] - xs[i - 1]);
  return d;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << name << " #" << i;
}

TEST(HandFanTest, HandOrder) {
  struct Case {
    const char* name;
    HandComparator order;
    const char* sorted;
  };
  const Case cases[] = {
      {"ascending", {HandOrder::ascending, false}, "9S JS 10S AS QC 9D KD AH"},
      {"descending keeps the suits", {HandOrder::descending, false}, "AS 10S JS 9S QC KD 9D AH"},
      {"alternate colours", {HandOrder::ascending, true}, "9S JS 10S AS 9D KD QC AH"},
  };
  for (const auto& c : cases) {
    auto hand = cards("AH KD QC 10S 9D JS AS 9S");
    std::sort(hand.begin(), hand.end(), c.order);
    EXPECT_EQ(hand, cards(c.sorted)) << c.name;
  }
  auto suit = cards("9H AH KH JH 10H QH");
  std::sort(suit.begin(), suit.end(), HandComparator{HandOrder::descending, false});
  EXPECT_EQ(suit, cards("AH 10H KH QH JH 9H"));
}

TEST(HandFanTest, SuitGroups) {
  EXPECT_EQ(suitGroups(cards("9S JS QC 9D KD AD AH")), (std::vector<int>{2, 1, 3, 1}));
  EXPECT_EQ(suitGroups(cards("9S JS QS")), (std::vector<int>{3}));
  EXPECT_TRUE(suitGroups({}).empty());
}

TEST(HandFanTest, RegularFan) {
  struct Case {
    const char* name;
    std::vector<int> groups;
    double scale, innerWidth, centreX;
    std::vector<double> xs;
  };
  const Case cases[] = {
      {"one suit fits", {7}, 1, 1000, 500, {239, 311, 383, 455, 527, 599, 671}},
      {"suits 30 apart",
       {2, 2, 3},
       1.2,
       1260,
       640,
       {296.8, 383.2, 499.6, 586.0, 702.4, 788.8, 875.2}},
      // 30 + 72 x 5 + 90 = 480 > 465: the 15 left over is the gap, the step stays.
      {"gaps squeezed first", {3, 3}, 1, 465, 300, {67.5, 139.5, 211.5, 298.5, 370.5, 442.5}},
      // No suit gap to narrow: the step shrinks to (400 - 90) / 5.
      {"one suit shrinks the step", {6}, 1, 400, 300, {100, 162, 224, 286, 348, 410}},
      // Even without gaps the cards do not fit: no gap and a smaller step.
      {"gaps gone, then step", {3, 3}, 1, 400, 300, {100, 162, 224, 286, 348, 410}},
      {"step never below 0", {2, 2}, 1, 50, 100, {55, 55, 55, 55}},
      {"one card centred", {1}, 1.2, 1260, 640, {586}},
      {"one card in no room", {1}, 1, 10, 640, {595}},
      {"no cards", {}, 1, 1000, 500, {}},
  };
  for (const auto& c : cases)
    expectNear(regularFan(c.groups, c.scale, c.innerWidth, c.centreX), c.xs, c.name);
}

TEST(HandFanTest, ClassicFan) {
  // A 1920 x 1080 view maps grid units one to one.
  const auto grid = ClassicLandscapeLayout::fit({}, 1920, 1080);
  const auto eight = classicFan(std::vector<int>{8}, grid);
  EXPECT_DOUBLE_EQ(eight.front(), 960 - 4 * 156 - 10);
  EXPECT_EQ(steps(eight), std::vector<double>(7, 156));
  const auto nine = classicFan(std::vector<int>{9}, grid);
  EXPECT_DOUBLE_EQ(nine.front(), 960 - 9 * 68 - 10);
  EXPECT_EQ(steps(nine), std::vector<double>(8, 136));
  // Each suit boundary adds 70; the start moves left by 43 per boundary.
  const auto suits = classicFan(std::vector<int>{2, 3, 3}, grid);
  EXPECT_DOUBLE_EQ(suits.front(), 960 - 86 - 624 - 10);
  EXPECT_EQ(steps(suits), (std::vector<double>{156, 226, 156, 156, 226, 156, 156}));
  // On a real view the grid unit becomes f, from the left inset and the cut-off xo.
  const auto small = ClassicLandscapeLayout::fit({20, 0, 0, 0}, 720, 500);
  const auto xs = classicFan(std::vector<int>{8}, small);
  EXPECT_NEAR(xs[0], small.screenX(326), 1e-9);
  EXPECT_NEAR(xs[1] - xs[0], 156 * small.factor(), 1e-9);
}

}  // namespace
}  // namespace vellisar
