#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/hand_record.h"

namespace vellisar {

// One seat's figures read from the match history.
struct SeatScoreRow {
  int64_t score = 0;
  int64_t boltsShown = 0;  // bolts counting toward the next penalty
  int64_t totalBolts = 0;
  int64_t distributions = 0;
  bool onBarrel = false;
  int64_t barrelTries = 0;
  bool operator==(const SeatScoreRow&) const = default;
};

// A status icon of a seat panel, with its count when it has one.
struct StatusBadge {
  std::string iconName;  // "bolt", "distr", "cask", "golden" or a suit's name
  std::optional<int64_t> count;
  bool operator==(const StatusBadge&) const = default;
};

// Per seat, the bolts that still count toward a penalty under the agreements. The per-seat
// lists of a record are read only within their length: a short record counts nothing for the
// seats it lacks.
std::vector<int64_t> countBoltsTowardPenalty(std::span<const HandRecord> history,
                                             std::vector<int64_t> totalBolts,
                                             const Agreements& agreements);
// One row per seat of `scores`.
std::vector<SeatScoreRow> buildSeatScoreRows(std::span<const HandRecord> history,
                                             const Agreements& agreements,
                                             std::span<const int64_t> scores);
std::vector<StatusBadge> buildSeatBadges(int64_t bolts, int64_t distributions, bool onBarrel,
                                         int64_t barrelTries, bool golden,
                                         std::optional<Suit> trump);

// What one panel shows.
struct SeatFigures {
  int64_t score = 0;
  int64_t dealPoints = 0;
  int64_t bolts = 0;
  int64_t distributions = 0;
  bool onBarrel = false;
  int64_t barrelTries = 0;
  bool golden = false;
  std::optional<Suit> trump;
  bool operator==(const SeatFigures&) const = default;
};

// The live bolt counters of a local match runner, per seat.
struct RunnerBoltCounters {
  std::vector<int64_t> boltCounts;
  std::vector<int64_t> boltsInARow;
};

// The cheats panel's overrides of one seat.
struct SeatFigureOverrides {
  std::optional<int64_t> bolts;
  std::optional<int64_t> distributions;
  std::optional<int64_t> barrelTries;
};

// The presenter's values the panels show.
struct PresenterFigures {
  std::vector<int64_t> runningScores;
  std::vector<int64_t> dealScores;
  bool goldenDeal = false;
  std::optional<Suit> trumpSuit;
  std::optional<int> trumpSeat;
};

// The three panels' figures from the history, the agreements, the presenter's values, the
// runner's counters (none without a local runner) and the cheats overrides.
std::array<SeatFigures, 3> computeSeatFigures(std::span<const HandRecord> history,
                                              const Agreements& agreements,
                                              const PresenterFigures& presenter,
                                              const std::optional<RunnerBoltCounters>& runner,
                                              const std::array<SeatFigureOverrides, 3>& overrides);

}  // namespace vellisar
