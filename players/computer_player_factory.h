#pragma once
#include <cstdint>
#include <memory>

#include "game/ai_difficulty.h"
#include "game/seat_player.h"

namespace vellisar {

// The client of the background neural worker, which the table game owns while the worker runs.
class NeuralWorkerClient;

// A computer seat of the match: a heuristic player of the difficulty's level and the given play
// style, its generator seeded with the low 32 bits of `seed`. With a running neural worker it is
// a Master player over that worker instead, and the play style is not used.
std::unique_ptr<SeatPlayer> createComputerPlayer(AiDifficulty difficulty,
                                                 NeuralWorkerClient* neuralClient, uint64_t seed,
                                                 int playStyle);

}  // namespace vellisar
