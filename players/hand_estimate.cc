/*
 * Estimates how many points a hand should take and turns that into an auction bid. Cards are held
 * as one six-bit mask per suit, from the nine at bit 0 to the ace at bit 5. estimateHand picks
 * sure winners for each suit, adds the cards they should capture and the marriages, and suggests a
 * trump; BidEvaluator rounds the result and compares it with the current bid. Bluffs draw from the
 * caller's LcgRandom, and the number of draws depends on the hand, so reordering them changes
 * later results for the same seed.
 */
#include "players/hand_estimate.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace vellisar {
namespace {

using Row = std::array<int, 64>;

// Flattens the blocks so that a suit mask is the index: the block number holds the king, ten and
// ace bits, the place within it the nine, jack and queen bits.
constexpr Row makeRow(std::array<std::array<int, 8>, 8> blocks) {
  Row row{};
  for (int b = 0; b < 8; ++b)
    for (int i = 0; i < 8; ++i) row[b * 8 + i] = blocks[b][i];
  return row;
}

constexpr std::array<int, 8> kZero{0, 0, 0, 0, 0, 0, 0, 0};
// Used as block 5, masks 40 to 47: ace and king without the ten.
constexpr std::array<int, 8> kTenAceRow{32, 32, 32, 32, 40, 41, 42, 47};
constexpr std::array<int, 8> kTopRow{56, 57, 58, 59, 60, 61, 62, 63};

// Indexed by level, then mask; an entry is the subset of the mask that counts as winners. Ten,
// queen, jack and nine (23) gives none at level 0 and the ten (16) at level 1.
constexpr std::array<Row, 3> kWinners{
    makeRow({kZero,
             kZero,
             kZero,
             {16, 16, 16, 16, 24, 25, 26, 27},
             {32, 32, 32, 32, 32, 32, 32, 32},
             kTenAceRow,
             {48, 48, 48, 51, 48, 53, 54, 55},
             kTopRow}),
    makeRow({kZero,
             {0, 0, 0, 0, 0, 0, 0, 8},
             {0, 0, 0, 0, 0, 0, 0, 16},
             {16, 16, 16, 18, 24, 25, 26, 27},
             {32, 32, 32, 32, 32, 32, 32, 38},
             kTenAceRow,
             {48, 48, 48, 51, 48, 53, 54, 55},
             kTopRow}),
    makeRow({kZero,
             {0, 0, 0, 0, 0, 0, 0, 12},
             {0, 16, 16, 16, 16, 16, 16, 16},
             {16, 16, 16, 18, 24, 25, 26, 27},
             {32, 32, 32, 32, 32, 32, 32, 38},
             kTenAceRow,
             {48, 49, 50, 51, 52, 53, 54, 55},
             kTopRow}),
};

int maskPoints(int mask) {
  int sum = 0;
  for (int r = 0; r < 6; ++r)
    if (mask & (1 << r)) sum += kRankPointsByOrder[r];
  return sum;
}

bool hasMarriage(int mask) { return (mask & kQueenBit) && (mask & kKingBit); }

}  // namespace

int cardsInMask(int mask) { return std::popcount(static_cast<unsigned>(mask)); }

int rankOfBit(int bit) {
  for (int r = 0; r < 6; ++r)
    if (bit == (1 << r)) return r;
  throw std::invalid_argument("not a single bit: " + std::to_string(bit));
}

// Stops at the first gap, so a suit without its ace gives 0, and 59 (ace, ten, king, jack, nine)
// gives 56.
int topSequence(int mask) {
  int top = 0;
  for (int r = 5; r >= 0 && (mask & (1 << r)); --r) top |= 1 << r;
  return top;
}

HandMasks HandMasks::of(std::span<const Card> cards) {
  HandMasks h;
  for (Card c : cards) h.masks[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
  return h;
}

std::vector<Suit> HandMasks::marriages() const {
  std::vector<Suit> out;
  for (int s = 0; s < 4; ++s)
    if (hasMarriage(masks[s])) out.push_back(kSuits[s]);
  return out;
}

int HandMasks::marriageTotal() const {
  int sum = 0;
  for (int s = 0; s < 4; ++s)
    if (hasMarriage(masks[s])) sum += kMarriageValuesBySuit[s];
  return sum;
}

bool HandMasks::allAces() const {
  return std::ranges::all_of(masks, [](int m) { return (m & kAceBit) != 0; });
}

// The checked lookups also reject negative arguments, which become huge when cast to size_t.
int winnerTable(int level, int mask) {
  return kWinners.at(static_cast<size_t>(level)).at(static_cast<size_t>(mask));
}

// A run as long as the number of cards out already makes the whole holding count: ace, ten and
// king face three cards, so 3 < 3 fails and the mask is returned. Ace, ten and nine have a run of
// 2 against 3, so only 48 counts.
int sequenceWinners(int mask) {
  const int top = topSequence(mask);
  const int missing = 6 - cardsInMask(mask);
  return cardsInMask(top) < missing ? top : mask;
}

bool exactWinnersWanted(const HandMasks& masks, PlannerCard e1, PlannerCard e2) {
  // A same-suit pair whose rank orders add to 5, such as queen and king (2 + 3), exempts its suit
  // from the test below.
  const int skip = e1.suit == e2.suit && e1.rank + e2.rank == 5 ? e1.suit : -1;
  bool flag = false;
  int topTotal = 0;
  for (int s = 0; s < 4; ++s) {
    const int m = masks.masks[s];
    const int top = cardsInMask(topSequence(m));
    topTotal += top;
    // Looks for a suit without queen or king where the cards out exceed the top run by more than
    // one. Ace and nine qualify: 6 - 1 - 2 = 3.
    if (s != skip && !(m & (kQueenBit | kKingBit)) && 6 - top - cardsInMask(m) > 1) flag = true;
  }
  return flag && topTotal <= 5;
}

HandEstimate estimateHand(bool bidding, bool fourAcesLeadBonus, const HandMasks& hand, int level,
                          const EstimateOptions& options) {
  const bool exact = options.excludedFirst && options.excludedSecond &&
                     exactWinnersWanted(hand, *options.excludedFirst, *options.excludedSecond);
  const auto winners = [&](int m) { return exact ? sequenceWinners(m) : winnerTable(level, m); };
  const auto& masks = hand.masks;

  std::array<int, 4> outside{};
  int n = 0;
  for (int s = 0; s < 4; ++s) {
    outside[s] = masks[s] ^ 63;
    n += 2 * cardsInMask(winners(masks[s]));
  }

  // Each sure winner is taken to capture two of the lowest cards out.
  int points = 0;
  int taken = 0;
  // Goes rank by rank from the nines up, across the suits. With ace, ten and king of spades alone,
  // three winners capture six cards: four nines for 0 and two jacks for 4. Their own 25 points
  // then bring the total to 29.
  for (int bit = 1; bit <= 32 && taken < n; bit <<= 1) {
    for (int s = 0; s < 4 && taken < n; ++s) {
      if (outside[s] & bit) {
        outside[s] &= ~bit;
        points += kRankPointsByOrder[rankOfBit(bit)];
        ++taken;
      }
    }
  }
  for (int s = 0; s < 4; ++s) points += maskPoints(winners(masks[s]));

  if (fourAcesLeadBonus && hand.allAces()) {
    const bool anyTen = std::ranges::any_of(masks, [](int m) { return (m & (1 << 4)) != 0; });
    if (anyTen || options.trumpsFromFirstMove) points += 200;
  }

  int solidSuit = -1;
  int pending = 0;
  int trump = -1;
  // Runs from the most valuable marriage down. One whose suit is all winners counts at once; the
  // first other one waits as `pending` and names the trump; later ones count only if their winners
  // include the nine or jack.
  for (int j = 3; j >= 0; --j) {
    if (!hasMarriage(masks[j])) continue;
    const int w = winners(masks[j]);
    if (w == masks[j]) {
      points += kMarriageValuesBySuit[j];
      solidSuit = j;
    } else if (pending == 0) {
      pending = kMarriageValuesBySuit[j];
      trump = j;
    } else if (w & 3) {
      points += kMarriageValuesBySuit[j];
    }
  }
  if (trump < 0 && solidSuit >= 0) trump = solidSuit;
  const bool anyAce = std::ranges::any_of(masks, [](int m) { return (m & kAceBit) != 0; });
  // The waiting marriage is added only with an ace in hand or trumps allowed from the first move.
  if (pending != 0 && (options.trumpsFromFirstMove || anyAce)) points += pending;

  if (bidding) {
    LcgRandom& rng = *options.rng;
    bool bluffed = false;
    // Without a trump suit the && skips this draw. A successful bluff adds a flat 11 and replaces
    // the random amount below.
    if (trump != -1 && rng.next() % 10 < 7) {
      points += 11;
      bluffed = true;
    }
    if (!bluffed) points += rng.next() % 20;
    const int aces =
        static_cast<int>(std::ranges::count_if(masks, [](int m) { return (m & kAceBit) != 0; }));
    if (fourAcesLeadBonus && aces == 3 && rng.next() % 10 < 7) {
      points += rng.next() % 2 == 1 ? 50 : 100;
    }
    // The four suits hold 30 card points each, hence 120; a hearts marriage raises the cap to 220.
    // This keeps bluffs from exceeding what the hand could score.
    int cap = hand.marriageTotal() + 120;
    if (fourAcesLeadBonus && hand.allAces()) cap += 200;
    points = std::min(points, cap);
  }
  return {points, trump};
}

int BidEvaluator::handStrength(const HandMasks& masks, LcgRandom& rng,
                               bool fourAcesLeadBonus) const {
  const int d = estimateHand(true, fourAcesLeadBonus, masks, level_, {.rng = &rng}).points;
  // Rounds to the nearest 5: 117 becomes 115 and 118 becomes 120.
  const int b = d / 5 * 5;
  return d - b > 2 ? b + 5 : b;
}

std::optional<int> BidEvaluator::chooseBid(int strength, int currentHigh, bool fourAcesLeadBonus,
                                           const HandMasks& masks, bool hasMarriage,
                                           LcgRandom& rng) const {
  // Opens at 100 whatever the strength, and without using a draw.
  if (currentHigh == 0) return 100;
  int ceiling = masks.marriageTotal() + 120;
  if (fourAcesLeadBonus && masks.allAces()) ceiling += 200;
  // Indexed directly by level_, which must be 0 to 2.
  static constexpr int kBluffModulus[] = {30, 20, 10};
  if (hasMarriage && rng.next() % kBluffModulus[level_] == 7) return 120;
  const int next = currentHigh + 5;
  if (strength >= next) return next;
  if (ceiling < next) return std::nullopt;
  // Even a weak hand with a marriage may jump: at a high of 105, half the draws give 120 and the
  // others pass. The ceiling is never below 120.
  if (hasMarriage && currentHigh < 120 && rng.next() % 2 == 1) return std::min(ceiling, 120);
  return std::nullopt;
}

}  // namespace vellisar
