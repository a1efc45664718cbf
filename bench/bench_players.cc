// The heuristic seats answer on the main thread, so their cost is what a player waits for: whole
// matches of three Hard seats, and the slowest single card decision of a Hard seat, whose worst
// case is a deliberate search over many worlds. A Master card is searched in the worker: what the
// table waits for is the round trip of one request, and what the budget buys is how many of the
// 48 worlds the search gets through.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>

#include "base/spawn.h"
#include "game/shuffle.h"
#include "players/deliberate_search.h"
#include "players/heuristic_match.h"
#include "players/match_test_support.h"
#include "players/model_writer.h"
#include "players/neural_player.h"
#include "players/neural_worker.h"
#include "players/play_test_support.h"
#include "players/random_net.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

// The presenter completes every step at once (it only waits for the virtual clock between deals).
MatchResult playMatch(std::array<SeatPlayer*, 3> seats, uint64_t seed) {
  return testing::playWholeMatch(seats, seed);
}

void BM_HardMatch(benchmark::State& state) {
  uint64_t seed = 1;
  int64_t deals = 0;
  for (auto _ : state) {
    auto seats = makeHeuristicSeats({2, 2, 2}, seed);
    const MatchResult result = playMatch({seats[0].get(), seats[1].get(), seats[2].get()}, seed++);
    deals += static_cast<int64_t>(result.history.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["deals_per_match"] =
      benchmark::Counter(static_cast<double>(deals) / static_cast<double>(state.iterations()));
  state.SetLabel("items are matches");
}
BENCHMARK(BM_HardMatch)->Unit(benchmark::kMillisecond);

// The same state.range(0) seeded matches on every run, so that two builds are timed on the same
// games whatever iteration count each settles on.
void BM_HardMatchSet(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    for (uint64_t seed = 1; seed <= count; ++seed) {
      auto seats = makeHeuristicSeats({2, 2, 2}, seed);
      benchmark::DoNotOptimize(playMatch({seats[0].get(), seats[1].get(), seats[2].get()}, seed));
    }
  }
  const double matches = static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(static_cast<int64_t>(matches));
  state.counters["matches_per_min"] = benchmark::Counter(60 * matches, benchmark::Counter::kIsRate);
  state.SetLabel("items are matches");
}
BENCHMARK(BM_HardMatchSet)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond);

// A Hard seat whose card decisions are timed one by one.
class TimedSeat : public SeatPlayer {
 public:
  explicit TimedSeat(HeuristicPlayer& player) : player_(player) {}

  Task<AuctionCall> bid(BidRequest r) override { co_return player_.chooseBid(r); }
  Task<bool> distribute(DistributionRequest r) override { co_return player_.widowPlan(r).giveUp; }
  Task<bool> hiddenGame(HiddenGameRequest r) override { co_return player_.chooseHiddenGame(r); }
  Task<bool> unhide(UnhideRequest r) override { co_return player_.chooseUnhide(r); }
  Task<std::vector<CardGift>> discard(DistributionRequest r) override {
    co_return player_.chooseGifts(r);
  }
  Task<std::optional<Points>> raise(RaiseRequest r) override { co_return player_.chooseRaise(r); }
  Task<CardPlay> play(PlayContext c) override {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMicros();
    const CardPlay answer = player_.choosePlay(c);
    const double cpu = threadCpuMicros() - cpuStart;
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    slowest = std::max(slowest, us);
    slowestCpu = std::max(slowestCpu, cpu);
    total += us;
    ++decisions;
    co_return answer;
  }

  // On a busy machine the wall time of one decision includes waiting for a core; the thread's
  // own CPU time does not.
  static double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
  }

  double slowest = 0;
  double slowestCpu = 0;
  double total = 0;
  int64_t decisions = 0;

 private:
  HeuristicPlayer& player_;
};

// state.range(0) seeded matches of three timed Hard seats; the counters are the slowest and the
// mean card decision over all of them.
void BM_HardSlowestCardDecision(benchmark::State& state) {
  double slowest = 0;
  double slowestCpu = 0;
  double total = 0;
  int64_t decisions = 0;
  for (auto _ : state) {
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(state.range(0)); ++seed) {
      auto players = makeHeuristicSeats({2, 2, 2}, seed);
      TimedSeat a(*players[0]), b(*players[1]), c(*players[2]);
      benchmark::DoNotOptimize(playMatch({&a, &b, &c}, seed));
      for (const TimedSeat* t : {&a, &b, &c}) {
        slowest = std::max(slowest, t->slowest);
        slowestCpu = std::max(slowestCpu, t->slowestCpu);
        total += t->total;
        decisions += t->decisions;
      }
    }
  }
  state.counters["slowest_decision_us"] = slowest;
  state.counters["slowest_decision_cpu_us"] = slowestCpu;
  state.counters["mean_decision_us"] = total / static_cast<double>(std::max<int64_t>(decisions, 1));
  state.counters["decisions"] = static_cast<double>(decisions);
}
BENCHMARK(BM_HardSlowestCardDecision)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// A Hard seat that keeps a copy of every play question on which it runs the deliberate search.
class SearchQuestionSeat : public TimedSeat {
 public:
  SearchQuestionSeat(HeuristicPlayer& player, std::vector<PlayContext>& questions)
      : TimedSeat(player), questions_(questions) {}

  Task<CardPlay> play(PlayContext c) override {
    if (c.belief && c.belief->deliberateSearchFeasible(static_cast<int>(c.hand->size()))) {
      PlayContext copy = c;
      copy.belief = std::make_shared<CardBelief>(*c.belief);  // the live one moves on
      questions_.push_back(std::move(copy));
    }
    return TimedSeat::play(std::move(c));
  }

 private:
  std::vector<PlayContext>& questions_;
};

// The play questions of seeded Hard matches that the deliberate search answers, by hand size.
const std::map<int, std::vector<PlayContext>>& searchQuestions() {
  static const std::map<int, std::vector<PlayContext>> byHandSize = [] {
    std::vector<PlayContext> questions;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      auto players = makeHeuristicSeats({2, 2, 2}, seed);
      SearchQuestionSeat a(*players[0], questions), b(*players[1], questions),
          c(*players[2], questions);
      playMatch({&a, &b, &c}, seed);
    }
    std::map<int, std::vector<PlayContext>> out;
    for (PlayContext& c : questions) out[static_cast<int>(c.hand->size())].push_back(std::move(c));
    return out;
  }();
  return byHandSize;
}

// One card decision of the deliberate search with state.range(0) cards in the deciding hand,
// cycling through the questions of that size; items are card decisions.
void BM_DeliberateSearch(benchmark::State& state) {
  const std::vector<PlayContext>& questions =
      searchQuestions().at(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  int64_t worlds = 0;
  for (auto _ : state) {
    const PlayContext& c = questions[i];
    DeliberateSearch search = DeliberateSearch::forContext(c, c.seat);
    benchmark::DoNotOptimize(search.bestCard(c));
    worlds += search.worldsSearched();
    i = (i + 1) % questions.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["questions"] = static_cast<double>(questions.size());
  state.counters["worlds_per_card"] =
      benchmark::Counter(static_cast<double>(worlds) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DeliberateSearch)->Arg(6)->Arg(5)->Arg(4)->Unit(benchmark::kMicrosecond);

// Nets of the shipped files' widths, with seeded weights.
std::map<std::string, std::vector<std::uint8_t>> benchModels() {
  std::map<std::string, std::vector<std::uint8_t>> models;
  models[kPlayModelAsset] =
      writeModelFile(randomNet({kPlayFeatureCount, 256, 128, kPlayOutputCount}, true, 1));
  models[kHandModelAsset] =
      writeModelFile(randomNet({kHandFeatureCount, 256, 128, kHandOutputCount}, true, 2));
  models[kWorldModelAsset] =
      writeModelFile(randomNet({kWorldFeatureCount, 384, 128, kWorldOutputCount}, true, 3));
  return models;
}

// Seat 0 leads with `handSize` cards of a seeded deal; the others hold as many, the rest is gone.
PlayContext leadPosition(int handSize, uint64_t seed) {
  LcgRandom rng(static_cast<uint32_t>(seed));
  const std::vector<Card> deck = shuffleCards(newDeck(), rng);
  const std::vector<Card> hand(deck.begin(), deck.begin() + handSize);
  const std::vector<Card> gone(deck.begin() + 3 * handSize, deck.end());
  PlayContext c = testing::playQuestion(0, hand, Trick{0, std::nullopt, {}},
                                        {handSize, handSize, handSize}, gone);
  c.contract = 120;
  c.declarerSeat = 0;
  return c;
}

// state.range(0) is the hand size: 8 gets the 150 ms budget, 6 the 350 ms and 4 the 600 ms one.
void eachMasterBudget(benchmark::internal::Benchmark* b) {
  b->Arg(8)->Arg(6)->Arg(4)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_MasterWorkerRoundTrip(benchmark::State& state) {
  const int handSize = static_cast<int>(state.range(0));
  const Millis budget = masterThinkBudget(static_cast<std::size_t>(handSize));
  GlibScheduler clock;
  auto models = benchModels();
  const ModelAssetLoader loader = [&models](const std::string& path) {
    return std::optional<std::vector<std::uint8_t>>(models.at(path));
  };
  std::unique_ptr<NeuralWorkerClient> client =
      testing::runTaskOnMainContext(startNeuralWorker(clock, loader));
  if (!client) {
    state.SkipWithError("the worker did not start");
    return;
  }
  uint64_t seed = 1;
  for (auto _ : state) {
    const PlayContext c = leadPosition(handSize, seed++);
    const int move = testing::runTaskOnMainContext(client->request(encodeWorkerRequest(c, budget)));
    benchmark::DoNotOptimize(move);
  }
  client->dispose();
  client->waitForWorkerExit(std::chrono::seconds(10));
  state.counters["budget_ms"] = static_cast<double>(budget.count());
}
BENCHMARK(BM_MasterWorkerRoundTrip)->Apply(eachMasterBudget);

// The same search as the worker's, in this thread, counting the worlds it got through.
void BM_MasterSearchWorlds(benchmark::State& state) {
  const int handSize = static_cast<int>(state.range(0));
  auto models = benchModels();
  ModelBundle bundle =
      ModelBundle::load(models.at(kHandModelAsset), models.at(kPlayModelAsset),
                        std::span<const std::uint8_t>(models.at(kWorldModelAsset)));
  WorldNetEstimator estimator(*bundle.world());
  LcgRandom rng(20260713);
  NeuralSearch search(bundle, estimator, rng);
  SearchSettings settings;
  settings.timeBudget = masterThinkBudget(static_cast<std::size_t>(handSize));
  settings.maxWorlds = kWorkerMaxWorlds;
  int64_t searches = 0;
  int64_t full = 0;
  int64_t worlds = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    const SearchResult r = search.search(leadPosition(handSize, seed++), settings);
    ++searches;
    worlds += r.worldsSearched;
    if (r.worldsSearched == kWorkerMaxWorlds) ++full;
  }
  state.counters["all_48_worlds_share"] = static_cast<double>(full) / static_cast<double>(searches);
  state.counters["mean_worlds"] = static_cast<double>(worlds) / static_cast<double>(searches);
}
BENCHMARK(BM_MasterSearchWorlds)->Apply(eachMasterBudget);

// A whole search of the worker's 48 worlds with no clock to stop it: what one Master card costs.
void BM_MasterSearchAllWorlds(benchmark::State& state) {
  const int handSize = static_cast<int>(state.range(0));
  auto models = benchModels();
  ModelBundle bundle =
      ModelBundle::load(models.at(kHandModelAsset), models.at(kPlayModelAsset),
                        std::span<const std::uint8_t>(models.at(kWorldModelAsset)));
  WorldNetEstimator estimator(*bundle.world());
  LcgRandom rng(20260713);
  NeuralSearch search(bundle, estimator, rng);
  SearchSettings settings;
  settings.timeBudget = std::chrono::hours(1);
  settings.maxWorlds = kWorkerMaxWorlds;
  uint64_t seed = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(search.search(leadPosition(handSize, seed++), settings));
  }
}
BENCHMARK(BM_MasterSearchAllWorlds)
    ->Arg(8)
    ->Arg(6)
    ->Arg(4)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
