#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "players/heuristic_player.h"

namespace vellisar {

// The three computer seats of a seeded match, built the way the table builds its seats: seat s
// plays style s with its generator seeded seatSeed(seed, s + 1). Levels are 0..2 per seat.
std::array<std::unique_ptr<HeuristicPlayer>, 3> makeHeuristicSeats(std::array<int, 3> levels,
                                                                   uint64_t matchSeed);

}  // namespace vellisar
