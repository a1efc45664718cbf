/*
 * Plays whole matches between three heuristic seats and checks how they end. One test pins the
 * exact result of a seeded match; the others ask only that matches finish or leave a history under
 * varied levels and rules. The match seed feeds both the seats' generators and the match itself,
 * so a run can be repeated.
 */
#include "players/heuristic_match.h"

#include <gtest/gtest.h>

#include "players/match_test_support.h"

namespace vellisar {
namespace {

MatchResult playMatch(std::array<int, 3> levels, uint64_t seed, Agreements rules = {}) {
  // The array owns the players while the match gets raw pointers, so it has to live until
  // playWholeMatch returns.
  auto seats = makeHeuristicSeats(levels, seed);
  return testing::playWholeMatch({seats[0].get(), seats[1].get(), seats[2].get()}, seed,
                                 std::move(rules));
}

TEST(HeuristicMatchTest, GoldenMatchOfAllThreeLevels) {
  const MatchResult result = playMatch({0, 1, 2}, 20261216);
  std::vector<std::pair<int, int64_t>> firstDeals;
  // The size check stops a short history from being read past its end; the comparison below then
  // fails instead.
  for (size_t i = 0; i < 6 && i < result.history.size(); ++i)
    firstDeals.emplace_back(result.history[i].declarerSeat, result.history[i].contract);
  // Pinned from a run: any change of what the seats draw, or when, moves these.
  EXPECT_EQ(result.winnerSeat, std::optional<int>(2));
  EXPECT_EQ(result.finalScores, (std::vector<int64_t>{835, -540, 1000}));
  EXPECT_EQ(result.history.size(), 12u);
  EXPECT_EQ(firstDeals, (std::vector<std::pair<int, int64_t>>{
                            {0, 230}, {1, 100}, {2, 100}, {0, 210}, {1, 100}, {2, 235}}));
}

TEST(HeuristicMatchTest, EveryLevelCombinationPlaysToTheEnd) {
  // Shorter matches keep the 27 of them quick, barrel included.
  Agreements rules;
  rules.winningScore = 500;
  rules.barrelThreshold = 380;
  uint64_t seed = 1;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      for (int c = 0; c < 3; ++c) {
        // Seeds run with the combinations: levels 0, 0, 0 play seed 1 and levels 2, 2, 2 play seed
        // 27.
        const MatchResult result = playMatch({a, b, c}, seed++, rules);
        EXPECT_TRUE(result.winnerSeat.has_value()) << a << b << c;
        EXPECT_FALSE(result.history.empty());
      }
    }
  }
}

TEST(HeuristicMatchTest, PlaysUnderOtherHouseRules) {
  Agreements rules;
  rules.allowHiddenGame = true;
  rules.allowUnhide = true;
  rules.fourAcesLeadBonus = true;
  rules.trumpsFromFirstMoveEnabled = true;
  rules.forbidLeadingBorrowedTrump = true;
  rules.forbidJumpBids = true;
  rules.claimRemainingTricks = true;
  rules.onlyThreeDistributionsPerGame = true;
  rules.subtract120OnThirdDistribution = true;
  rules.roundDeclarerOwnGame = true;
  rules.goldenRingEnabled = true;
  rules.mustTrumpWhenVoid = false;
  for (uint64_t seed = 100; seed < 103; ++seed) {
    const MatchResult result = playMatch({2, 1, 0}, seed, rules);
    EXPECT_FALSE(result.history.empty());
  }
}

}  // namespace
}  // namespace vellisar
