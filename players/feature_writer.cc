/*
 * Fills a flat float buffer from left to right, keeping a running position. A write advances by a
 * fixed width even when it stores nothing, so later features stay at the same index whatever the
 * input. Flags, one-hots and card sets store only their 1s and rely on the buffer having been
 * zeroed, which cleared does.
 */
#include "players/feature_writer.h"

#include <algorithm>

namespace vellisar {

FeatureWriter FeatureWriter::cleared(std::span<float> buffer) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  return FeatureWriter(buffer);
}

// Clamping happens in double, before the narrowing to float.
void FeatureWriter::writeScaled(double x) {
  set(position_++, static_cast<float>(std::clamp(x, -1.0, 1.0)));
}

void FeatureWriter::writeFlag(bool on) {
  if (on) set(position_, 1.0f);
  ++position_;
}

// An absent or out-of-range value leaves the whole block zero: with width 4, a value of 3 marks
// the last position and 4 marks none.
void FeatureWriter::writeOneHot(std::optional<int> value, int width) {
  if (value && *value >= 0 && *value < width) set(position_ + *value, 1.0f);
  position_ += width;
}

void FeatureWriter::writeCard(std::optional<Card> card) {
  writeOneHot(card ? std::optional<int>(card->code()) : std::nullopt, kCardCount);
}

// Cards are placed by code, so their order and repeats make no difference.
void FeatureWriter::writeCards(std::span<const Card> cards) {
  for (Card c : cards) set(position_ + c.code(), 1.0f);
  position_ += kCardCount;
}

// Bit r of suit s lands at 6 * s + r: bit 4 of suit 2 is position 16 of the block.
void FeatureWriter::writeSuitMasks(const SuitMasks& masks) {
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 0; rank < 6; ++rank) writeFlag(masks[suit] & (1 << rank));
  }
}

// The order of these calls is the layout: inserting or moving one shifts the features after it.
void FeatureWriter::writeAgreements(const Agreements& a) {
  const auto scaled = [this](int64_t value, double by) {
    writeScaled(static_cast<double>(value) / by);
  };
  scaled(a.winningScore, 2000);
  writeFlag(a.mustExceedWinningScore);
  scaled(a.barrelThreshold, 1000);
  // Without the substitution 0 would sit at the low end of the scale. As 6 it gives 1.2, clamped
  // to 1, the same as 5 attempts.
  scaled(a.barrelAttempts == 0 ? 6 : a.barrelAttempts, 5);
  scaled(a.barrelPenalty, 200);
  scaled(a.minOrderOnBarrel, 200);
  writeFlag(a.resetToZeroAfterThreeCasks);
  writeFlag(a.knockOthersOffBarrelOnMount);
  writeFlag(a.singleSeatOnBarrel);
  writeFlag(a.oneAttemptOnBarrel);
  writeFlag(a.roundDeclarerOwnGame);
  writeFlag(a.trapsEnabled);
  scaled(a.trapHigh, 1000);
  scaled(a.trapLow, 1000);
  writeFlag(a.trapLowEnabled);
  scaled(a.zeroWinsPenalty, 200);
  scaled(a.zeroWinsInARowLimit, 5);
  writeFlag(a.boltsTotalPenalty);
  writeFlag(a.boltsInARowPenalty);
  writeFlag(a.declarerAvoidsBolt);
  writeFlag(a.flatDistribution60);
  writeFlag(a.subtract120OnThirdDistribution);
  writeFlag(a.onlyThreeDistributionsPerGame);
  scaled(a.distributionsPerGame, 5);
  writeFlag(a.distributionCostsNothing);
  writeFlag(a.allowDistributeOnBarrel);
  writeFlag(a.allowDistributeInGolden);
  writeFlag(a.allowDistributeInHiddenGame);
  writeFlag(a.forbidLeadingBorrowedTrump);
  writeFlag(a.trumpsFromFirstMoveEnabled);
  writeFlag(a.mustTrumpWhenVoid);
  writeFlag(a.fourAcesLeadBonus);
  writeFlag(a.fourNinesBonus);
  writeFlag(a.forbidJumpBids);
  writeFlag(a.allowBiddingWithoutMarriage);
  writeFlag(a.goldenRingEnabled);
  scaled(a.goldenRingPeriod, 10);
  writeFlag(a.goldenRingResetScoresOnArm);
  writeFlag(a.allowRaiseInGolden);
  writeFlag(a.doubleMarriageInGolden);
  writeFlag(a.doubleBoltsInGolden);
  writeFlag(a.allowHiddenGame);
  writeFlag(a.forbidHiddenGameOnBarrel);
  writeFlag(a.allowUnhide);
  writeFlag(a.unhiderTakesWidowUncontested);
  writeFlag(a.capHiddenGameAt240);
  writeFlag(a.doubleBoltsInHiddenGame);
  writeFlag(a.reshuffleOnFourNines);
  writeFlag(a.reshuffleOnTwoNinesInWidow);
  writeFlag(a.reshuffleOnFourNinesAfterWidow);
  writeFlag(a.reshuffleOnlyAtMinimumBid);
  scaled(a.minHandPointsBeforeReshuffle, 120);
}

}  // namespace vellisar
