/*
 * Works out the new totals on a private ScoreSheet that starts as a copy of the input. The first
 * loop in score settles the contract and the defenders' points; the later steps each read the
 * totals the earlier ones left, so moving a step changes results. Tests for who was on the barrel
 * before the deal go back to the untouched input instead. A given-up deal is rewritten as a failed
 * contract and sent through the same path.
 */
#include "game/deal_scorer.h"

#include <algorithm>

namespace vellisar {

// Holds one event per seat, so a later step overwrites what an earlier one noted, and only the
// last survives.
struct DealScorer::ScoreSheet {
  SeatPoints scores;
  SeatPoints barrelAttempts;
  SeatPoints barrelFalls;
  std::array<ScoreEvent, 3> events{};
  SeatFlags mounted{};
};

// Rounds the magnitude and puts the sign back, so -103 mirrors 103. The division truncates, and
// the remainder must exceed step / 2 to go up: with step 10, 105 stays at 100 and 106 becomes 110.
int64_t DealScorer::round(int64_t value) const {
  const int64_t step = rules_.roundToNearest;
  // A step of 0 or 1 means no rounding; leaving here also keeps 0 out of the division.
  if (step <= 1) return value;
  const int64_t m = value < 0 ? -value : value;
  int64_t q = m / step * step;
  if (m - q > step / 2) q += step;
  return value < 0 ? -q : q;
}

// A total that crosses the threshold from below stops exactly on it: with a threshold of 880, 860
// + 100 gives 880, not 960. Landing on it exactly counts as mounting too.
void DealScorer::addCapped(ScoreSheet& sheet, int seat, int64_t change) const {
  const int64_t old = sheet.scores[seat];
  int64_t next = old + change;
  if (old < rules_.barrelThreshold && next >= rules_.barrelThreshold) {
    next = rules_.barrelThreshold;
    sheet.mounted[seat] = true;
    sheet.events[seat] = ScoreEvent::mountedBarrel;
  }
  sheet.scores[seat] = next;
}

// Moves the seat to the target and restarts its attempts. When the third-fall rule applies, zero
// replaces the target and the fall count starts again.
void DealScorer::fallOffBarrel(ScoreSheet& sheet, int seat, int64_t target) const {
  sheet.scores[seat] = target;
  sheet.barrelAttempts[seat] = 0;
  sheet.events[seat] = ScoreEvent::fellOffBarrel;
  sheet.barrelFalls[seat] += 1;
  if (rules_.resetToZeroAfterThreeCasks && sheet.barrelFalls[seat] >= 3) {
    sheet.scores[seat] = 0;
    sheet.barrelFalls[seat] = 0;
    sheet.events[seat] = ScoreEvent::barrelZeroed;
  }
}

void DealScorer::countAttempt(ScoreSheet& sheet, int seat) const {
  // A limit of zero or less turns the rule off and leaves the stored count as it was.
  if (rules_.barrelAttempts <= 0) return;
  sheet.barrelAttempts[seat] += 1;
  if (sheet.barrelAttempts[seat] >= rules_.barrelAttempts) {
    fallOffBarrel(sheet, seat, rules_.barrelThreshold - rules_.barrelPenalty);
  }
}

DealScorer::BoltTally DealScorer::scoreBolts(ScoreSheet& sheet, const DealScoreInput& deal,
                                             std::optional<int> fourNinesSeat) const {
  BoltTally tally{deal.boltCounts, deal.boltsInARow};
  const int64_t factor = deal.goldenDouble ? 2 : 1;
  for (int s = 0; s < 3; ++s) {
    // Looks at the total before the deal, so a seat that has just fallen off is still exempt and
    // its counters stay as they were.
    if (deal.scores[s] == rules_.barrelThreshold) continue;
    // Uses unrounded points: 2 points may round to 0 for the total but still end the row. A paid
    // four-nines bonus ends it as well.
    if (deal.dealPoints[s] != 0 || fourNinesSeat == s) {
      tally.boltsInARow[s] = 0;
      continue;
    }
    // Skipping here neither adds a bolt nor resets the declarer's row.
    if (s == deal.declarerSeat && (rules_.declarerAvoidsBolt || deal.distributed)) continue;
    const bool doubled = (deal.goldenDouble && rules_.doubleBoltsInGolden) ||
                         (deal.hiddenGame && rules_.doubleBoltsInHiddenGame);
    const int64_t worth = doubled ? 2 : 1;
    tally.boltCounts[s] += worth;
    tally.boltsInARow[s] += worth;
    tally.tookBolt[s] = true;
    // A doubled bolt can jump past the limit, as from 2 to 4 with a limit of 3, hence the >=
    // tests.
    const bool totalHit =
        rules_.boltsTotalPenalty && tally.boltCounts[s] >= rules_.zeroWinsInARowLimit;
    const bool rowHit =
        rules_.boltsInARowPenalty && tally.boltsInARow[s] >= rules_.zeroWinsInARowLimit;
    // Reaching both limits at once costs a single penalty; each counter is then reset only by its
    // own limit.
    if (totalHit || rowHit) {
      sheet.scores[s] -= rules_.zeroWinsPenalty * factor;
      sheet.events[s] = ScoreEvent::boltPenalty;
    }
    if (totalHit) tally.boltCounts[s] = 0;
    if (rowHit) tally.boltsInARow[s] = 0;
  }
  return tally;
}

void DealScorer::applyBarrelSeatRules(ScoreSheet& sheet, const SeatPoints& scoresBefore) const {
  const int64_t threshold = rules_.barrelThreshold;
  const int64_t fallTarget = threshold - rules_.barrelPenalty;
  if (rules_.knockOthersOffBarrelOnMount &&
      std::ranges::find(sheet.mounted, true) != sheet.mounted.end()) {
    for (int s = 0; s < 3; ++s) {
      // Spares seats that mounted in this same deal, and needs the seat to be on the threshold
      // both before and after scoring.
      if (!sheet.mounted[s] && scoresBefore[s] == threshold && sheet.scores[s] == threshold) {
        fallOffBarrel(sheet, s, fallTarget);
      }
    }
  }
  // Counts after the knocks above, so it sees only the seats still on the threshold. Clearing the
  // mounted flag keeps the result from reporting a mount that was undone.
  if (rules_.singleSeatOnBarrel && std::ranges::count(sheet.scores, threshold) >= 2) {
    for (int s = 0; s < 3; ++s) {
      if (sheet.scores[s] != threshold) continue;
      fallOffBarrel(sheet, s, fallTarget);
      sheet.mounted[s] = false;
    }
  }
}

DealScoreResult DealScorer::score(const DealScoreInput& deal) const {
  const int64_t threshold = rules_.barrelThreshold;
  const int64_t factor = deal.goldenDouble ? 2 : 1;
  ScoreSheet sheet{deal.scores, deal.barrelAttempts, deal.barrelFalls};
  DealScoreResult result;

  for (int s = 0; s < 3; ++s) {
    const bool onBarrel = deal.scores[s] == threshold;
    if (s != deal.declarerSeat) {
      // A defender on the barrel gets no points from the deal; it only uses up an attempt, which
      // may make it fall.
      if (onBarrel) {
        countAttempt(sheet, s);
      } else {
        addCapped(sheet, s, round(deal.dealPoints[s]) * factor);
      }
      continue;
    }
    const int64_t points =
        rules_.roundDeclarerOwnGame ? round(deal.dealPoints[s]) : deal.dealPoints[s];
    // The declarer's points only decide success; the total moves by the contract, whatever was
    // taken above it.
    result.madeContract = !deal.distributed && points >= deal.contract;
    const int64_t change = (result.madeContract ? deal.contract : -deal.contract) * factor;
    if (!onBarrel) {
      addCapped(sheet, s, change);
    } else if (result.madeContract) {
      const int64_t minimum = rules_.forbidJumpBids ? rules_.barrelMinimumContract() : 0;
      if (deal.contract < minimum) {
        countAttempt(sheet, s);
      } else {
        sheet.scores[s] = rules_.winningScore + (rules_.mustExceedWinningScore ? 1 : 0);
        result.winnerSeat = s;
      }
    } else if (rules_.oneAttemptOnBarrel && deal.contract > rules_.maxBidWithoutMarriage) {
      // Falls by the larger of the doubled contract and the barrel penalty: a golden 140 drops 280
      // from 880 to 600.
      fallOffBarrel(sheet, s,
                    threshold - std::max(change < 0 ? -change : change, rules_.barrelPenalty));
    } else {
      countAttempt(sheet, s);
    }
  }

  std::optional<int> fourNinesSeat;
  // Reads the total after the contract step, so a seat that has just mounted or won gets no bonus,
  // while one that has just fallen below the threshold can.
  if (rules_.fourNinesBonus && deal.fourNinesSeat &&
      sheet.scores[*deal.fourNinesSeat] < threshold) {
    const int s = *deal.fourNinesSeat;
    fourNinesSeat = s;
    if (sheet.events[s] == ScoreEvent::none) sheet.events[s] = ScoreEvent::fourNinesBonus;
    sheet.scores[s] += kFourNinesBonus;
    if (sheet.scores[s] >= threshold) {
      sheet.scores[s] = threshold;
      sheet.mounted[s] = true;
      sheet.events[s] = ScoreEvent::mountedBarrel;
    }
  }

  const BoltTally bolts = scoreBolts(sheet, deal, fourNinesSeat);
  applyBarrelSeatRules(sheet, deal.scores);

  // Runs after every other change, so a total brought onto a trap by a penalty is caught too.
  for (int s = 0; s < 3; ++s) {
    const int64_t total = sheet.scores[s];
    if ((rules_.trapsEnabled && total == rules_.trapHigh) ||
        (rules_.trapLowEnabled && rules_.trapLow != 0 && total == rules_.trapLow)) {
      sheet.scores[s] = 0;
      sheet.events[s] = ScoreEvent::trap;
    }
  }
  for (int s = 0; s < 3; ++s) {
    // Attempts survive only for a seat that was on the barrel already and stayed there.
    if (sheet.scores[s] != threshold || sheet.mounted[s]) sheet.barrelAttempts[s] = 0;
  }

  result.scores = sheet.scores;
  result.barrelAttempts = sheet.barrelAttempts;
  result.barrelFalls = sheet.barrelFalls;
  result.scoreEvents = sheet.events;
  result.mounted = sheet.mounted;
  result.distributionCounts = deal.distributionCounts.value_or(SeatPoints{});
  result.boltCounts = bolts.boltCounts;
  result.boltsInARow = bolts.boltsInARow;
  result.tookBolt = bolts.tookBolt;
  return result;
}

DistributionSettlement DealScorer::distributionSettlement(int64_t previousDistributions,
                                                          int64_t contract) const {
  DistributionSettlement settlement;
  if (rules_.flatDistribution60) {
    settlement.opponentGain = 60;
  } else {
    // Up to the next multiple of 10, then halved: 105 gives 55.
    int64_t tens = contract / 10;
    if (contract % 10 > 0) ++tens;
    settlement.opponentGain = tens * 10 / 2;
  }
  if (rules_.distributionCostsNothing) {
    // Free distribution is tested first and so overrides the third-distribution charge.
    settlement.declarerLoss = 0;
  } else if (rules_.subtract120OnThirdDistribution && (previousDistributions + 1) % 3 == 0) {
    settlement.declarerLoss = rules_.barrelPenalty;
  } else {
    settlement.declarerLoss = contract;
  }
  return settlement;
}

DealScoreResult DealScorer::scoreDistributed(const DealScoreInput& deal) const {
  SeatPoints counts = deal.distributionCounts.value_or(SeatPoints{});
  // Must read the count before it is raised below, since the settlement adds this distribution
  // itself.
  const DistributionSettlement settlement =
      distributionSettlement(counts[deal.declarerSeat], deal.contract);
  counts[deal.declarerSeat] += 1;

  DealScoreInput given = deal;
  // With the distributed flag set, score takes the failed branch and subtracts this loss, doubled
  // in a golden deal. The opponents' gains are rounded and doubled there like ordinary points.
  given.contract = settlement.declarerLoss;
  for (int s = 0; s < 3; ++s) {
    given.dealPoints[s] = s == deal.declarerSeat ? 0 : settlement.opponentGain;
  }
  given.distributed = true;
  given.fourNinesSeat = std::nullopt;
  given.distributionCounts = std::nullopt;

  DealScoreResult result = score(given);
  result.madeContract = false;
  result.distributionCounts = counts;
  return result;
}

}  // namespace vellisar
