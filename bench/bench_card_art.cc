// The whole face set, built as a change of language builds it: every face, pip, bare face and
// (in Russian) index rendered from its SVG, at pixel ratio 1 and 2. The asset texts come from
// the cache after the first round, as they do in a run; the gaps between renders are virtual.
#include <benchmark/benchmark.h>

#include "table/card_art.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

void BM_FaceSet(benchmark::State& state, Locale locale) {
  const double ratio = static_cast<double>(state.range(0));
  VirtualScheduler scheduler;
  AssetCache assets{AssetStore(VELLISAR_ASSETS_DIR)};
  size_t pictures = 0, bytes = 0;
  for (auto _ : state) {
    auto set = testing::runTask(buildFaceSet(assets, scheduler, locale, ratio), scheduler);
    pictures = set->pictures.size();
    bytes = 0;
    for (const auto& [name, p] : set->pictures) {
      if (name.rfind("idx_", 0) != 0) bytes += size_t(p.pixelWidth()) * p.pixelHeight() * 4;
    }
    benchmark::DoNotOptimize(set);
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["pixel_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK_CAPTURE(BM_FaceSet, english, englishLocale())
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceSet, russian, russianLocale())
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
