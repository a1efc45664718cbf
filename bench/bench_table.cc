// A frame of the table must stay well inside 16 ms: measured with every card moving at once,
// update plus render into an image surface, and the relayout that follows every card motion.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <functional>

#include "app/settings_store.h"
#include "engine2d/game.h"
#include "engine2d/headless_host.h"
#include "table/felt.h"
#include "table/panel_placement.h"
#include "table/table_game.h"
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

// Every card crosses the table for longer than the run lasts; each iteration is one frame,
// update and render, into a 1280 x 720 surface at `ratio`.
template <typename T>
void runMovingFrames(benchmark::State& state, T& t, double ratio) {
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

void BM_FullTableFrame(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0));
  Table t(1280, 720, ratio, false);
  runMovingFrames(state, t, ratio);
}
BENCHMARK(BM_FullTableFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Relayout(benchmark::State& state) {
  const bool classic = state.range(0) == 1;
  Table t(classic ? 800 : 1280, classic ? 360 : 720, 1, classic);
  for (auto _ : state) t.game->view().relayout();
  state.SetLabel(classic ? "classic 800 x 360" : "regular 1280 x 720");
}
BENCHMARK(BM_Relayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The table as the table game dresses it: felt under the view, named panels with badges, two
// bubbles and a banner.
class DressedGame : public Game {
 public:
  DressedGame(SettingsStore& settings, CardArtStore& art, Scheduler& scheduler)
      : felt_(std::make_shared<FeltBackground>(settings, scheduler)),
        view_(std::make_shared<TableView>(settings, art.faces(), art.atlas(), art.statusIcons())) {
    add(felt_);
    add(view_);
  }
  TableView& view() { return *view_; }
  void onGameResize(Vec2 size) override {
    felt_->setSize(size);
    view_->setSize(size);
    view_->relayout();
  }

 private:
  std::shared_ptr<FeltBackground> felt_;
  std::shared_ptr<TableView> view_;
};

struct DressedTable {
  DressedTable(double width, double height, double ratio, const std::string& name)
      : art(englishLocale(), ratio), settings(memory), host(width, height, ratio) {
    art.loaded();
    game = &host.mount<DressedGame>(settings, *art.store, host.scheduler());
    TableView& view = game->view();
    view.dealCards({cards("AS 9C QD KH 10S JD 9H"), cards("9S QS KC AC 10D AD QH"),
                    cards("JS KS JC 10C 9D KD JH")},
                   cards("QC 10H AH"));
    for (int i = 0; i < 20; ++i) host.runFrame();
    for (int seat = 0; seat < 3; ++seat) view.setSeatName(seat, name);
    view.updateSeatPanel(0, SeatFigures{240, 35, 0, 1, false, 0, true, std::nullopt});
    view.updateSeatPanel(1, SeatFigures{880, 12, 4, 0, true, 2, true, std::nullopt});
    view.updateSeatPanel(2, SeatFigures{-120, 0, 1, 0, false, 0, true, Suit::hearts});
    view.highlightSeat(2);
    view.showSeatBubble(2, "120", false);
    view.showSeatBubble(1, "Pass", true);
    view.setBanner("Robin Hood plays 120");
    for (int i = 0; i < 4; ++i) host.runFrame();
  }
  testing::TestArt art;
  testing::MemoryKeyValueStore memory;
  SettingsStore settings;
  HeadlessHost host;
  DressedGame* game = nullptr;
};

void BM_DressedTableFrame(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0));
  DressedTable t(1280, 720, ratio, "Robin Hood");
  runMovingFrames(state, t, ratio);
}
BENCHMARK(BM_DressedTableFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Every panel fits its name again on each relayout: three names of 200 characters.
void BM_RelayoutLongNames(benchmark::State& state) {
  DressedTable t(1280, 720, 1, std::string(200, 'w'));
  for (auto _ : state) t.game->view().relayout();
}
BENCHMARK(BM_RelayoutLongNames)->Unit(benchmark::kMicrosecond);

// One rebuild of a prompt's free placement with every obstacle a table gives, on a 449-high
// window: the bubbles of the three seats, the banner and the opponents' name lines, then seat
// 0's name line and the opponents' boxes. The banner is in the way at every width, so the
// first try measures the panel three times (full, narrow, full again) and the box then drops
// both groups. The limit is three measurements per try.
void BM_PanelLayerRebuild(benchmark::State& state) {
  PanelPlacement config;
  config.handTop = 300;
  config.bottomLimit = 408.5;
  config.margin = 8;
  config.baseObstacles = {Rect{330, 60, 90, 36},   Rect{860, 60, 90, 36},  Rect{600, 260, 80, 36},
                          Rect{440, 100, 400, 40}, Rect{260, 40, 120, 18}, Rect{900, 40, 120, 18}};
  config.obstacleGroups = {{Rect{560, 420, 160, 18}},
                           {Rect{254, 0, 180, 60}, Rect{846, 0, 180, 60}}};
  int64_t measured = 0;
  int64_t tries = 0;
  int64_t rebuilds = 0;
  // A panel of 420 whose text wraps when it is narrower.
  const PanelPlacementBox::Measure measure = [&measured](double limit) {
    ++measured;
    const double w = std::min(436.0, limit);
    return Vec2{w, 280 + 40000 / std::max(w, 1.0)};
  };
  for (auto _ : state) {
    PanelPlacementBox box(config, [](std::function<void()>) {});
    box.performLayout({1280, 449}, measure);
    benchmark::DoNotOptimize(box.childOffset());
    tries += box.lastTries();
    ++rebuilds;
  }
  const double n = static_cast<double>(rebuilds);
  state.counters["measures_per_rebuild"] = static_cast<double>(measured) / n;
  state.counters["tries_per_rebuild"] = static_cast<double>(tries) / n;
  state.counters["measure_limit_per_rebuild"] = 3 * static_cast<double>(tries) / n;
}
BENCHMARK(BM_PanelLayerRebuild)->Unit(benchmark::kMicrosecond);

// A resumed deal on the real table game: the deal-start snapshot of a match and the first 20
// decisions of that deal, replayed in fast-forward until the player is asked live. Reports the
// wall time from mounting to that ask, the frames drawn meanwhile (and of them those until the
// replay ended) and the table's own (virtual) time, which includes the opponents' paced turns
// after the replay.
struct StoredDeal {
  MatchSnapshot snapshot;
  std::vector<Decision> decisions;
};

// The player's live asks: a card to play or give, or a question prompt.
bool asksLive(TableGame& g) {
  if (g.hasPendingPlay() || g.hasPendingChoice()) return true;
  Prompt* p = g.prompts().currentPrompt().get();
  if (!p || p->answered()) return false;
  return dynamic_cast<BidPrompt*>(p) || dynamic_cast<PlayOrGiveUpPrompt*>(p) ||
         dynamic_cast<HiddenGamePrompt*>(p) || dynamic_cast<UnhidePrompt*>(p) ||
         dynamic_cast<ClaimPrompt*>(p) || dynamic_cast<ContractPrompt*>(p) ||
         dynamic_cast<UndoPrompt*>(p);
}

// A frame when the game wants one (drawn into a 1280 x 720 picture), else only time moves on.
void tick(HeadlessHost& host) {
  if (host.frameRequested()) {
    host.runFrame();
  } else {
    host.scheduler().advance(HeadlessHost::kFrame);
  }
}

CardArtStore& benchArt() {
  static testing::TestArt art(englishLocale(), 1);
  return art.loaded();
}

const StoredDeal& storedDeal() {
  static const StoredDeal deal = [] {
    AppStrings::load(englishLocale());
    testing::MemoryKeyValueStore memory;
    SettingsStore settings(memory);
    settings.setAnimationSpeed(AnimationSpeed::instant);
    HeadlessHost host(1280, 720);
    GameLog log;
    StoredDeal found;
    bool done = false;
    TableMatchSetup setup{.seed = 11};
    setup.onSnapshot = [&](const MatchSnapshot& s) { found.snapshot = s; };
    setup.onDecision = [&](const DecisionLog& l) {
      if (!done && l.size() >= 20) {
        found.decisions = l.entries();
        found.decisions.resize(20);
        done = true;
      }
    };
    auto& game = host.mount<TableGame>(settings, host.scheduler(), benchArt(), std::move(setup),
                                       std::array<std::string, 3>{"You", "Anna", "Boris"}, log);
    for (int i = 0; i < 200000 && !done; ++i) {
      tick(host);
      game.answerPendingAutomatically();
    }
    host.detach();
    if (!done) throw std::runtime_error("no deal reached 20 decisions");
    return found;
  }();
  return deal;
}

void BM_ResumedDealToFirstLiveAsk(benchmark::State& state) {
  const StoredDeal& stored = storedDeal();
  double frames = 0;
  double coverFrames = 0;
  double virtualMs = 0;
  for (auto _ : state) {
    testing::MemoryKeyValueStore memory;
    SettingsStore settings(memory);
    settings.setAnimationSpeed(AnimationSpeed::normal);
    HeadlessHost host(1280, 720);
    GameLog log;
    TableMatchSetup setup{
        .seed = 11, .restoreSnapshot = stored.snapshot, .storedDecisions = stored.decisions};
    auto& game = host.mount<TableGame>(settings, host.scheduler(), benchArt(), std::move(setup),
                                       std::array<std::string, 3>{"You", "Anna", "Boris"}, log);
    const auto start = host.scheduler().now();
    std::optional<int> replayFrames;
    int i = 0;
    for (; i < 100000 && !(asksLive(game) && !game.match().resumeCover().value()); ++i) {
      tick(host);
      if (!replayFrames && game.match().runner() && !game.match().resumeCover().value())
        replayFrames = host.frameCount();
    }
    if (i == 100000) {
      state.SkipWithError("the resumed deal never asked the player");
      break;
    }
    if (game.match().initDecisionLog().size() < stored.decisions.size()) {
      state.SkipWithError("the stored decisions were not replayed");
      break;
    }
    frames += host.frameCount();
    coverFrames += replayFrames.value_or(host.frameCount());
    virtualMs += std::chrono::duration<double, std::milli>(host.scheduler().now() - start).count();
    host.detach();
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["replay_frames"] =
      benchmark::Counter(coverFrames, benchmark::Counter::kAvgIterations);
  state.counters["table_ms"] = benchmark::Counter(virtualMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ResumedDealToFirstLiveAsk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vellisar
