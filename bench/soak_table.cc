// The single-player table in a real window (run under Xvfb), deal after deal and match after
// match, every answer given as an absent player's, printing the process's memory every so many
// deals: what one deal or one match leaves behind shows as a slope.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/soak_table [deals] [every] [points]
//
// `points` is the score a match is played to (1000 by default; less gives more matches), set as
// the agreements editor sets it, so the barrel keeps its distance below it. The heap holds the
// game log of the match in play, which grows with its deals and goes with it.
#include <gtkmm.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/app_theme.h"
#include "app/saved_match_store.h"
#include "app/settings_store.h"
#include "base/scheduler.h"
#include "game/agreement_groups.h"
#include "game/json_fields.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "platform/json_file_store.h"
#include "table/card_art.h"
#include "table/game_log.h"
#include "table/prompts.h"
#include "table/suit_symbol_text.h"
#include "table/table_screen.h"
#include "testing/gui_harness.h"

namespace vellisar {
namespace {

struct Scope : AppThemeScope, ScreenContext {
  Locale locale() const override { return englishLocale(); }
};

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Bytes handed out by malloc and not yet freed: the arena's own slack does not count.
double heapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

// The rules played to `points` as the editor's winning-score row makes them; none, with the
// reason in `why`, when the barrel would not lie above 0 and below the points, or a final score
// would be beyond what a saved game keeps.
std::optional<Agreements> playedTo(const Agreements& rules, int64_t points, std::string& why) {
  if (points <= 0 || points > kMaxStoredMagnitude) {
    why = "the points must lie between 1 and " + std::to_string(kMaxStoredMagnitude);
    return std::nullopt;
  }
  for (const AgreementGroup& group : agreementGroups()) {
    for (const NumericAgreement& row : group.numeric) {
      if (row.key != "winningScore") continue;
      Agreements changed = row.set(rules, points);
      if (changed.barrelThreshold <= 0 || changed.barrelThreshold >= changed.winningScore) {
        why = "the barrel would be at " + std::to_string(changed.barrelThreshold) +
              ", and it must lie above 0 and below the points";
        return std::nullopt;
      }
      return changed;
    }
  }
  why = "the agreements have no winning score row";
  return std::nullopt;
}

// A whole decimal number and nothing else.
std::optional<int64_t> wholeNumber(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void iterate() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

int run(const std::string& directory, int deals, int every, const Agreements& rules) {
  testing::initGuiTestEnvironment();
  installUiTextTables();
  installAppTheme(Gdk::Screen::get_default());
  setStatusImageFolder(VELLISAR_ASSETS_DIR);
  AppStrings::load(englishLocale());

  // The card art builds on the main loop's clock; the table's pauses run on virtual time, which
  // moves on faster than the frames (whose motions take real time).
  GlibScheduler glib;
  VirtualScheduler scheduler;
  CardArtSources sources;
  sources.assets = std::make_shared<AssetCache>(AssetStore(VELLISAR_ASSETS_DIR));
  sources.scheduler = &glib;
  sources.locale = [] { return englishLocale(); };
  setCardArtSources(std::move(sources));

  // The application's settings file, which keeps only the last value of each key.
  JsonFileStore file(directory);
  while (!file.ready().isCompleted()) g_main_context_iteration(nullptr, TRUE);
  SettingsStore settings(file);
  KeyValueSavedMatchStore saved(settings.keyValueStore());
  settings.setAnimationSpeed(AnimationSpeed::instant);
  settings.setRules(rules);
  std::printf("playing to %lld points, the barrel at %lld\n",
              static_cast<long long>(settings.rules().winningScore),
              static_cast<long long>(settings.rules().barrelThreshold));

  TableScreenServices services;
  services.settings = &settings;
  services.savedGames = &saved;
  services.scheduler = &scheduler;
  services.art = &cardArt();
  services.assets = VELLISAR_ASSETS_DIR;
  int64_t nextSeed = 1;
  services.clock = [&nextSeed] { return nextSeed++; };

  Gtk::Window window;
  Scope scope;
  auto* page = Gtk::make_managed<TableScreen>(services, std::nullopt);
  scope.pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  window.add(scope);
  window.set_default_size(1280, 720);
  window.show_all();

  std::printf("%8s %8s %10s %10s %10s\n", "deals", "matches", "rss_mb", "heap_mb", "log_lines");
  int dealsSeen = 0;
  int matches = 0;
  std::shared_ptr<Prompt> lastRoundOver;
  // The slope is taken from the first report after the start, once the art and the caches of
  // the first deals are there.
  double firstHeap = 0;
  int firstDeals = 0;
  double slope = 0;
  auto report = [&] {
    const double heap = heapMegabytes();
    std::printf("%8d %8d %10.2f %10.2f %10zu\n", dealsSeen, matches, residentMegabytes(), heap,
                GameLog::instance().entries().size());
    std::fflush(stdout);
    if (firstDeals == 0 && dealsSeen > 0) {
      firstDeals = dealsSeen;
      firstHeap = heap;
    } else if (dealsSeen > firstDeals && firstDeals > 0) {
      slope = (heap - firstHeap) * 100 / (dealsSeen - firstDeals);
    }
  };
  report();
  while (dealsSeen < deals) {
    iterate();
    scheduler.advance(Millis(50));
    TableGame* game = page->game();
    if (!game || !game->isLoaded()) continue;
    std::shared_ptr<Prompt> prompt = game->prompts().currentPrompt();
    if (prompt && !prompt->answered()) {
      // Answered once its panel is on screen, as a player would.
      PromptOverlay* overlay = page->promptOverlay();
      if (!overlay || overlay->shownPrompt() != prompt) continue;
      if (std::dynamic_pointer_cast<GameOverPrompt>(prompt)) {
        // "Play Again": the panel's own way to a new match.
        std::static_pointer_cast<GameOverPrompt>(prompt)->acknowledge();
        page->state()->startNewMatch();
        ++matches;
        continue;
      }
      if (std::dynamic_pointer_cast<RoundOverPrompt>(prompt) && prompt != lastRoundOver) {
        lastRoundOver = prompt;
        if (++dealsSeen % every == 0) report();
      }
    }
    game->answerPendingAutomatically();
  }
  std::printf("heap growth: %.2f MB per 100 deals\n", slope);
  lastRoundOver.reset();
  window.remove();
  iterate();
  return 0;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) {
  using vellisar::wholeNumber;
  const std::optional<int64_t> deals = argc > 1 ? wholeNumber(argv[1]) : 600;
  const std::optional<int64_t> every = argc > 2 ? wholeNumber(argv[2]) : 100;
  const std::optional<int64_t> points = argc > 3 ? wholeNumber(argv[3]) : 1000;
  if (argc > 4 || !deals || !every || !points || *deals <= 0 || *every <= 0 || *deals > INT32_MAX ||
      *every > INT32_MAX) {
    std::fprintf(stderr, "usage: soak_table [deals] [every] [points], all whole numbers above 0\n");
    return 2;
  }
  std::string why;
  const std::optional<vellisar::Agreements> rules =
      vellisar::playedTo(vellisar::kClassicAgreements, *points, why);
  if (!rules) {
    std::fprintf(stderr, "soak_table: cannot play a match to %s points: %s\n", argv[3],
                 why.c_str());
    return 2;
  }
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) {
    std::fprintf(stderr, "soak_table: no temp folder: %s\n", error.message().c_str());
    return 1;
  }
  std::string pattern = temp / "soak_table.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string directory = pattern;
  const int status =
      vellisar::run(directory, static_cast<int>(*deals), static_cast<int>(*every), *rules);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return status;
}
