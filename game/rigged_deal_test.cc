/*
 * Checks riggedDeal against literal hands for seats 0 and 2, then the strong hand alone for seat 1
 * and the error on both sides of the seat range.
 */
#include "game/rigged_deal.h"

#include <gtest/gtest.h>

#include <set>

#include "base/errors.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::cards;

TEST(RiggedDealTest, TheSeatGetsTheStrongHandAndTheRestKeepsDeckOrder) {
  struct Case {
    int seat;
    const char* hand0;
    const char* hand1;
    const char* hand2;
    const char* widow;
  };
  const Case cases[] = {
      {0, "AH 10H KH QH AS 10S AC", "9S JS QS KS 9C JC QC", "KC 10C 9D JD QD KD 10D", "AD 9H JH"},
      {2, "9S JS QS KS 9C JC QC", "KC 10C 9D JD QD KD 10D", "AH 10H KH QH AS 10S AC", "AD 9H JH"},
  };
  for (const auto& c : cases) {
    const Deal deal = riggedDeal(c.seat);
    EXPECT_EQ(deal.hands[0], cards(c.hand0)) << c.seat;
    EXPECT_EQ(deal.hands[1], cards(c.hand1)) << c.seat;
    EXPECT_EQ(deal.hands[2], cards(c.hand2)) << c.seat;
    EXPECT_EQ(deal.widow, cards(c.widow)) << c.seat;
    // The set drops repeated codes, so a size of 24 over three hands of 7 and a widow of 3 shows
    // that no card was dealt twice.
    std::set<int> codes;
    for (const auto& hand : deal.hands) {
      for (Card card : hand) codes.insert(card.code());
    }
    for (Card card : deal.widow) codes.insert(card.code());
    EXPECT_EQ(codes.size(), 24u) << c.seat;
  }
  EXPECT_EQ(riggedDeal(1).hands[1], cards("AH 10H KH QH AS 10S AC"));
  // 3 and -1 are the nearest values outside the range 0 to 2.
  EXPECT_THROW(riggedDeal(3), StateError);
  EXPECT_THROW(riggedDeal(-1), StateError);
}

}  // namespace
}  // namespace vellisar
