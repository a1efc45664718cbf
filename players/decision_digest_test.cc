// Seeded whole matches whose every decision and every table event is folded into one digest per
// match. The digests were recorded from a run; a change that alters a single bid, gift, card,
// claim or search answer anywhere in these matches changes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "game/decision_log.h"
#include "game/hand_record_json.h"
#include "game/match_runner.h"
#include "game/recording_seat_player.h"
#include "players/heuristic_match.h"
#include "players/match_test_support.h"
#include "players/model_bundle.h"
#include "players/model_writer.h"
#include "players/neural_player.h"
#include "players/random_net.h"

namespace vellisar {
namespace {

struct Transcript {
  uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a
  size_t decisions = 0;
  size_t claims = 0;

  void add(const std::string& text) {
    for (unsigned char ch : text) digest = (digest ^ ch) * 0x100000001b3ull;
    digest = (digest ^ 0xff) * 0x100000001b3ull;  // ends the item: "ab","c" differs from "a","bc"
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
  }
};

Transcript playAndDigest(std::array<SeatPlayer*, 3> seats, uint64_t seed, Agreements rules) {
  DecisionLog log;
  RecordingSeatPlayer r0(*seats[0], log), r1(*seats[1], log), r2(*seats[2], log);
  VirtualScheduler clock;
  testing::DealYieldingPresenter presenter(clock);
  MatchRunner runner({&r0, &r1, &r2}, presenter, nullptr, std::nullopt, LcgRandom(seed),
                     std::move(rules));
  const MatchResult result = testing::runTask(runner.run(), clock);
  Transcript t;
  t.decisions = log.size();
  for (const Decision& d : log.entries()) t.add(d.toJson().dump());
  for (const std::string& e : presenter.events) t.add(e);
  t.claims = presenter.eventsStartingWith("remainingTricksClaimed").size();
  for (const HandRecord& h : result.history) t.add(toJson(h).dump());
  return t;
}

Agreements houseRules() {
  Agreements r;
  r.allowHiddenGame = true;
  r.allowUnhide = true;
  r.fourAcesLeadBonus = true;
  r.trumpsFromFirstMoveEnabled = true;
  r.forbidLeadingBorrowedTrump = true;
  r.claimRemainingTricks = true;
  r.goldenRingEnabled = true;
  return r;
}

Agreements otherHouseRules() {
  Agreements r;
  r.claimRemainingTricks = true;
  r.mustTrumpWhenVoid = false;
  r.roundDeclarerOwnGame = true;
  r.forbidJumpBids = true;
  r.onlyThreeDistributionsPerGame = true;
  r.subtract120OnThirdDistribution = true;
  return r;
}

TEST(DecisionDigestTest, SeededHeuristicMatchesDecideAsRecorded) {
  struct Case {
    const char* name;
    std::array<int, 3> levels;
    uint64_t seed;
    Agreements rules;
    const char* digest;
  };
  const Case cases[] = {
      {"three Hard seats", {2, 2, 2}, 1, {}, "d32b8eb0bbf38374"},
      {"three Hard seats, another seed", {2, 2, 2}, 2, {}, "c50751a92e148538"},
      {"all three levels", {0, 1, 2}, 3, {}, "135f6bf2daf22300"},
      {"Hard seats, house rules with claims", {2, 2, 1}, 4, houseRules(), "645891bed0f45e50"},
      {"Hard seats, no duty to trump, rounded own game",
       {2, 0, 2},
       5,
       otherHouseRules(),
       "b4822fa7bc6550a7"},
  };
  for (const Case& c : cases) {
    auto seats = makeHeuristicSeats(c.levels, c.seed);
    const Transcript t =
        playAndDigest({seats[0].get(), seats[1].get(), seats[2].get()}, c.seed, c.rules);
    EXPECT_GT(t.decisions, 50u) << c.name;
    if (c.rules.claimRemainingTricks) {
      EXPECT_GT(t.claims, 0u) << c.name;
    }
    EXPECT_EQ(t.hex(), c.digest) << c.name;
  }
}

// A Master seat over seeded fixture nets, searching in this thread. Its search stops on the world
// count alone, never on the clock, so the digest does not depend on the machine's load.
TEST(DecisionDigestTest, SeededMatchWithAMasterSeatDecidesAsRecorded) {
  const auto hand = writeModelFile(randomNet({kHandFeatureCount, 16, kHandOutputCount}, true, 2));
  const auto play = writeModelFile(randomNet({kPlayFeatureCount, 16, kPlayOutputCount}, true, 1));
  const auto world =
      writeModelFile(randomNet({kWorldFeatureCount, 16, kWorldOutputCount}, true, 3));
  ModelBundle bundle = ModelBundle::load(hand, play, std::span<const std::uint8_t>(world));
  const uint64_t seed = 6;
  NeuralPlayer master(bundle, LcgRandom(seatSeed(seed, 1)));
  master.searchSettings().timeBudget = std::chrono::hours(1);
  auto heuristic = makeHeuristicSeats({2, 1, 2}, seed);
  Agreements rules;
  rules.winningScore = 500;
  rules.claimRemainingTricks = true;
  const Transcript t =
      playAndDigest({&master, heuristic[1].get(), heuristic[2].get()}, seed, rules);
  EXPECT_GT(t.decisions, 50u);
  EXPECT_GT(t.claims, 0u);
  EXPECT_EQ(t.hex(), "24661699ac6ed303");
}

}  // namespace
}  // namespace vellisar
