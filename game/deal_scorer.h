#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "game/agreements.h"
#include "game/hand_record.h"

namespace vellisar {

using SeatPoints = std::array<int64_t, 3>;
using SeatFlags = std::array<bool, 3>;

// One deal to score, with the match state before it. Every total is signed 64-bit and may be
// negative.
struct DealScoreInput {
  SeatPoints scores{};
  SeatPoints barrelAttempts{};
  SeatPoints barrelFalls{};
  SeatPoints boltCounts{};
  SeatPoints boltsInARow{};
  int declarerSeat = 0;
  // For a given-up deal, scoreDistributed puts the declarer's loss here.
  int64_t contract = 0;
  // The golden ring was armed or the deal was a hidden game.
  bool goldenDouble = false;
  // Trick points plus marriage points (four-aces bonus included), per seat.
  SeatPoints dealPoints{};
  bool hiddenGame = false;
  // The first seat whose dealt hand (before the widow) held all four nines.
  std::optional<int> fourNinesSeat;
  // Carried into the result; none gives zeros.
  std::optional<SeatPoints> distributionCounts;
  bool distributed = false;
};

struct DealScoreResult {
  SeatPoints scores{};
  SeatPoints barrelAttempts{};
  SeatPoints barrelFalls{};
  bool madeContract = false;
  SeatFlags mounted{};
  std::optional<int> winnerSeat;
  SeatPoints distributionCounts{};
  SeatPoints boltCounts{};
  SeatPoints boltsInARow{};
  SeatFlags tookBolt{};
  std::array<ScoreEvent, 3> scoreEvents{};

  bool operator==(const DealScoreResult&) const = default;
};

// What a given-up deal pays each opponent and costs the declarer.
struct DistributionSettlement {
  int64_t opponentGain = 0;
  int64_t declarerLoss = 0;

  bool operator==(const DistributionSettlement&) const = default;
};

inline constexpr int64_t kFourNinesBonus = 120;

// Turns a finished deal into new totals under the agreements of the match, in a fixed order:
// rounding, the contract, golden doubling, the barrel with its attempts and falls, four nines,
// bolts, several seats on the barrel, traps. Pure: it copies whatever it changes.
class DealScorer {
 public:
  explicit DealScorer(Agreements rules) : rules_(std::move(rules)) {}

  DealScoreResult score(const DealScoreInput& deal) const;
  // A deal the declarer gave up. Reads the totals, barrel and bolt lists, the declarer, the
  // contract, golden double, hidden game and the distribution counts (none counts as zeros);
  // deal points, the four-nines seat and the distributed flag are its own.
  DealScoreResult scoreDistributed(const DealScoreInput& deal) const;
  // `previousDistributions` is the declarer's count before this one.
  DistributionSettlement distributionSettlement(int64_t previousDistributions,
                                                int64_t contract) const;
  // To the nearest multiple of roundToNearest, halves down, symmetric about zero.
  int64_t round(int64_t value) const;

  const Agreements& rules() const { return rules_; }

 private:
  struct ScoreSheet;
  struct BoltTally {
    SeatPoints boltCounts;
    SeatPoints boltsInARow;
    SeatFlags tookBolt{};
  };

  void addCapped(ScoreSheet& sheet, int seat, int64_t change) const;
  void countAttempt(ScoreSheet& sheet, int seat) const;
  void fallOffBarrel(ScoreSheet& sheet, int seat, int64_t target) const;
  BoltTally scoreBolts(ScoreSheet& sheet, const DealScoreInput& deal,
                       std::optional<int> fourNinesSeat) const;
  void applyBarrelSeatRules(ScoreSheet& sheet, const SeatPoints& scoresBefore) const;

  Agreements rules_;
};

}  // namespace vellisar
