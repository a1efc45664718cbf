#include "players/computer_player_factory.h"

#include "base/errors.h"
#include "game/lcg_random.h"
#include "players/heuristic_player.h"

namespace vellisar {

std::unique_ptr<SeatPlayer> createComputerPlayer(AiDifficulty difficulty,
                                                 NeuralWorkerClient* neuralClient, uint64_t seed,
                                                 int playStyle) {
  const LcgRandom rng(static_cast<uint32_t>(seed));
  if (neuralClient) throw StateError("the Master player needs the neural worker's player");
  return std::make_unique<HeuristicPlayer>(aiLevel(difficulty), playStyle, rng);
}

}  // namespace vellisar
