/*
 * Runs TableMatch against a fake table on virtual time and inspects what startMatch built. Each
 * test starts a game through Fixture, lets the scheduler run and compares the recorded table
 * steps, the presenter or the seats. Local games set holdWhen first, so that the match stops at
 * the human's question instead of playing on. One test starts a neural worker and therefore has to
 * serve the GLib main context as well.
 */
#include "app/table_match.h"

#include <gtest/gtest.h>

#include "app/fake_match_table.h"
#include "players/heuristic_player.h"
#include "players/model_fixtures.h"
#include "players/neural_player.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

// The game is declared last, so it is destroyed before the settings and the scheduler it refers
// to.
struct Fixture {
  VirtualScheduler scheduler;
  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  std::unique_ptr<testing::FakeTableGame> game;

  testing::FakeTableGame& start(TableMatchSetup setup) {
    game = std::make_unique<testing::FakeTableGame>(settings, scheduler, std::move(setup));
    return *game;
  }
};

TEST(TableMatchTest, AFreshMatchYieldsFirstThenBuildsTheTableInOrderWithAForcedLogReset) {
  Fixture f;
  auto& game = f.start({.seed = 1000});
  // This can be set after start() because the match yields to the scheduler before it does
  // anything; the empty step list below proves it.
  game.table.human.holdWhen = [] { return true; };
  EXPECT_TRUE(game.table.steps.empty());
  f.scheduler.runUntilIdle();
  EXPECT_EQ(game.table.steps,
            (std::vector<std::string>{"sizeFelt", "preloadSounds", "loadCardArt", "buildView",
                                      "resetGameLog 1000 0 forced", "createPresenter local",
                                      "applySeatNames", "refreshSeatPanels", "listenToSettings"}));
  EXPECT_EQ(game.match().replayCursor(), nullptr);
  EXPECT_TRUE(game.table.presenter.eventsStartingWith("fastForward on").empty());
  EXPECT_TRUE(game.table.human.holding());
}

TEST(TableMatchTest, ARestoredMatchKeepsItsLogAndShowsTheSnapshotsTotals) {
  Fixture f;
  MatchSnapshot snapshot{.deck = newDeck(), .scores = {120, -40, 300}, .handNo = 7};
  auto& game = f.start({.seed = 1000, .restoreSnapshot = snapshot});
  game.table.human.holdWhen = [] { return true; };
  f.scheduler.runUntilIdle();
  // Index 4 is the step after buildView. It carries the snapshot's hand number 7 and lacks
  // "forced", because a restored game is not fresh.
  EXPECT_EQ(game.table.steps[4], "resetGameLog 1000 7");
  EXPECT_EQ(game.table.presenter.runningTotals, (std::array<Points, 3>{120, -40, 300}));
}

TEST(TableMatchTest, SeatAndDeckGeneratorsFollowTheSeedAndWrapAt32Bits) {
  struct Case {
    int64_t seed;
    std::array<uint32_t, 3> seats;
    uint32_t deck;
  };
  // The expected states equal the seed times 31 plus 1, 2 or 3, cut to 32 bits. For 200,000,000
  // the product is 6,200,000,000; less 4,294,967,296 that is 1,905,032,704, so the first seat has
  // 1905032705. The deck takes the seed itself, cut the same way, so -1 becomes 4294967295.
  const Case cases[] = {
      {1000, {31001, 31002, 31003}, 1000},
      {200'000'000, {1905032705, 1905032706, 1905032707}, 200'000'000},
      {5'000'000'000, {381177345, 381177346, 381177347}, 705032704},
      {-1, {4294967266, 4294967267, 4294967268}, 4294967295},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto& game = f.start({.seed = c.seed, .difficulty = AiDifficulty::hard});
    std::array<uint32_t, 3> seats{};
    std::optional<uint32_t> deck;
    // The states are read in the seat-names step, when seats and runner exist but the run has not
    // been spawned. Any later draw would have moved them on.
    game.table.onSeatNames = [&] {
      TableMatch& m = game.match();
      seats[0] = m.humanSeat()->autopilot().rng().state();
      for (int s = 1; s < 3; ++s) {
        auto* computer = dynamic_cast<HeuristicPlayer*>(m.computerSeat(s));
        // An ASSERT inside a lambda leaves only the lambda. The deck then stays unset and the
        // comparison after the run fails too.
        ASSERT_NE(computer, nullptr);
        EXPECT_EQ(computer->level(), 2);
        EXPECT_EQ(computer->playStyle(), s);
        seats[s] = computer->rng().state();
      }
      deck = m.runner()->random().state();
    };
    game.table.human.holdWhen = [] { return true; };
    f.scheduler.runUntilIdle();
    EXPECT_EQ(seats, c.seats) << c.seed;
    EXPECT_EQ(deck, c.deck) << c.seed;
  }
}

// No neuralWorker is given to the fake table here, so the master difficulty has to fall back to
// heuristic seats, at the same level 2 that the hard setting gets.
TEST(TableMatchTest, MasterWithoutARunningWorkerPlaysHeuristicSeatsOfTheHardLevel) {
  Fixture f;
  auto& game = f.start({.seed = 1000, .difficulty = AiDifficulty::master});
  game.table.human.holdWhen = [] { return true; };
  f.scheduler.runUntilIdle();
  EXPECT_EQ(game.match().humanSeat()->autopilot().level(), 2);
  for (int s = 1; s < 3; ++s) {
    auto* computer = dynamic_cast<HeuristicPlayer*>(game.match().computerSeat(s));
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->level(), 2);
  }
}

TEST(TableMatchTest, MasterWithARunningWorkerPlaysMasterSeatsAndStoppingEndsTheWorker) {
  Fixture f;
  auto& game = f.start({.seed = 1000, .difficulty = AiDifficulty::master});
  // The loader serves small constant networks for the two known model paths and nothing for
  // others, so no model files are needed.
  game.table.neuralWorker = [&f]() {
    const auto loader = [](const std::string& path) -> std::optional<std::vector<uint8_t>> {
      if (path == kPlayModelAsset)
        return testing::constantNet(kPlayFeatureCount, std::vector<float>(kPlayOutputCount, 0));
      if (path == kHandModelAsset) return testing::constantNet(kHandFeatureCount, {0, 1});
      return std::nullopt;
    };
    return startNeuralWorker(f.scheduler, loader);
  };
  game.table.human.holdWhen = [] { return true; };
  // The worker announces itself through the main context; the match runs on virtual time.
  const gint64 end = g_get_monotonic_time() + 10'000'000;
  while (!game.table.human.holding() && g_get_monotonic_time() < end) {
    f.scheduler.runDue();
    g_main_context_iteration(nullptr, FALSE);
  }
  ASSERT_TRUE(game.table.human.holding());
  ASSERT_NE(game.match().neuralClient(), nullptr);
  for (int s = 1; s < 3; ++s)
    EXPECT_NE(dynamic_cast<MasterPlayer*>(game.match().computerSeat(s)), nullptr) << s;

  // The plain pointer stays valid after stop(), which disposes the client but leaves it owned by
  // the match. The worker ends in its own time, hence the wait of up to 10 seconds.
  NeuralWorkerClient* client = game.match().neuralClient();
  game.match().stop();
  EXPECT_TRUE(client->disposed());
  EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
}

TEST(TableMatchTest, AnOnlineTableBuildsNoMatchAndAlwaysStartsAFreshLog) {
  Fixture f;
  auto& game = f.start({.online = true});
  f.scheduler.runUntilIdle();
  // "fresh" stands where a local game shows its seed, since an online table passes none, and the
  // reset is forced whatever else the setup holds.
  EXPECT_EQ(game.table.steps,
            (std::vector<std::string>{"sizeFelt", "preloadSounds", "loadCardArt", "buildView",
                                      "resetGameLog fresh 0 forced", "createPresenter online",
                                      "applySeatNames", "refreshSeatPanels", "listenToSettings"}));
  EXPECT_EQ(game.match().runner(), nullptr);
  EXPECT_EQ(game.match().humanSeat(), nullptr);
  // Without a runner no run is spawned, so the presenter is created but receives no events.
  EXPECT_TRUE(game.table.presenter.events.empty());
}

}  // namespace
}  // namespace vellisar
