/*
 * Finds the display text for an agreement or a group of agreements from its key. Three constant
 * tables pair keys with AppStrings getters, and labelFrom searches the one that the public
 * function names. The getter is called at lookup time on the strings object passed in, so the
 * tables hold no text and need no change when the language does. Two titles that include a number
 * bypass the tables. An unmatched key is returned as text, which lets a caller detect a missing
 * label by comparing the two.
 */
#include "l10n/agreement_labels.h"

#include <array>

namespace vellisar {

namespace {

using Getter = std::string (AppStrings::*)() const;

// One table row. The key views a string literal, so it stays valid for the whole run.
struct Label {
  std::string_view key;
  // Fits only getters without arguments, which is why a title with a number cannot be a row.
  Getter getter;
};

// Three ids do not follow "agr" + key: agrTrumpsFromFirstMove, agrGoldenRingResetScores and
// agrMinHandPoints. The two titles with a value are handled apart.
constexpr std::array<Label, 43> kTitles{{
    {"resetToZeroAfterThreeCasks", &AppStrings::agrResetToZeroAfterThreeCasks},
    {"roundDeclarerOwnGame", &AppStrings::agrRoundDeclarerOwnGame},
    {"trapsEnabled", &AppStrings::agrTrapsEnabled},
    {"flatDistribution60", &AppStrings::agrFlatDistribution60},
    {"subtract120OnThirdDistribution", &AppStrings::agrSubtract120OnThirdDistribution},
    {"onlyThreeDistributionsPerGame", &AppStrings::agrOnlyThreeDistributionsPerGame},
    {"forbidLeadingBorrowedTrump", &AppStrings::agrForbidLeadingBorrowedTrump},
    {"trumpsFromFirstMoveEnabled", &AppStrings::agrTrumpsFromFirstMove},
    {"allowHiddenGame", &AppStrings::agrAllowHiddenGame},
    {"revealWidowToTable", &AppStrings::agrRevealWidowToTable},
    {"hideWidowOnMinimumBid", &AppStrings::agrHideWidowOnMinimumBid},
    {"revealDiscardToTable", &AppStrings::agrRevealDiscardToTable},
    {"fourAcesLeadBonus", &AppStrings::agrFourAcesLeadBonus},
    {"claimRemainingTricks", &AppStrings::agrClaimRemainingTricks},
    {"goldenRingEnabled", &AppStrings::agrGoldenRingEnabled},
    {"goldenRingResetScoresOnArm", &AppStrings::agrGoldenRingResetScores},
    {"reshuffleOnFourNines", &AppStrings::agrReshuffleOnFourNines},
    {"reshuffleOnTwoNinesInWidow", &AppStrings::agrReshuffleOnTwoNinesInWidow},
    {"knockOthersOffBarrelOnMount", &AppStrings::agrKnockOthersOffBarrelOnMount},
    {"singleSeatOnBarrel", &AppStrings::agrSingleSeatOnBarrel},
    {"forbidJumpBids", &AppStrings::agrForbidJumpBids},
    {"allowBiddingWithoutMarriage", &AppStrings::agrAllowBiddingWithoutMarriage},
    {"mustTrumpWhenVoid", &AppStrings::agrMustTrumpWhenVoid},
    {"trapLowEnabled", &AppStrings::agrTrapLowEnabled},
    {"boltsTotalPenalty", &AppStrings::agrBoltsTotalPenalty},
    {"boltsInARowPenalty", &AppStrings::agrBoltsInARowPenalty},
    {"declarerAvoidsBolt", &AppStrings::agrDeclarerAvoidsBolt},
    {"distributionCostsNothing", &AppStrings::agrDistributionCostsNothing},
    {"allowDistributeOnBarrel", &AppStrings::agrAllowDistributeOnBarrel},
    {"allowDistributeInGolden", &AppStrings::agrAllowDistributeInGolden},
    {"allowRaiseInGolden", &AppStrings::agrAllowRaiseInGolden},
    {"doubleMarriageInGolden", &AppStrings::agrDoubleMarriageInGolden},
    {"doubleBoltsInGolden", &AppStrings::agrDoubleBoltsInGolden},
    {"hideWidowInHiddenGame", &AppStrings::agrHideWidowInHiddenGame},
    {"forbidHiddenGameOnBarrel", &AppStrings::agrForbidHiddenGameOnBarrel},
    {"allowDistributeInHiddenGame", &AppStrings::agrAllowDistributeInHiddenGame},
    {"allowUnhide", &AppStrings::agrAllowUnhide},
    {"unhiderTakesWidowUncontested", &AppStrings::agrUnhiderTakesWidowUncontested},
    {"capHiddenGameAt240", &AppStrings::agrCapHiddenGameAt240},
    {"doubleBoltsInHiddenGame", &AppStrings::agrDoubleBoltsInHiddenGame},
    {"reshuffleOnFourNinesAfterWidow", &AppStrings::agrReshuffleOnFourNinesAfterWidow},
    {"reshuffleOnlyAtMinimumBid", &AppStrings::agrReshuffleOnlyAtMinimumBid},
    {"fourNinesBonus", &AppStrings::agrFourNinesBonus},
}};

// The row count is written out by hand here and in the other tables, so change it together with
// the rows. Too many rows do not compile; too few leave a trailing row with an empty key and a
// null getter, which a search for an empty key would reach and call.
constexpr std::array<Label, 11> kNumericLabels{{
    {"winningScore", &AppStrings::agrWinningScore},
    {"barrelThreshold", &AppStrings::agrBarrelThreshold},
    {"barrelAttempts", &AppStrings::agrBarrelAttempts},
    {"barrelPenalty", &AppStrings::agrBarrelPenalty},
    {"minOrderOnBarrel", &AppStrings::agrMinOrderOnBarrel},
    {"trapHigh", &AppStrings::agrTrapHigh},
    {"trapLow", &AppStrings::agrTrapLow},
    {"goldenRingPeriod", &AppStrings::agrGoldenRingPeriod},
    {"zeroWinsPenalty", &AppStrings::agrZeroWinsPenalty},
    {"zeroWinsInARowLimit", &AppStrings::agrZeroWinsInARowLimit},
    {"minHandPointsBeforeReshuffle", &AppStrings::agrMinHandPoints},
}};

// Kept apart from the titles, so a group key such as "scoring" finds a heading here but comes back
// unchanged from agreementTitle.
constexpr std::array<Label, 11> kGroupLabels{{
    {"scoring", &AppStrings::agrGroupScoring},
    {"barrel", &AppStrings::agrGroupBarrel},
    {"penalties", &AppStrings::agrGroupPenalties},
    {"distribution", &AppStrings::agrGroupDistribution},
    {"trumps", &AppStrings::agrGroupTrumps},
    {"visibility", &AppStrings::agrGroupVisibility},
    {"goldenRing", &AppStrings::agrGroupGoldenRing},
    {"hiddenGame", &AppStrings::agrGroupHiddenGame},
    {"reshuffle", &AppStrings::agrGroupReshuffle},
    {"bidding", &AppStrings::agrGroupBidding},
    {"misc", &AppStrings::agrGroupMisc},
}};

// The size is a template parameter so that one search serves tables of 43 and of 11 rows. It scans
// in order and stops at the first match, so a second row with the same key would never be used.
template <size_t N>
std::string labelFrom(const std::array<Label, N>& table, const AppStrings& strings,
                      std::string_view key) {
  for (const Label& label : table) {
    // The comparison is exact, including case: "Barrel" does not match "barrel". The parentheses
    // around the member access are required, because the call would otherwise bind before the .*
    // operator.
    if (label.key == key) return (strings.*label.getter)();
  }
  // Copies the key, so the result does not depend on how long the caller's view lives.
  return std::string(key);
}

}  // namespace

// The keys with a number are tested before the table search. They have no row in kTitles, so
// without these branches they would come back as bare keys.
std::string agreementTitle(const AppStrings& strings, std::string_view key,
                           const Agreements& rules) {
  // Record values stay within +-10^9, so they fit the getters' int.
  if (key == "mustExceedWinningScore") {
    return strings.agrMustExceedWinningScore(static_cast<int>(rules.winningScore));
  }
  if (key == "oneAttemptOnBarrel") {
    // The number shown is the bid limit without a marriage, not a barrel setting: with a limit of
    // 140 the English title speaks of a failed contract above 140.
    return strings.agrOneAttemptOnBarrel(static_cast<int>(rules.maxBidWithoutMarriage));
  }
  return labelFrom(kTitles, strings, key);
}

// Boolean keys are not searched here, so "allowHiddenGame" comes back as it is.
std::string numericAgreementLabel(const AppStrings& strings, std::string_view key) {
  return labelFrom(kNumericLabels, strings, key);
}

// Takes group keys only; an agreement's own key finds nothing in this table.
std::string agreementGroupLabel(const AppStrings& strings, std::string_view key) {
  return labelFrom(kGroupLabels, strings, key);
}

}  // namespace vellisar
