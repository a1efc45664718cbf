/*
 * Builds the three heuristic seats of one match, each with its own level, style and generator, so
 * a single match seed fixes all their draws.
 */
#include "players/heuristic_match.h"

#include "game/lcg_random.h"

namespace vellisar {

std::array<std::unique_ptr<HeuristicPlayer>, 3> makeHeuristicSeats(std::array<int, 3> levels,
                                                                   uint64_t matchSeed) {
  std::array<std::unique_ptr<HeuristicPlayer>, 3> seats;
  for (int s = 0; s < 3; ++s) {
    seats[s] =
        std::make_unique<HeuristicPlayer>(levels[s], s, LcgRandom(seatSeed(matchSeed, s + 1)));
  }
  return seats;
}

}  // namespace vellisar
