#include <benchmark/benchmark.h>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"

namespace vellisar {
namespace {

Task<int> leaf(int v) { co_return v; }

Task<int> chain(int depth) {
  int total = 0;
  for (int i = 0; i < depth; ++i) total += co_await leaf(i);
  co_return total;
}

// The engine awaits one task per step of a deal; this is the cost of that plumbing.
void BM_TaskAwaitChain(benchmark::State& state) {
  for (auto _ : state) {
    int out = 0;
    auto body = [](int* out) -> Task<void> { *out = co_await chain(64); };
    spawn(body(&out));
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_TaskAwaitChain);

}  // namespace
}  // namespace vellisar
