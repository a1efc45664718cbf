/*
 * Carries the match from one deal to the next: it builds the scorer's input from the standing
 * totals, takes the result back in and keeps the golden-ring count. giveUpChanges() uses the same
 * input and scorer but only reports the differences, so a preview agrees with the real scoring and
 * changes nothing.
 */
#include "game/match_state.h"

namespace vellisar {

void MatchState::applyScores(const DealScoreResult& result) {
  scores = result.scores;
  barrelAttempts = result.barrelAttempts;
  barrelFalls = result.barrelFalls;
  distributionCounts = result.distributionCounts;
  boltCounts = result.boltCounts;
  boltsInARow = result.boltsInARow;
}

void MatchState::updateGoldenRing(bool madeContract, const Agreements& rules) {
  if (!rules.goldenRingEnabled) return;
  if (madeContract) anyMadeOrderSinceGoldenCheck = true;
  handsSinceGoldenCheck += 1;
  // With a period of 3, the first two deals return here and the third decides, after which both
  // counters start again.
  if (handsSinceGoldenCheck < rules.goldenRingPeriod) return;
  if (anyMadeOrderSinceGoldenCheck) {
    goldenRingArmed = false;
  } else {
    goldenRingArmed = true;
    // Only the totals go back to zero; barrel and bolt lists are kept.
    if (rules.goldenRingResetScoresOnArm) scores = {};
  }
  handsSinceGoldenCheck = 0;
  anyMadeOrderSinceGoldenCheck = false;
}

SeatFlags MatchState::onBarrel(const Agreements& rules) const {
  SeatFlags flags{};
  for (int s = 0; s < 3; ++s) flags[s] = scores[s] == rules.barrelThreshold;
  return flags;
}

DealScoreInput MatchState::scoreInput(const DealOutcome& outcome) const {
  return {.scores = scores,
          .barrelAttempts = barrelAttempts,
          .barrelFalls = barrelFalls,
          .boltCounts = boltCounts,
          .boltsInARow = boltsInARow,
          .declarerSeat = outcome.declarerSeat,
          .contract = outcome.contract,
          .goldenDouble = goldenRingArmed || outcome.hiddenGame,
          .dealPoints = {},
          .hiddenGame = outcome.hiddenGame,
          .fourNinesSeat = std::nullopt,
          .distributionCounts = distributionCounts,
          .distributed = outcome.distributed};
}

SeatPoints MatchState::giveUpChanges(const Agreements& rules, int declarerSeat, int64_t contract,
                                     bool hiddenGame) const {
  const DealOutcome outcome{.redealt = false,
                            .contract = contract,
                            .declarerSeat = declarerSeat,
                            .distributed = true,
                            .hiddenGame = hiddenGame,
                            .points = std::nullopt};
  const DealScoreResult result = DealScorer(rules).scoreDistributed(scoreInput(outcome));
  SeatPoints changes{};
  // The scorer returns new totals, so the old ones are subtracted: from 60 to -40 is a change of
  // -100.
  for (int s = 0; s < 3; ++s) changes[s] = result.scores[s] - scores[s];
  return changes;
}

}  // namespace vellisar
