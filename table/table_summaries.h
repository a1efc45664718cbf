#pragma once
#include <array>
#include <optional>
#include <vector>

#include "game/card.h"
#include "game/decision_requests.h"
#include "game/hand_record.h"

namespace vellisar {

// What the round-over panel shows of a scored deal.
struct RoundSummary {
  int declarerSeat = 0;
  Points contract = 0;
  bool madeContract = false;
  bool distributed = false;
  bool goldenDouble = false;
  // The record's totals minus those at the deal's start.
  std::vector<Points> deltas{};
  std::vector<Points> scoresAfter{};
  // Empty when the deal was not played out.
  std::vector<Points> trickPoints{};
  std::vector<Points> marriagePoints{};
  std::vector<ScoreEvent> scoreEvents{};
};

// What the game-over panel shows.
struct MatchSummary {
  std::optional<int> winner{};
  std::vector<Points> finalScores{};
  std::vector<HandRecord> history{};
};

}  // namespace vellisar
