// The in-place refreshes of the log and editor screens in a real window (run under Xvfb).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include "app/agreements_screen.h"
#include "app/app_theme.h"
#include "app/settings_store.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "table/game_log.h"
#include "table/game_log_screen.h"
#include "table/suit_symbol_text.h"
#include "testing/fake_saved_match_store.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  testing::initGuiTestEnvironment();
  installUiTextTables();
  installAppTheme(Gdk::Screen::get_default());
  setStatusImageFolder(VELLISAR_ASSETS_DIR);
  AppStrings::load(englishLocale());
}

// Lays out and paints what the refresh changed, as the next frame would.
void drawFrame(Gtk::Window& window) {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  if (auto gdk = window.get_window()) gdk->process_updates(true);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// A theme scope and a screen context around the screen, as the application root gives them.
struct Scope : AppThemeScope, ScreenContext {
  Locale locale() const override { return englishLocale(); }
};

// One move among 20,000: the rows of the old entries stay as they are.
void BM_GameLogRefreshAfterOneNewEntry(benchmark::State& state) {
  setUpOnce();
  const bool withFrame = state.range(0) != 0;
  GameLog log;
  log.reset(GameLog::keyForSeed(1), 0, true);
  for (int i = 0; i < 20000; ++i) {
    if (i % 40 == 0) log.appendDeal({{{Card{Suit::hearts, Rank::ace}}, {}, {}}}, {});
    log.add(logPlayed("Ann", Card{static_cast<Suit>(i % 4), Rank::king}));
  }
  Gtk::Window window;
  Scope scope;
  auto* screen = Gtk::make_managed<GameLogScreen>(log);
  scope.pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
  window.add(scope);
  window.set_default_size(480, 720);
  window.show_all();
  drawFrame(window);
  const size_t made = screen->rowsMade();
  for (auto _ : state) {
    log.add(logPlayed("Bob", Card{Suit::spades, Rank::ten}));
    screen->refresh();
    if (withFrame) drawFrame(window);
  }
  state.counters["rows_made_per_refresh"] =
      static_cast<double>(screen->rowsMade() - made) / static_cast<double>(state.iterations());
  state.SetLabel(withFrame ? "refresh and frame" : "refresh");
  window.remove();
  drawFrame(window);
}
BENCHMARK(BM_GameLogRefreshAfterOneNewEntry)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// One edit of the agreements: every row shows the new record, none is made again.
void BM_AgreementsRefreshAfterOneEdit(benchmark::State& state) {
  setUpOnce();
  const bool withFrame = state.range(0) != 0;
  testing::MemoryKeyValueStore memory;
  SettingsStore store(memory);
  if (state.range(0) == 3) {  // a custom record: the preset picker stays as it is
    Agreements custom = store.rules();
    custom.claimRemainingTricks = !custom.claimRemainingTricks;
    store.setRules(custom);
  }
  Gtk::Window window;
  Scope scope;
  testing::FakeSavedMatchStore saved;
  auto* screen = Gtk::make_managed<AgreementsScreen>(store, saved, RunningGame::none);
  scope.pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
  window.add(scope);
  window.set_default_size(560, 900);
  window.show_all();
  drawFrame(window);
  for (auto _ : state) {
    if (state.range(0) == 2) {  // a frame with nothing changed, for comparison
      gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
      drawFrame(window);
      continue;
    }
    Agreements rules = store.rules();
    rules.allowHiddenGame = !rules.allowHiddenGame;
    store.setRules(rules);
    screen->refresh();
    if (withFrame) drawFrame(window);
  }
  const char* labels[] = {"refresh", "refresh and frame", "frame alone",
                          "refresh and frame, custom record"};
  state.SetLabel(labels[state.range(0)]);
  window.remove();
  drawFrame(window);
}
// 0: the refresh; 1: with its frame, the edit turning the classic record custom and back (the
// preset picker and its description change); 2: a frame with nothing changed; 3: the edit of a
// custom record, which moves nothing else.
BENCHMARK(BM_AgreementsRefreshAfterOneEdit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vellisar
