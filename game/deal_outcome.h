#pragma once
#include <array>
#include <optional>

#include "game/decision_requests.h"

namespace vellisar {

// The points of a played deal as they count for the round.
struct DealPoints {
  std::array<Points, 3> trickPoints{};
  std::array<Points, 3> marriagePoints{};

  bool operator==(const DealPoints&) const = default;
};

// The result of one deal, made by the deal controller and scored by the scorer.
struct DealOutcome {
  bool redealt = false;
  Points contract = 0;
  int declarerSeat = 0;
  bool distributed = false;
  bool hiddenGame = false;
  std::optional<DealPoints> points;  // none after a redeal or a give-up

  bool operator==(const DealOutcome&) const = default;
};

}  // namespace vellisar
