#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "game/card.h"

namespace vellisar {

// A suit mask: bit r stands for the card of rank order r (nine 0 to ace 5); 63 is a whole suit.
inline constexpr int kFullSuitMask = 63;

// The number of cards in a 6-bit suit mask. A table rather than std::popcount, which is a library
// call on the baseline x86-64 that the bundle is built for.
inline int cardsInSuitMask(int mask) {
  static constexpr std::array<std::int8_t, 64> kCounts = [] {
    std::array<std::int8_t, 64> counts{};
    for (int m = 1; m < 64; ++m) counts[m] = static_cast<std::int8_t>(counts[m & (m - 1)] + 1);
    return counts;
  }();
  return kCounts[mask & 63];
}

// What one seat can know of the cards: which cards it has located in which hand, which are still
// unplaced, and how many cards each seat holds. Ranks and suits are rank orders and suit indexes.
struct CardBelief {
  int seat = 0;
  std::array<std::array<int, 4>, 3> held{};  // by seat, then suit
  std::array<int, 4> pool{kFullSuitMask, kFullSuitMask, kFullSuitMask, kFullSuitMask};
  std::array<int, 3> known{};  // bits set in held, by seat
  std::array<int, 3> total{};  // cards each seat holds now
  int unseen = kCardCount;     // bits set in pool

  static CardBelief forSeat(int seat);

  void markKnown(int s, int rank, int suit);
  void markGone(int s, int rank, int suit);
  // Every unplaced card of the suit goes to seat s.
  void assignSuitTo(int suit, int s);
  // Everything placed in s's hand becomes unplaced again.
  void forgetHand(int s);
  // A player that did not follow the lead is void in it, and, when it did not trump either, in
  // the trump: their unplaced cards are with the third seat.
  void voidInference(int leadSuit, int playedSuit, int player, std::optional<int> trumpSuit);
  // Whether the deliberate search may enumerate the next seat's unknown cards.
  bool deliberateSearchFeasible(int handSize) const;

  bool operator==(const CardBelief&) const = default;
};

// The three beliefs of a deal, told every public event so that each holds exactly what its seat
// could infer by watching the table. The beliefs are shared with the seats' play questions.
class SeatBeliefs {
 public:
  SeatBeliefs();

  const CardBelief& belief(int seat) const { return *beliefs_[seat]; }
  // The live belief handed to a seat in its play question.
  std::shared_ptr<const CardBelief> shared(int seat) const { return beliefs_[seat]; }

  void noteDealtHand(int seat, std::span<const Card> cards);
  void noteWidowTaken(int declarer, std::span<const Card> widow, bool shown);
  void noteGift(int declarer, int receiver, int rank, int suit, bool shown);
  void noteMarriage(int seat, int suit);
  void notePlay(int leader, int leadSuit, int player, int rank, int suit,
                std::optional<int> trumpSuit);

 private:
  std::array<std::shared_ptr<CardBelief>, 3> beliefs_;
};

}  // namespace vellisar
