/*
 * Tracks where each seat can place the cards by moving bits between a pool of unplaced cards and
 * one mask per hand and suit. SeatBeliefs turns each table event into updates of the three
 * beliefs, filtered by what each seat could see. Totals are adjusted and not recomputed, so an
 * event left out or told twice leaves them wrong.
 */
#include "game/card_belief.h"

#include <bit>

namespace vellisar {

CardBelief CardBelief::forSeat(int seat) {
  CardBelief b;
  b.seat = seat;
  return b;
}

void CardBelief::markKnown(int s, int rank, int suit) {
  const int bit = 1 << rank;
  if (held[s][suit] & bit) return;
  held[s][suit] |= bit;
  // A card already placed with another seat is no longer in the pool, so it must not lower unseen
  // again.
  if (pool[suit] & bit) {
    pool[suit] &= ~bit;
    --unseen;
  }
  ++known[s];
}

void CardBelief::markGone(int s, int rank, int suit) {
  const int bit = 1 << rank;
  if (!(held[s][suit] & bit)) return;
  held[s][suit] &= ~bit;
  --known[s];
}

void CardBelief::assignSuitTo(int suit, int s) {
  for (int rank = 0; rank < 6; ++rank) {
    if (pool[suit] & (1 << rank)) markKnown(s, rank, suit);
  }
  pool[suit] = 0;
}

void CardBelief::forgetHand(int s) {
  for (int suit = 0; suit < 4; ++suit) {
    const int n = std::popcount(static_cast<unsigned>(held[s][suit]));
    pool[suit] |= held[s][suit];
    unseen += n;
    known[s] -= n;
    held[s][suit] = 0;
  }
}

void CardBelief::voidInference(int leadSuit, int playedSuit, int player,
                               std::optional<int> trumpSuit) {
  if (player == seat || playedSuit == leadSuit) return;
  // Seat numbers add up to 3: seat 0 watching seat 1 gives 3 - 0 - 1 = 2.
  const int third = 3 - seat - player;
  assignSuitTo(leadSuit, third);
  // A player who trumped may hold more trumps, and a trump lead was handled by the call above.
  if (trumpSuit && *trumpSuit != leadSuit && *trumpSuit != playedSuit) {
    assignSuitTo(*trumpSuit, third);
  }
}

bool CardBelief::deliberateSearchFeasible(int handSize) const {
  if (handSize == 7 || handSize <= 1) return false;
  const int next = (seat + 1) % 3;
  const int k = total[next] - known[next];
  const int u = unseen;
  if (k < 0 || u - k < 0) return false;
  double ways = 1;  // u choose k
  // Multiplying before dividing keeps each step a whole number: u = 6 and k = 3 run through 4, 10
  // and 20.
  for (int i = 1; i <= k; ++i) ways = ways * (u - k + i) / i;
  return (ways <= 40 && handSize < 6) || (ways <= 14 && handSize == 6);
}

SeatBeliefs::SeatBeliefs() {
  for (int s = 0; s < 3; ++s) beliefs_[s] = std::make_shared<CardBelief>(CardBelief::forSeat(s));
}

void SeatBeliefs::noteDealtHand(int seat, std::span<const Card> cards) {
  for (auto& b : beliefs_) b->total[seat] += static_cast<int>(cards.size());
  for (Card c : cards) beliefs_[seat]->markKnown(seat, rankOrder(c.rank), suitIndex(c.suit));
}

void SeatBeliefs::noteWidowTaken(int declarer, std::span<const Card> widow, bool shown) {
  for (auto& b : beliefs_) b->total[declarer] += static_cast<int>(widow.size());
  for (Card c : widow) {
    for (auto& b : beliefs_) {
      if (b->seat == declarer || shown)
        b->markKnown(declarer, rankOrder(c.rank), suitIndex(c.suit));
    }
  }
}

void SeatBeliefs::noteGift(int declarer, int receiver, int rank, int suit, bool shown) {
  for (auto& b : beliefs_) {
    --b->total[declarer];
    ++b->total[receiver];
    if (b->seat == declarer || b->seat == receiver || shown) {
      // If the receiver had not located the card, this does nothing and markKnown takes it from
      // the pool.
      b->markGone(declarer, rank, suit);
      b->markKnown(receiver, rank, suit);
    } else {
      // This seat cannot tell which of the declarer's known cards left.
      b->forgetHand(declarer);
    }
  }
}

void SeatBeliefs::noteMarriage(int seat, int suit) {
  for (auto& b : beliefs_) {
    b->markKnown(seat, rankOrder(Rank::king), suit);
    b->markKnown(seat, rankOrder(Rank::queen), suit);
  }
}

void SeatBeliefs::notePlay(int leader, int leadSuit, int player, int rank, int suit,
                           std::optional<int> trumpSuit) {
  for (auto& b : beliefs_) {
    --b->total[player];
    // Marking the card known first takes it out of the pool if it was unplaced; markGone then
    // clears it from the hand, leaving known[player] as it was before the play.
    b->markKnown(player, rank, suit);
    b->markGone(player, rank, suit);
  }
  // A leader chooses the suit freely, so the card says nothing about voids.
  if (player == leader) return;
  for (auto& b : beliefs_) b->voidInference(leadSuit, suit, player, trumpSuit);
}

}  // namespace vellisar
