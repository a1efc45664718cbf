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
  if (handsSinceGoldenCheck < rules.goldenRingPeriod) return;
  if (anyMadeOrderSinceGoldenCheck) {
    goldenRingArmed = false;
  } else {
    goldenRingArmed = true;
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

}  // namespace vellisar
