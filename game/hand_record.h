#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/enum_names.h"

namespace vellisar {

// What happened to one seat's total in a deal, at most one note per seat and deal.
enum class ScoreEvent {
  none,
  mountedBarrel,
  fellOffBarrel,
  barrelZeroed,
  boltPenalty,
  trap,
  fourNinesBonus
};

inline constexpr EnumNames<ScoreEvent, 7> kScoreEventNames{
    {"none", "mountedBarrel", "fellOffBarrel", "barrelZeroed", "boltPenalty", "trap",
     "fourNinesBonus"}};

// "ScoreEvent.trap"
inline std::string toString(ScoreEvent event) {
  return "ScoreEvent." + std::string(kScoreEventNames.nameOf(event));
}

// One scored deal of the match history. The per-seat lists are the record's own; a record read
// from storage may carry lists of other lengths, so they are vectors.
struct HandRecord {
  int declarerSeat = 0;
  int64_t contract = 0;  // the deal's contract, also when it was given up
  bool madeContract = false;
  bool distributed = false;
  bool goldenDouble = false;
  std::vector<int64_t> scoresAfter{};
  std::vector<bool> tookBolt{};
  std::vector<ScoreEvent> scoreEvents{};
  std::vector<int64_t> barrelAttemptsAfter{};

  bool operator==(const HandRecord&) const = default;
};

// How a match ended: the winner, if a seat won, the final totals and the whole history.
struct MatchResult {
  std::optional<int> winnerSeat{};
  std::vector<int64_t> finalScores{};
  std::vector<HandRecord> history{};

  bool operator==(const MatchResult&) const = default;
};

}  // namespace vellisar
