/*
 * Builds a three-handed deal from newDeck() by setting aside seven fixed cards for one seat and
 * dealing out the remaining 17 in deck order.
 */
#include "game/rigged_deal.h"

#include <algorithm>
#include <string>

#include "base/errors.h"

namespace vellisar {

Deal riggedDeal(int seat) {
  if (seat < 0 || seat > 2) throw StateError("no seat " + std::to_string(seat) + " to rig");
  const std::vector<Card> strong{{Suit::hearts, Rank::ace},  {Suit::hearts, Rank::ten},
                                 {Suit::hearts, Rank::king}, {Suit::hearts, Rank::queen},
                                 {Suit::spades, Rank::ace},  {Suit::spades, Rank::ten},
                                 {Suit::clubs, Rank::ace}};
  std::vector<Card> rest;
  for (Card card : newDeck()) {
    if (std::find(strong.begin(), strong.end(), card) == strong.end()) rest.push_back(card);
  }
  Deal deal;
  // One iterator serves both other hands and the widow, so no card is dealt twice: 17 - 7 - 7
  // leaves 3 for the widow.
  auto next = rest.begin();
  for (int s = 0; s < 3; ++s) {
    if (s == seat) {
      deal.hands[s] = strong;
    } else {
      deal.hands[s].assign(next, next + 7);
      next += 7;
    }
  }
  deal.widow.assign(next, rest.end());
  return deal;
}

}  // namespace vellisar
