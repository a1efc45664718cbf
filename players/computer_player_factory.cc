/*
 * Picks the kind of computer seat once, at creation: a null client or an already stopped one gives
 * the heuristic player.
 */
#include "players/computer_player_factory.h"

#include "game/lcg_random.h"
#include "players/heuristic_player.h"
#include "players/neural_player.h"
#include "players/neural_worker.h"

namespace vellisar {

std::unique_ptr<SeatPlayer> createComputerPlayer(AiDifficulty difficulty,
                                                 NeuralWorkerClient* neuralClient, uint64_t seed,
                                                 int playStyle) {
  const LcgRandom rng(static_cast<uint32_t>(seed));
  // The null test has to come first, since stopped() is called through the pointer.
  if (neuralClient && !neuralClient->stopped()) return std::make_unique<MasterPlayer>(*neuralClient, rng);
  return std::make_unique<HeuristicPlayer>(aiLevel(difficulty), playStyle, rng);
}

}  // namespace vellisar
