/*
 * Builds the table of rows through which the agreements editor reads and changes a rule record.
 * Template accessors supply plain function pointers for single fields; rows whose fields depend on
 * one another then get their own getter, setter, choices or muting test. A caller finds a row
 * through agreementGroups(), reads it with get, and passes a new value to set, which returns a
 * changed copy. The setters do not check the value against the offered choices.
 */
#include "game/agreement_groups.h"

namespace vellisar {
namespace {

// Every shown field is one copyWith can change, so a plain setter is that copy with one field set.
template <int64_t Agreements::*M>
int64_t getInt(const Agreements& a) {
  return a.*M;
}
// The field is a template argument, so each field gets its own function whose address fits the
// row's plain pointer, with no captured state.
template <int64_t Agreements::*M>
Agreements setInt(const Agreements& a, int64_t v) {
  Agreements copy = a;
  copy.*M = v;
  return copy;
}
template <bool Agreements::*M>
bool getBool(const Agreements& a) {
  return a.*M;
}
template <bool Agreements::*M>
Agreements setBool(const Agreements& a, bool v) {
  Agreements copy = a;
  copy.*M = v;
  return copy;
}

// Leaves choicesFor and disabled null: the row then offers its fixed values and is not muted.
// buildGroups() fills them in where a row needs more.
template <int64_t Agreements::*M>
NumericAgreement numeric(std::string_view key, std::vector<int64_t> values) {
  return {key, std::move(values), nullptr, &getInt<M>, &setInt<M>, nullptr};
}
template <bool Agreements::*M>
BooleanAgreement boolean(std::string_view key) {
  return {key, &getBool<M>, &setBool<M>};
}
// The key is the field's own name turned into a string, so key and accessors cannot drift apart.
// The literal also outlives the string_view that refers to it.
#define VELLISAR_NUMERIC(name, ...) numeric<&Agreements::name>(#name, {__VA_ARGS__})
#define VELLISAR_BOOLEAN(name) boolean<&Agreements::name>(#name)

// The barrel keeps its distance from the goal when the goal moves.
Agreements setWinningScore(const Agreements& a, int64_t v) {
  // From 1000 with a barrel at 880, choosing 500 gives 880 + 500 - 1000 = 380; choosing 1000 again
  // gives 380 + 1000 - 500 = 880.
  return a.copyWith({.winningScore = v, .barrelThreshold = a.barrelThreshold + v - a.winningScore});
}

// A trap reads 0 while it is off; writing 0 switches it off and keeps the stored value, so
// switching it on again brings that value back.
int64_t getTrapHigh(const Agreements& a) { return a.trapsEnabled ? a.trapHigh : 0; }
// A nonzero value writes the flag and the value together, so choosing a number also switches the
// trap on.
Agreements setTrapHigh(const Agreements& a, int64_t v) {
  if (v == 0) return a.copyWith({.trapsEnabled = false});
  return a.copyWith({.trapsEnabled = true, .trapHigh = v});
}
int64_t getTrapLow(const Agreements& a) { return a.trapLowEnabled ? a.trapLow : 0; }
Agreements setTrapLow(const Agreements& a, int64_t v) {
  if (v == 0) return a.copyWith({.trapLowEnabled = false});
  // Designated initializers must follow the declaration order, which is why the value comes before
  // its flag here but after it for the upper trap.
  return a.copyWith({.trapLow = v, .trapLowEnabled = true});
}

// An upper trap at or above the barrel can never be reached on the way up.
bool trapHighUnreachable(const Agreements& a) {
  // With the barrel at 380, a trap at 555 mutes the row. A trap that is off does not, whatever
  // value is stored.
  return a.trapsEnabled && a.trapHigh >= a.barrelThreshold;
}
// Either penalty alone is enough to keep the rows that use this test active.
bool boltPenaltiesOff(const Agreements& a) { return !a.boltsTotalPenalty && !a.boltsInARowPenalty; }

// The rows with special behaviour are made first, because their function pointers have to be
// replaced before the rows are copied into the groups.
std::vector<AgreementGroup> buildGroups() {
  NumericAgreement winningScore = VELLISAR_NUMERIC(winningScore, 500, 1000);
  winningScore.set = &setWinningScore;
  NumericAgreement barrelThreshold = VELLISAR_NUMERIC(barrelThreshold, 880, 900);
  // The fixed 880 and 900 are no longer offered once this is set; choices() asks the function for
  // values that follow the record's winning score.
  barrelThreshold.choicesFor = &barrelThresholdChoices;
  // The leading 0 is the choice that switches the trap off; it relies on the getter and setter
  // assigned below.
  NumericAgreement trapHigh = VELLISAR_NUMERIC(trapHigh, 0, 500, 555, 600);
  trapHigh.get = &getTrapHigh;
  trapHigh.set = &setTrapHigh;
  trapHigh.disabled = &trapHighUnreachable;
  NumericAgreement trapLow = VELLISAR_NUMERIC(trapLow, 0, -600, -555, -500);
  trapLow.get = &getTrapLow;
  trapLow.set = &setTrapLow;
  NumericAgreement zeroWinsPenalty = VELLISAR_NUMERIC(zeroWinsPenalty, 0, 120, 125);
  zeroWinsPenalty.disabled = &boltPenaltiesOff;
  NumericAgreement zeroWinsInARowLimit = VELLISAR_NUMERIC(zeroWinsInARowLimit, 3, 4);
  zeroWinsInARowLimit.disabled = &boltPenaltiesOff;

  // The trap flags also have switches of their own under "penalties". Both rows work on the same
  // field, so a change made through one is seen by the other's get.
  return {
      {"scoring",
       {winningScore},
       {VELLISAR_BOOLEAN(mustExceedWinningScore), VELLISAR_BOOLEAN(roundDeclarerOwnGame)}},
      {"barrel",
       {barrelThreshold, VELLISAR_NUMERIC(barrelAttempts, 2, 3, 4, 0),
        VELLISAR_NUMERIC(barrelPenalty, 100, 120, 125),
        VELLISAR_NUMERIC(minOrderOnBarrel, 100, 120, 125)},
       {VELLISAR_BOOLEAN(resetToZeroAfterThreeCasks), VELLISAR_BOOLEAN(knockOthersOffBarrelOnMount),
        VELLISAR_BOOLEAN(singleSeatOnBarrel), VELLISAR_BOOLEAN(oneAttemptOnBarrel)}},
      {"bidding",
       {},
       {VELLISAR_BOOLEAN(forbidJumpBids), VELLISAR_BOOLEAN(allowBiddingWithoutMarriage)}},
      {"penalties",
       {trapHigh, trapLow, zeroWinsPenalty, zeroWinsInARowLimit},
       {VELLISAR_BOOLEAN(trapsEnabled), VELLISAR_BOOLEAN(trapLowEnabled),
        VELLISAR_BOOLEAN(boltsTotalPenalty), VELLISAR_BOOLEAN(boltsInARowPenalty),
        VELLISAR_BOOLEAN(declarerAvoidsBolt)}},
      {"distribution",
       {},
       {VELLISAR_BOOLEAN(flatDistribution60), VELLISAR_BOOLEAN(distributionCostsNothing),
        VELLISAR_BOOLEAN(allowDistributeOnBarrel), VELLISAR_BOOLEAN(allowDistributeInGolden),
        VELLISAR_BOOLEAN(subtract120OnThirdDistribution),
        VELLISAR_BOOLEAN(onlyThreeDistributionsPerGame)}},
      {"trumps",
       {},
       {VELLISAR_BOOLEAN(trumpsFromFirstMoveEnabled), VELLISAR_BOOLEAN(forbidLeadingBorrowedTrump),
        VELLISAR_BOOLEAN(mustTrumpWhenVoid)}},
      {"visibility",
       {},
       {VELLISAR_BOOLEAN(revealWidowToTable), VELLISAR_BOOLEAN(hideWidowOnMinimumBid),
        VELLISAR_BOOLEAN(revealDiscardToTable)}},
      {"goldenRing",
       {VELLISAR_NUMERIC(goldenRingPeriod, 2, 3, 4)},
       {VELLISAR_BOOLEAN(goldenRingEnabled), VELLISAR_BOOLEAN(goldenRingResetScoresOnArm),
        VELLISAR_BOOLEAN(allowRaiseInGolden), VELLISAR_BOOLEAN(doubleMarriageInGolden),
        VELLISAR_BOOLEAN(doubleBoltsInGolden)}},
      {"hiddenGame",
       {},
       {VELLISAR_BOOLEAN(allowHiddenGame), VELLISAR_BOOLEAN(hideWidowInHiddenGame),
        VELLISAR_BOOLEAN(forbidHiddenGameOnBarrel), VELLISAR_BOOLEAN(allowDistributeInHiddenGame),
        VELLISAR_BOOLEAN(allowUnhide), VELLISAR_BOOLEAN(unhiderTakesWidowUncontested),
        VELLISAR_BOOLEAN(capHiddenGameAt240), VELLISAR_BOOLEAN(doubleBoltsInHiddenGame)}},
      {"reshuffle",
       {VELLISAR_NUMERIC(minHandPointsBeforeReshuffle, 0, 10, 14, 20)},
       {VELLISAR_BOOLEAN(reshuffleOnFourNines), VELLISAR_BOOLEAN(reshuffleOnTwoNinesInWidow),
        VELLISAR_BOOLEAN(reshuffleOnFourNinesAfterWidow),
        VELLISAR_BOOLEAN(reshuffleOnlyAtMinimumBid)}},
      {"misc",
       {},
       {VELLISAR_BOOLEAN(fourAcesLeadBonus), VELLISAR_BOOLEAN(fourNinesBonus),
        VELLISAR_BOOLEAN(claimRemainingTricks)}},
  };
}

#undef VELLISAR_NUMERIC
#undef VELLISAR_BOOLEAN

}  // namespace

// Depends on the winning score alone, so a record's current threshold may be neither of the two:
// 850 with a winning score of 1000 is not among 880 and 900.
std::vector<int64_t> barrelThresholdChoices(const Agreements& rules) {
  return {rules.winningScore - 120, rules.winningScore - 100};
}

// The table is built on the first call and stays constant afterwards, so references to its rows
// remain valid for the rest of the program.
const std::vector<AgreementGroup>& agreementGroups() {
  static const std::vector<AgreementGroup> groups = buildGroups();
  return groups;
}

}  // namespace vellisar
