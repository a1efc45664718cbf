/*
 * Turns a seat's partial knowledge into random complete deals. The constructor lists the unseen
 * pool and works out how many cards each other seat still lacks; sample() shuffles a copy of that
 * list and deals it on top of the known cards, so only the generator changes between draws.
 * isPlausibleWorld() stands apart and checks given hands against the bidding.
 */
#include "players/belief_sampler.h"

#include <algorithm>
#include <utility>

namespace vellisar {

BeliefSampler::BeliefSampler(const CardBelief& belief) : belief_(belief) {
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 0; rank < 6; ++rank) {
      if (belief_.pool[suit] & (1 << rank)) poolCards_.push_back({rank, suit});
    }
  }
  for (int s = 0; s < 3; ++s) {
    if (s != belief_.seat) needs_[s] = std::max(0, belief_.total[s] - belief_.known[s]);
  }
}

bool BeliefSampler::isConsistent() const {
  return needs_[0] + needs_[1] + needs_[2] == static_cast<int>(poolCards_.size());
}

SeatMasks BeliefSampler::sample(LcgRandom& rng) const {
  SeatMasks hands = belief_.held;
  std::array<PoolCard, kCardCount> cards;
  const int n = static_cast<int>(poolCards_.size());
  std::copy(poolCards_.begin(), poolCards_.end(), cards.begin());
  // Fisher-Yates from the end: n cards take n - 1 draws, and a pool of 0 or 1 takes none.
  for (int i = n - 1; i >= 1; --i) {
    const int r = rng.next() % (i + 1);
    std::swap(cards[i], cards[r]);
  }
  int next = 0;
  for (int s = 0; s < 3; ++s) {
    for (int k = 0; k < needs_[s] && next < n; ++k, ++next) {
      hands[s][cards[next].suit] |= 1 << cards[next].rank;
    }
  }
  return hands;
}

bool isPlausibleWorld(const SeatMasks& hands, const PlayContext& context) {
  const Agreements& rules = context.rules;
  if (rules.allowBiddingWithoutMarriage) return true;
  constexpr int kKingAndQueen = (1 << 2) | (1 << 3);
  for (int s = 0; s < 3; ++s) {
    if (s == context.seat || context.bids[s] <= rules.maxBidWithoutMarriage) continue;
    Points marriages = context.declaredMarriages[s];
    for (int suit = 0; suit < 4; ++suit) {
      if ((hands[s][suit] & kKingAndQueen) == kKingAndQueen) {
        marriages += marriageValue(kSuits[suit]);
      }
    }
    // A bid of 140 needs 20 points of marriages, one of 200 needs 80.
    if (marriages < context.bids[s] - 120) return false;
  }
  return true;
}

}  // namespace vellisar
