/*
 * Plays a match as one coroutine: each round takes a snapshot, deals, awaits a fresh
 * DealController, scores its outcome, applies the result to the match state, then records and
 * presents it. Generator, deck and match state carry over from deal to deal, and snapshot() and
 * restore() save and reload them together with the history. A redeal skips everything after play.
 * Scores must be applied before the record is built, because the record reads the new totals from
 * the state.
 */
#include "game/match_runner.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/errors.h"
#include "game/match_presenter.h"
#include "game/protocol_exception.h"
#include "game/shuffle.h"

namespace vellisar {
namespace {

template <typename T, size_t N>
std::vector<T> toVector(const std::array<T, N>& values) {
  return std::vector<T>(values.begin(), values.end());
}

// Entry by entry from seat 0; entries beyond three seats are ignored, missing ones keep theirs.
void overwrite(SeatPoints& target, const std::vector<int64_t>& source) {
  const size_t n = std::min(target.size(), source.size());
  std::copy_n(source.begin(), n, target.begin());
}

}  // namespace

std::optional<int> fourNinesSeat(const Deal& deal) {
  for (int s = 0; s < 3; ++s) {
    if (ninesIn(deal.hands[s]) == 4) return s;
  }
  return std::nullopt;
}

// Seats and presenter are not owned and must outlive the match. The snapshot is only stored here;
// run() applies it, so until then the accessors show a fresh match.
MatchRunner::MatchRunner(std::array<SeatPlayer*, 3> seats, MatchPresenter& presenter,
                         SnapshotHook onSnapshot, std::optional<MatchSnapshot> restoreFrom,
                         LcgRandom random, Agreements rules, std::optional<Deal> riggedDeal)
    : seats_(seats),
      presenter_(presenter),
      onSnapshot_(std::move(onSnapshot)),
      restoreFrom_(std::move(restoreFrom)),
      random_(random),
      rules_(std::move(rules)),
      riggedDeal_(std::move(riggedDeal)),
      deck_(newDeck()) {}

void MatchRunner::setGoldenRingArmed(bool armed) {
  state_.goldenRingArmed = armed;
  state_.handsSinceGoldenCheck = 0;
}

void MatchRunner::applyCheatOverrides(const CheatOverrides& overrides) {
  const auto copyInto = [](const std::optional<std::vector<int64_t>>& from, SeatPoints& to) {
    if (!from) return;
    // A short list changes only the seats it reaches: {5, 7} sets seats 0 and 1 and leaves seat 2
    // alone.
    for (size_t i = 0; i < from->size() && i < to.size(); ++i) to[i] = (*from)[i];
  };
  copyInto(overrides.scores, state_.scores);
  copyInto(overrides.barrelAttempts, state_.barrelAttempts);
  copyInto(overrides.distributionCounts, state_.distributionCounts);
  copyInto(overrides.boltCounts, state_.boltCounts);
  copyInto(overrides.boltsInARow, state_.boltsInARow);
  if (overrides.goldenRingArmed) state_.goldenRingArmed = *overrides.goldenRingArmed;
  if (overrides.handsSinceGoldenCheck) {
    state_.handsSinceGoldenCheck = *overrides.handsSinceGoldenCheck;
  }
}

void MatchRunner::setForcedEnding(ForcedHandEnding ending) {
  if (currentDeal_) {
    currentDeal_->forcedEnding = ending;
  } else {
    pendingForcedEnding_ = ending;
  }
}

Deal MatchRunner::deal() {
  // Emptying the slot makes the rigged deal count once. It skips the acceptance test and moves
  // neither deck nor generator, so the next shuffle starts where it would have anyway.
  if (riggedDeal_) return *std::exchange(riggedDeal_, std::nullopt);
  for (int i = 0; i < kShufflesBeforeDealingAnyway; ++i) {
    // Each shuffle works on the order left by the previous one, and rejected attempts advance the
    // generator too. Replaying a deal therefore needs both the deck and the generator state.
    deck_ = shuffleCards(deck_, random_);
    Deal dealt = dealFromDeck(deck_);
    if (isAcceptableDeal(dealt)) return dealt;
  }
  // Bounds the search, so that rules which reject every tried deal cannot keep the match from
  // going on.
  deck_ = shuffleCards(deck_, random_);
  return dealFromDeck(deck_);
}

MatchSnapshot MatchRunner::snapshot(int firstBidder, int handNo) const {
  // Bidder and deal number come in as arguments because they are locals of run(), not part of the
  // state.
  return MatchSnapshot{.rngState = random_.state(),
                       .deck = deck_,
                       .scores = toVector(state_.scores),
                       .barrelAttempts = toVector(state_.barrelAttempts),
                       .barrelFalls = toVector(state_.barrelFalls),
                       .distributionCounts = toVector(state_.distributionCounts),
                       .boltCounts = toVector(state_.boltCounts),
                       .boltsInARow = toVector(state_.boltsInARow),
                       .history = history_,
                       .goldenRingArmed = state_.goldenRingArmed,
                       .handsSinceGoldenCheck = state_.handsSinceGoldenCheck,
                       .anyMadeOrderSinceGoldenCheck = state_.anyMadeOrderSinceGoldenCheck,
                       .firstBidder = firstBidder,
                       .handNo = handNo,
                       .riggedDeal = riggedDeal_};
}

void MatchRunner::restore(const MatchSnapshot& snapshot) {
  // A short or repeated deck would deal out of bounds or put one card in two hands.
  if (!isFullDeck(snapshot.deck)) {
    throw ProtocolException("a stored deck must hold each of the 24 cards once");
  }
  // From here on the runner is overwritten; a refused deck has thrown before anything changed.
  random_.setState(static_cast<uint64_t>(snapshot.rngState));
  deck_ = snapshot.deck;
  overwrite(state_.scores, snapshot.scores);
  overwrite(state_.barrelAttempts, snapshot.barrelAttempts);
  overwrite(state_.distributionCounts, snapshot.distributionCounts);
  overwrite(state_.boltCounts, snapshot.boltCounts);
  overwrite(state_.boltsInARow, snapshot.boltsInARow);
  // Taken whole or not at all: a list of another length resets all falls to zero, whereas the
  // lists above are merged seat by seat.
  if (snapshot.barrelFalls.size() == state_.barrelFalls.size()) {
    overwrite(state_.barrelFalls, snapshot.barrelFalls);
  } else {
    state_.barrelFalls = {};
  }
  history_ = snapshot.history;
  state_.goldenRingArmed = snapshot.goldenRingArmed;
  state_.handsSinceGoldenCheck = snapshot.handsSinceGoldenCheck;
  state_.anyMadeOrderSinceGoldenCheck = snapshot.anyMadeOrderSinceGoldenCheck;
  // A rigged deal given to this runner is newer than the one the snapshot was dealt with.
  if (!riggedDeal_) riggedDeal_ = snapshot.riggedDeal;
}

Task<DealOutcome> MatchRunner::playDeal(Deal deal, int firstBidder) {
  currentDeal_ = std::make_unique<DealController>(DealSetup{
      .seats = seats_,
      .deal = std::move(deal),
      .distributionCounts = state_.distributionCounts,
      .firstBidder = firstBidder,
      .goldenDeal = state_.goldenRingArmed,
      .presenter = &presenter_,
      .onBarrel = state_.onBarrel(rules_),
      .rules = rules_,
      .runningScores = state_.scores,
  });
  // Hands over an ending requested between deals before play starts, and clears it so that it
  // affects one deal only. Later requests go straight to the controller.
  currentDeal_->forcedEnding = std::exchange(pendingForcedEnding_, std::nullopt);
  try {
    // The outcome is kept by value because the controller is destroyed next. From then on
    // currentDeal() is null, so an ending requested while the deal is being scored or shown waits
    // for the next deal.
    DealOutcome outcome = co_await currentDeal_->run();
    currentDeal_.reset();
    co_return outcome;
  } catch (...) {
    // Only clears the deal in progress; the failure goes on to the caller.
    currentDeal_.reset();
    throw;
  }
}

Task<MatchResult> MatchRunner::run() {
  if (started_) throw StateError("a match runner runs once");
  // Set before restoring, so a run that failed on a bad snapshot cannot be started again either.
  started_ = true;
  const DealScorer scorer(rules_);
  int handNo = 0;
  int firstBidder = 0;
  if (restoreFrom_) {
    // restore() does not look at the bidder, so it is tested here first: 0 to 2 pass, and 3 throws
    // with the runner's state still untouched.
    if (restoreFrom_->firstBidder < 0 || restoreFrom_->firstBidder > 2) {
      throw ProtocolException("first bidder out of range: " +
                              std::to_string(restoreFrom_->firstBidder));
    }
    restore(*restoreFrom_);
    handNo = restoreFrom_->handNo;
    firstBidder = restoreFrom_->firstBidder;
  }

  // A restored match resumes its count. A stored number at or above the limit plays no deal and
  // goes straight to the unfinished result.
  for (; handNo < kMaxDealsPerMatch; ++handNo) {
    // Must come before deal(), which uses up the rigged deal or advances deck and generator. Taken
    // later, the snapshot would restart with different cards.
    if (onSnapshot_) onSnapshot_(snapshot(firstBidder, handNo));
    const Deal dealt = deal();
    const DealOutcome outcome = co_await playDeal(dealt, firstBidder);
    // A redeal leaves scores, history, golden ring and first bidder as they are, but the loop
    // still counts it towards the limit.
    if (outcome.redealt) continue;

    // Built after play, so it reflects the state as it stands now, and before updateGoldenRing()
    // can change the ring for the next deal.
    DealScoreInput input = state_.scoreInput(outcome);
    const bool goldenDouble = input.goldenDouble;
    DealScoreResult result;
    if (outcome.distributed) {
      result = scorer.scoreDistributed(input);
    } else {
      if (outcome.points) {
        for (int s = 0; s < 3; ++s) {
          // Tricks and marriages count together: 60 in tricks and 100 in marriages give 160.
          // Without points in the outcome, the input keeps what scoreInput() put there.
          input.dealPoints[s] = outcome.points->trickPoints[s] + outcome.points->marriagePoints[s];
        }
      }
      // Looks at the hands as dealt, before gifts and play; playDeal() received its own copy, so
      // this one is still complete.
      input.fourNinesSeat = fourNinesSeat(dealt);
      result = scorer.score(input);
    }
    applyScores(result);
    updateGoldenRing(result.madeContract);

    const HandRecord record{.declarerSeat = outcome.declarerSeat,
                            .contract = outcome.contract,
                            .madeContract = result.madeContract,
                            .distributed = outcome.distributed,
                            .goldenDouble = goldenDouble,
                            .scoresAfter = toVector(state_.scores),
                            .tookBolt = toVector(result.tookBolt),
                            .scoreEvents = toVector(result.scoreEvents),
                            .barrelAttemptsAfter = toVector(state_.barrelAttempts)};
    // Added before the presenter is awaited and before the winner test, so the final result
    // includes the deciding deal.
    history_.push_back(record);
    co_await presenter_.dealScored(record);

    if (result.winnerSeat) {
      const MatchResult finished{result.winnerSeat, toVector(state_.scores), history_};
      co_await presenter_.matchFinished(finished);
      co_return finished;
    }
    // The opening bid moves on after scored deals only, from seat 0 to 1 to 2 and back to 0.
    firstBidder = (firstBidder + 1) % 3;
  }
  // Reached when the deal limit runs out: the result names no winner, but the presenter is still
  // told that the match is over.
  const MatchResult unfinished{std::nullopt, toVector(state_.scores), history_};
  co_await presenter_.matchFinished(unfinished);
  co_return unfinished;
}

}  // namespace vellisar
