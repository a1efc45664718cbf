#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/deal_outcome.h"
#include "game/deal_scorer.h"
#include "game/hand_record.h"

namespace vellisar {

// The match between two deals: the per-seat lists the scorer reads and writes, and the golden
// ring. The developer panel may overwrite single entries between the steps of a match.
struct MatchState {
  SeatPoints scores{};
  SeatPoints barrelAttempts{};
  SeatPoints barrelFalls{};
  SeatPoints distributionCounts{};
  SeatPoints boltCounts{};
  SeatPoints boltsInARow{};
  bool goldenRingArmed = false;  // the next deal is golden
  int64_t handsSinceGoldenCheck = 0;
  bool anyMadeOrderSinceGoldenCheck = false;

  // Copies the result's six per-seat lists.
  void applyScores(const DealScoreResult& result);
  // Counts the deal into the golden-ring period; at the period's end the ring is armed for the
  // next period exactly when nobody made a contract in this one.
  void updateGoldenRing(bool madeContract, const Agreements& rules);
  // A seat is on the barrel when its total equals the threshold exactly.
  SeatFlags onBarrel(const Agreements& rules) const;
  // What the scorer reads for a finished deal: the match as it stands and the outcome; deal
  // points and the four-nines seat are left for the caller.
  DealScoreInput scoreInput(const DealOutcome& outcome) const;
  // What giving up this deal would change each seat's total by, as the scorer will score it.
  SeatPoints giveUpChanges(const Agreements& rules, int declarerSeat, int64_t contract,
                           bool hiddenGame) const;

  bool operator==(const MatchState&) const = default;
};

// A match that has dealt this many times ends, whoever leads.
inline constexpr int kMaxDealsPerMatch = 500;

// The match at the start of one deal: enough to deal the same cards again. Lists are copies and a
// snapshot never changes; read from storage, its per-seat lists may have other lengths.
struct MatchSnapshot {
  int64_t rngState = 0;      // the deck generator's state; only the low 32 bits count
  std::vector<Card> deck{};  // the order before this deal's shuffle
  std::vector<int64_t> scores{};
  std::vector<int64_t> barrelAttempts{};
  std::vector<int64_t> barrelFalls{};
  std::vector<int64_t> distributionCounts{};
  std::vector<int64_t> boltCounts{};
  std::vector<int64_t> boltsInARow{};
  std::vector<HandRecord> history{};
  bool goldenRingArmed = false;
  int64_t handsSinceGoldenCheck = 0;
  bool anyMadeOrderSinceGoldenCheck = false;
  int firstBidder = 0;  // the seat that opens this deal's auction
  int handNo = 0;       // this deal's number, from 0, redeals counted
  // The developer panel's prepared deal, dealt in place of this deal's shuffle; kept here so that
  // undo and a resume deal the same cards again.
  std::optional<Deal> riggedDeal{};

  bool operator==(const MatchSnapshot&) const = default;
};

}  // namespace vellisar
