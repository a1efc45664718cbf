// The heuristic seats answer on the main thread, so their cost is what a player waits for: whole
// matches of three Hard seats, and the slowest single card decision of a Hard seat, whose worst
// case is a deliberate search over many worlds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "players/heuristic_match.h"
#include "players/match_test_support.h"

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

}  // namespace
}  // namespace vellisar
