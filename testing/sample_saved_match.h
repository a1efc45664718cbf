#pragma once
#include <cstdint>
#include <string>

#include "game/card.h"
#include "game/saved_match.h"

namespace vellisar::testing {

// A saved game that reads back: a whole deck and three entries per seat list.
inline SavedMatch sampleSavedMatch(int64_t seed) {
  SavedMatch saved;
  saved.matchSeed = seed;
  saved.match.deck = newDeck();
  for (auto* list :
       {&saved.match.scores, &saved.match.barrelAttempts, &saved.match.barrelFalls,
        &saved.match.distributionCounts, &saved.match.boltCounts, &saved.match.boltsInARow}) {
    *list = {0, 0, 0};
  }
  return saved;
}

inline std::string sampleSavedMatchText(int64_t seed) {
  return sampleSavedMatch(seed).toJson().dump();
}

}  // namespace vellisar::testing
