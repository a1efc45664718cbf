/*
 * Works out the numbers and badges shown at the seats from the history of deals.
 * buildSeatScoreRows counts bolts and distributions over the records and asks
 * countBoltsTowardPenalty for the count to show; computeSeatFigures merges those rows with the
 * presenter's figures, the runner's counters and the overrides. buildSeatBadges turns such figures
 * into an ordered list of badges. Nothing is stored between calls, so the history must be complete
 * and in order.
 */
#include "table/seat_figures.h"

#include <algorithm>

namespace vellisar {
namespace {

template <typename T>
std::optional<T> at(const std::vector<T>& list, size_t j) {
  if (j >= list.size()) return std::nullopt;
  return list[j];
}

int64_t valueAt(const std::vector<int64_t>& list, size_t j) { return at(list, j).value_or(0); }

}  // namespace

// Replays the deals with two counters per seat, t for bolts over the match and r for bolts in a
// row, each starting again at 0 when its penalty falls due. With a limit of 3, the deals bolt, no
// bolt, bolt leave t at 2 and r at 1; with both rules on, the larger, 2, is shown.
std::vector<int64_t> countBoltsTowardPenalty(std::span<const HandRecord> history,
                                             std::vector<int64_t> totalBolts,
                                             const Agreements& agreements) {
  const bool total = agreements.boltsTotalPenalty;
  const bool inARow = agreements.boltsInARowPenalty;
  // With neither rule on, nothing counts towards a penalty, so the plain totals go back without
  // any doubling.
  if (!total && !inARow) return totalBolts;
  const int64_t limit = agreements.zeroWinsInARowLimit;
  const size_t n = totalBolts.size();
  std::vector<int64_t> t(n, 0), r(n, 0);
  for (const HandRecord& record : history) {
    for (size_t j = 0; j < n; ++j) {
      if (!at(record.tookBolt, j).value_or(false)) {
        r[j] = 0;
        continue;
      }
      const bool doubled = record.goldenDouble &&
                           (agreements.doubleBoltsInGolden || agreements.doubleBoltsInHiddenGame);
      const int64_t weight = doubled ? 2 : 1;
      t[j] += weight;
      r[j] += weight;
      // A recorded penalty clears both counters, while reaching the limit clears just a counter
      // whose rule is on. Any surplus is dropped: two doubled bolts at a limit of 3 give 4, then
      // 0.
      const bool penalty = at(record.scoreEvents, j) == ScoreEvent::boltPenalty;
      if (penalty || (total && t[j] >= limit)) t[j] = 0;
      if (penalty || (inARow && r[j] >= limit)) r[j] = 0;
    }
  }
  std::vector<int64_t> shown(n);
  for (size_t j = 0; j < n; ++j)
    shown[j] = total && inARow ? std::max(t[j], r[j]) : total ? t[j] : r[j];
  return shown;
}

std::vector<SeatScoreRow> buildSeatScoreRows(std::span<const HandRecord> history,
                                             const Agreements& agreements,
                                             std::span<const int64_t> scores) {
  const size_t n = scores.size();
  std::vector<int64_t> totalBolts(n, 0);
  std::vector<SeatScoreRow> rows(n);
  for (const HandRecord& record : history) {
    for (size_t j = 0; j < n; ++j) {
      if (at(record.tookBolt, j).value_or(false)) ++totalBolts[j];
    }
    if (record.distributed && record.declarerSeat >= 0 &&
        static_cast<size_t>(record.declarerSeat) < n) {
      ++rows[static_cast<size_t>(record.declarerSeat)].distributions;
    }
  }
  const std::vector<int64_t> shown = countBoltsTowardPenalty(history, totalBolts, agreements);
  for (size_t j = 0; j < n; ++j) {
    rows[j].totalBolts = totalBolts[j];
    rows[j].boltsShown = shown[j];
    // The attempts are those after the last deal, not a sum; the test for an empty history guards
    // back().
    rows[j].barrelTries = history.empty() ? 0 : valueAt(history.back().barrelAttemptsAfter, j);
    rows[j].score = scores[j];
    rows[j].onBarrel = scores[j] == agreements.barrelThreshold;
  }
  return rows;
}

std::vector<StatusBadge> buildSeatBadges(int64_t bolts, int64_t distributions, bool onBarrel,
                                         int64_t barrelTries, bool golden,
                                         std::optional<Suit> trump) {
  std::vector<StatusBadge> badges;
  if (bolts > 0) badges.push_back({"bolt", bolts});
  if (distributions > 0) badges.push_back({"distr", distributions});
  if (onBarrel) {
    // With no try yet the cask badge appears without a number.
    badges.push_back(
        {"cask", barrelTries >= 1 ? std::optional<int64_t>(barrelTries) : std::nullopt});
  }
  if (golden) badges.push_back({"golden", std::nullopt});
  if (trump) badges.push_back({std::string(kSuitNames.nameOf(*trump)), std::nullopt});
  return badges;
}

std::array<SeatFigures, 3> computeSeatFigures(std::span<const HandRecord> history,
                                              const Agreements& agreements,
                                              const PresenterFigures& presenter,
                                              const std::optional<RunnerBoltCounters>& runner,
                                              const std::array<SeatFigureOverrides, 3>& overrides) {
  std::vector<int64_t> scores = presenter.runningScores;
  // Ensures three scores, and with them three rows, so that rows[j] below stays in range.
  scores.resize(3, 0);
  const std::vector<SeatScoreRow> rows = buildSeatScoreRows(history, agreements, scores);
  std::array<SeatFigures, 3> figures;
  for (size_t j = 0; j < 3; ++j) {
    const SeatScoreRow& row = rows[j];
    const SeatFigureOverrides& o = overrides[j];
    SeatFigures& f = figures[j];
    // An override wins over the runner's counters, and those win over the count replayed from the
    // history.
    if (o.bolts) {
      f.bolts = *o.bolts;
    } else if (!runner) {
      f.bolts = row.boltsShown;
    } else {
      const bool total = agreements.boltsTotalPenalty;
      const bool inARow = agreements.boltsInARowPenalty;
      const int64_t count = valueAt(runner->boltCounts, j);
      const int64_t run = valueAt(runner->boltsInARow, j);
      f.bolts = total && inARow ? std::max(count, run)
                : total         ? count
                : inARow        ? run
                                : row.totalBolts;
    }
    f.distributions = o.distributions.value_or(row.distributions);
    f.barrelTries = o.barrelTries.value_or(row.barrelTries);
    f.score = row.score;
    f.dealPoints = valueAt(presenter.dealScores, j);
    f.onBarrel = row.onBarrel;
    f.golden = presenter.goldenDeal;
    if (presenter.trumpSeat && static_cast<size_t>(*presenter.trumpSeat) == j) {
      f.trump = presenter.trumpSuit;
    }
  }
  return figures;
}

}  // namespace vellisar
