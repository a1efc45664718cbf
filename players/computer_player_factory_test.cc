/*
 * Covers the path without a neural client: the difficulty must map to the right level, and the
 * style and truncated seed must reach the player.
 */
#include "players/computer_player_factory.h"

#include <gtest/gtest.h>

#include "players/heuristic_player.h"

namespace vellisar {
namespace {

TEST(ComputerPlayerFactoryTest, AHeuristicPlayerOfTheLevelWithTheLow32BitsOfItsSeed) {
  struct Case {
    AiDifficulty difficulty;
    uint64_t seed;
    int style;
    int level;
    uint32_t state;
  };
  // The last two seeds do not fit in 32 bits: 6,200,000,002 less 2^32 leaves 1,905,032,706.
  const Case cases[] = {
      {AiDifficulty::easy, 31002, 1, 0, 31002},
      {AiDifficulty::normal, 31003, 2, 1, 31003},
      {AiDifficulty::hard, 5'000'000'000ull * 31 + 2, 1, 2, 381177346},
      // Master without a running neural worker plays the Hard tables.
      {AiDifficulty::master, 6'200'000'002ull, 2, 2, 1905032706},
  };
  for (const Case& c : cases) {
    auto player = createComputerPlayer(c.difficulty, nullptr, c.seed, c.style);
    auto* heuristic = dynamic_cast<HeuristicPlayer*>(player.get());
    ASSERT_NE(heuristic, nullptr);
    EXPECT_EQ(heuristic->level(), c.level) << c.seed;
    EXPECT_EQ(heuristic->playStyle(), c.style) << c.seed;
    // Equality with the seed also shows that creating the player draws nothing from its generator.
    EXPECT_EQ(heuristic->rng().state(), c.state) << c.seed;
  }
}

}  // namespace
}  // namespace vellisar
