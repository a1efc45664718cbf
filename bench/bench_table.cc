// A frame of the table must stay well inside 16 ms: measured with every card moving at once,
// update plus render into an image surface, and the relayout that follows every card motion.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "app/settings_store.h"
#include "engine2d/game.h"
#include "engine2d/headless_host.h"
#include "table/table_view.h"
#include "table/test_art.h"
#include "testing/card_text.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using testing::cards;

class BenchGame : public Game {
 public:
  BenchGame(SettingsStore& settings, CardArtStore& art)
      : view_(std::make_shared<TableView>(settings, art.faces(), art.atlas(), art.statusIcons())) {
    add(view_);
  }
  TableView& view() { return *view_; }
  void onGameResize(Vec2 size) override {
    view_->setSize(size);
    view_->relayout();
  }
  void render(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0.1, 0.11, 0.12);
    cairo_paint(cr);
  }

 private:
  std::shared_ptr<TableView> view_;
};

struct Table {
  Table(double width, double height, double ratio, bool classic)
      : art(englishLocale(), ratio), settings(memory), host(width, height, ratio) {
    art.loaded();
    settings.setClassicLandscape(classic);
    game = &host.mount<BenchGame>(settings, *art.store);
    game->view().dealCards({cards("AS 9C QD KH 10S JD 9H"), cards("9S QS KC AC 10D AD QH"),
                            cards("JS KS JC 10C 9D KD JH")},
                           cards("QC 10H AH"));
    for (int i = 0; i < 4; ++i) host.runFrame();
  }
  testing::TestArt art;
  testing::MemoryKeyValueStore memory;
  SettingsStore settings;
  HeadlessHost host;
  BenchGame* game = nullptr;
};

void BM_FullTableFrame(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0));
  Table t(1280, 720, ratio, false);
  // Every card crosses the table for longer than the run lasts.
  for (const auto& s : t.game->view().cards()) {
    s->addEffect(std::make_unique<CardMoveEffect>(Vec2{0, 0}, Vec2{1200, 600}, 1e6));
  }
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(1280 * ratio), static_cast<int>(720 * ratio));
  for (auto _ : state) {
    t.game->step(0.016);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, ratio, ratio);
    t.game->renderFrame(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FullTableFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Relayout(benchmark::State& state) {
  const bool classic = state.range(0) == 1;
  Table t(classic ? 800 : 1280, classic ? 360 : 720, 1, classic);
  for (auto _ : state) t.game->view().relayout();
  state.SetLabel(classic ? "classic 800 x 360" : "regular 1280 x 720");
}
BENCHMARK(BM_Relayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vellisar
