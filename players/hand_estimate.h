#pragma once
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "game/card.h"
#include "game/lcg_random.h"

namespace vellisar {

// A hand as four suit masks in suit order; bit r is the card of rank order r.
struct HandMasks {
  std::array<int, 4> masks{};

  static HandMasks of(std::span<const Card> cards);

  // Suits holding both queen and king, in suit order.
  std::vector<Suit> marriages() const;
  int marriageTotal() const;
  bool allAces() const;
};

// What a hand is expected to take, and the suit it would make trump (-1 for none).
struct HandEstimate {
  int points = 0;
  int trump = -1;
};

// A card the widow planner tries to give away: suit index and rank order.
struct PlannerCard {
  int suit = 0;
  int rank = 0;
};

// The cards of a suit holding that count as sure winners, by level 0..2 and suit mask. A level
// outside 0..2 raises std::out_of_range.
int winnerTable(int level, int mask);

// The unbroken run from the ace down, or the whole holding when the run outnumbers the cards of
// the suit that are out.
int sequenceWinners(int mask);

// Whether the planner counts exact runs instead of the level's table for the kept cards.
bool exactWinnersWanted(const HandMasks& masks, PlannerCard excludedFirst,
                        PlannerCard excludedSecond);

struct EstimateOptions {
  std::optional<PlannerCard> excludedFirst = std::nullopt;
  std::optional<PlannerCard> excludedSecond = std::nullopt;
  bool trumpsFromFirstMove = false;
  LcgRandom* rng = nullptr;  // needed when bidding: the bluff draws come from it
};

HandEstimate estimateHand(bool bidding, bool fourAcesLeadBonus, const HandMasks& masks, int level,
                          const EstimateOptions& options = {});

// The auction side of the heuristic player: how strong a hand is and what to call.
class BidEvaluator {
 public:
  explicit BidEvaluator(int level) : level_(level) {}

  // A multiple of 5; draws from rng.
  int handStrength(const HandMasks& masks, LcgRandom& rng, bool fourAcesLeadBonus) const;
  // The bid wanted over currentHigh (0 while nobody has bid), or none to pass.
  std::optional<int> chooseBid(int strength, int currentHigh, bool fourAcesLeadBonus,
                               const HandMasks& masks, bool hasMarriage, LcgRandom& rng) const;

  int level() const { return level_; }

 private:
  int level_;
};

inline constexpr std::array<int, 6> kRankPointsByOrder{0, 2, 3, 4, 10, 11};
inline constexpr std::array<int, 4> kMarriageValuesBySuit{40, 60, 80, 100};
inline constexpr int kQueenBit = 1 << 2;
inline constexpr int kKingBit = 1 << 3;
inline constexpr int kAceBit = 1 << 5;

int cardsInMask(int mask);
// The rank order of a single-bit mask; anything else raises std::invalid_argument.
int rankOfBit(int bit);
// The unbroken run of a suit mask from the ace downwards.
int topSequence(int mask);

}  // namespace vellisar
