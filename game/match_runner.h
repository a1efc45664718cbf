#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/agreements.h"
#include "game/card.h"
#include "game/deal_controller.h"
#include "game/deal_scorer.h"
#include "game/hand_record.h"
#include "game/lcg_random.h"
#include "game/match_state.h"
#include "game/shuffle.h"

namespace vellisar {

class SeatPlayer;
class MatchPresenter;

// What the developer panel writes into a running match; each value that is given replaces the
// runner's. A list is copied element by element from index 0 into the runner's own list.
struct CheatOverrides {
  std::optional<std::vector<int64_t>> scores{};
  std::optional<std::vector<int64_t>> barrelAttempts{};
  std::optional<std::vector<int64_t>> distributionCounts{};
  std::optional<std::vector<int64_t>> boltCounts{};
  std::optional<std::vector<int64_t>> boltsInARow{};
  std::optional<bool> goldenRingArmed{};
  std::optional<int64_t> handsSinceGoldenCheck{};
};

inline constexpr int kShufflesBeforeDealingAnyway = 100;

// Plays one match: deals with its own generator, hands every deal to a new DealController, scores
// it, records it and stops when a seat wins or after deal number 499, redeals counted. At every
// deal start it hands a snapshot to its owner, the restart point of the saved game and of undo.
class MatchRunner {
 public:
  // Called synchronously at every deal start, before anything of the deal happens; it must not
  // wait.
  using SnapshotHook = std::function<void(const MatchSnapshot&)>;

  MatchRunner(std::array<SeatPlayer*, 3> seats, MatchPresenter& presenter, SnapshotHook onSnapshot,
              std::optional<MatchSnapshot> restoreFrom, LcgRandom random, Agreements rules,
              std::optional<Deal> riggedDeal = std::nullopt);
  MatchRunner(const MatchRunner&) = delete;
  MatchRunner& operator=(const MatchRunner&) = delete;

  // Plays the match; once. A failure of a deal, a seat or the presenter ends it unchanged. The
  // runner must outlive the returned task.
  Task<MatchResult> run();

  // The next deal: the rigged one when set, else the first acceptable of up to 100 shuffles, else
  // the 101st shuffle untested.
  Deal deal();
  bool isAcceptableDeal(const Deal& deal) const { return vellisar::isAcceptableDeal(deal, rules_); }
  // The match as it stands, with the rigged deal still pending, if any.
  MatchSnapshot snapshot(int firstBidder, int handNo) const;
  // Raises a ProtocolException for a deck that is not the 24 cards once each. The snapshot's
  // rigged deal becomes pending unless the runner was given one of its own.
  void restore(const MatchSnapshot& snapshot);
  void applyScores(const DealScoreResult& result) { state_.applyScores(result); }
  void updateGoldenRing(bool madeContract) { state_.updateGoldenRing(madeContract, rules_); }

  const Agreements& rules() const { return rules_; }
  const std::vector<HandRecord>& history() const { return history_; }
  const SeatPoints& scores() const { return state_.scores; }
  const std::vector<Card>& deck() const { return deck_; }
  const LcgRandom& random() const { return random_; }
  // The deal in progress, or null between deals.
  DealController* currentDeal() { return currentDeal_.get(); }

  // What the developer panel may change between the steps of a match; the runner reads it afresh
  // where it needs it.
  MatchState& state() { return state_; }
  const MatchState& state() const { return state_; }
  // Arming or disarming starts a new golden-ring period.
  void setGoldenRingArmed(bool armed);
  // Entries beyond the three seats are ignored.
  void applyCheatOverrides(const CheatOverrides& overrides);
  void setRiggedDeal(Deal deal) { riggedDeal_ = std::move(deal); }
  // Ends the deal in progress early, or the next deal when none runs.
  void setForcedEnding(ForcedHandEnding ending);
  std::optional<ForcedHandEnding> pendingForcedEnding() const { return pendingForcedEnding_; }

 private:
  Task<DealOutcome> playDeal(Deal deal, int firstBidder);

  std::array<SeatPlayer*, 3> seats_;
  MatchPresenter& presenter_;
  SnapshotHook onSnapshot_;
  std::optional<MatchSnapshot> restoreFrom_;
  LcgRandom random_;
  Agreements rules_;
  std::optional<Deal> riggedDeal_;
  std::optional<ForcedHandEnding> pendingForcedEnding_;
  std::unique_ptr<DealController> currentDeal_;
  std::vector<Card> deck_;
  std::vector<HandRecord> history_;
  MatchState state_;
  bool started_ = false;
};

// The first seat, in seat order, whose dealt hand holds all four nines.
std::optional<int> fourNinesSeat(const Deal& deal);

}  // namespace vellisar
