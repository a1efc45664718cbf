/*
 * Copies the four house rules a rollout needs from the full agreements, and counts held cards over
 * the twelve suit masks.
 */
#include "players/rollout_state.h"

namespace vellisar {

SimRules SimRules::fromAgreements(const Agreements& rules) {
  return {rules.trumpsFromFirstMoveEnabled, rules.forbidLeadingBorrowedTrump,
          rules.mustTrumpWhenVoid, rules.fourAcesLeadBonus};
}

int RolloutState::cardsLeft() const {
  int n = 0;
  for (const SuitMasks& hand : hands) {
    for (int mask : hand) n += cardsInSuitMask(mask);
  }
  return n;
}

}  // namespace vellisar
