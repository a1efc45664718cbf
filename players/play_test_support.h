#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <vector>

#include "game/card_belief.h"
#include "game/decision_requests.h"
#include "game/trick.h"

namespace vellisar::testing {

// A play question for `seat` holding `hand`, in `trick`. Every card not in the hand, not on the
// trick and not in `gone` is unseen; `totals` are the cards each seat holds now.
inline PlayContext playQuestion(int seat, std::vector<Card> hand, Trick trick,
                                std::array<int, 3> totals, const std::vector<Card>& gone = {},
                                Agreements rules = {}, bool mayDeclare = true) {
  auto belief = std::make_shared<CardBelief>(CardBelief::forSeat(seat));
  for (Card c : hand) belief->markKnown(seat, rankOrder(c.rank), suitIndex(c.suit));
  const auto drop = [&](Card c) { belief->pool[suitIndex(c.suit)] &= ~(1 << rankOrder(c.rank)); };
  for (Card c : gone) drop(c);
  for (const TrickPlay& p : trick.plays) drop(p.card);
  belief->unseen = 0;
  for (int m : belief->pool) belief->unseen += std::popcount(static_cast<unsigned>(m));
  belief->total = totals;

  PlayContext c;
  c.seat = seat;
  c.hand = shareCards(hand);
  c.rules = rules;
  c.trick = trick;
  const bool leading = trick.plays.empty();
  c.legalCards = leading ? leadCards(hand, seat, trick.trump, c.trumpDeclarerSeat, rules)
                         : followCards(hand, trick, rules);
  if (leading && mayDeclare) c.declarableMarriages = marriageSuitsInHand(hand);
  c.unseenPool = belief->pool;
  c.belief = belief;
  return c;
}

}  // namespace vellisar::testing
