/*
 * Checks an online table in a real GTK window with no server behind it: which side buttons show
 * and where, what they open, and which names and texts appear. A test calls show() once, which
 * builds an online game, wraps it in the screen and waits for the layout. It then acts through the
 * settings, the status, a button or a prompt. Since the screen may react only after a turn of the
 * main loop, the results are mostly awaited with pumpUntil rather than read at once. TearDown
 * takes the window apart before the next test.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>

#include "app/app_theme.h"
#include "app/settings_screen.h"
#include "base/debug_log.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "table/game_log.h"
#include "table/network_table_screen.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_panels.h"
#include "table/score_log.h"
#include "table/side_button_testing.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;
using testing::pumpUntil;

// The container the table is packed into. Its locale stays English even while a test switches the
// settings to Russian.
class PageScope : public AppThemeScope, public ScreenContext {
 public:
  Locale locale() const override { return englishLocale(); }
};

// The widget's rectangle in window coordinates, so that places can be compared with fixed pixel
// values whatever containers lie between.
Gdk::Rectangle placeOf(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

// The network table alone in a window, over an online table game that no server drives.
class NetworkTableScreenGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::initGuiTestEnvironment();
    installUiTextTables();
  }
  void SetUp() override {
    // The strings are shared by the tests while the settings are new for each one, so a language
    // chosen by an earlier test has to be undone here.
    AppStrings::load(englishLocale());
    setDebugLogEcho(false);
    settings.setAnimationSpeed(AnimationSpeed::instant);
    // On for every test: where the regular layout is expected with this untouched, it is the
    // window's size that decides.
    settings.setClassicLandscape(true);
  }
  void TearDown() override {
    // The opener is global and may hold a lambda that refers to locals of the finished test body.
    settingsOpeners().showScoreLog = nullptr;
    window.remove();
    screen.reset();
    // Lets callbacks still queued in the main loop run while the settings, status and log they may
    // use are alive.
    testing::pumpFor(milliseconds(50));
    setDebugLogEcho(true);
  }

  NetworkTableScreen& show(int width, int height) {
    auto game = TableGame::initOnline(
        settings, scheduler, testing::tableArt(),
        [this] {
          // The game exists before the screen does, so a change reported during the building finds
          // no screen to refresh.
          if (screen) screen->refresh();
        },
        {"Me", "Anna", "Boris"}, Agreements{}, log);
    NetworkTableInputs inputs;
    inputs.game = game;
    inputs.openGameMenu = [this] { ++menus; };
    inputs.status = &status;
    inputs.settings = &settings;
    inputs.assets = VELLISAR_ASSETS_DIR;
    inputs.scoreLog = [] {
      // A record without hands; its names and agreements are what the click on the score-log
      // button is checked against.
      return std::optional<ScoreLogRecord>(
          ScoreLogRecord{{}, {"Me", "Anna", "Boris"}, kClassicAgreements});
    };
    screen = buildNetworkTable(std::move(inputs), scheduler);
    scope.pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    window.set_default_size(width, height);
    window.add(scope);
    window.show_all();
    // The layout depends on the allocated size, so nothing is read before the full height has
    // arrived. EXPECT is used because ASSERT returns without a value and cannot stand in a
    // function that returns a reference.
    EXPECT_TRUE(
        pumpUntil([&] { return screen->get_allocated_height() == height; }, milliseconds(5000)));
    return *screen;
  }

  // The order matters: members are destroyed from the last to the first, and the screen keeps
  // pointers to the settings and status and a reference to the scheduler, so these are declared
  // before it.
  testing::MemoryKeyValueStore memory;
  SettingsStore settings{memory};
  GlibScheduler scheduler;
  GameLog log;
  int menus = 0;
  Observable<ConnStatus> status{ConnStatus::connected};
  std::unique_ptr<NetworkTableScreen> screen;
  PageScope scope;
  Gtk::Window window;
};

// Tab goes round the side buttons of either layout, each with its whole ring as the focus comes
// and none once it has gone.
TEST_F(NetworkTableScreenGuiTest, TabGoesRoundTheSideButtonsWithTheirWholeRings) {
  if (!testing::hasXTest()) GTEST_SKIP() << "no XTEST";
  // The window's theme, whose ring the buttons draw.
  installAppTheme(Gdk::Screen::get_default());
  NetworkTableScreen& table = show(800, 360);
  ASSERT_TRUE(pumpUntil(
      [&] { return table.scoreLogButton().get_mapped() && table.menuButton().get_mapped(); }));
  testing::settle(window);
  testing::expectTabGoesRoundTheSideButtons(window, {&table.menuButton(), &table.scoreLogButton()},
                                            "network-side-ring-classic");

  // The window stays at 800 x 360, so the setting alone takes the score-log button out of the Tab
  // round.
  settings.setClassicLandscape(false);
  ASSERT_TRUE(pumpUntil([&] { return !table.scoreLogButton().is_visible(); }));
  testing::settle(window);
  testing::expectTabGoesRoundTheSideButtons(window, {&table.menuButton()},
                                            "network-side-ring-regular");
}

// At 800 x 360 with the setting on: the score log in slot 0 and the menu in slot 1, and the
// score log shows the online match's record.
TEST_F(NetworkTableScreenGuiTest, TheClassicLayoutPutsScoreLogAndMenuInTheirSlots) {
  NetworkTableScreen& table = show(800, 360);
  EXPECT_TRUE(table.classicLayout());
  ASSERT_TRUE(pumpUntil([&] { return table.scoreLogButton().is_visible(); }));
  // Slots count from the right: slot 0 ends at 736 + 48 = 784, 16 short of the edge, and slot 1
  // starts 58 further left, a 48 pixel button and a gap of 10.
  EXPECT_TRUE(pumpUntil([&] {
    return placeOf(table.scoreLogButton()) == Gdk::Rectangle(736, 206, 48, 48) &&
           placeOf(table.menuButton()) == Gdk::Rectangle(678, 206, 48, 48);
  }));
  EXPECT_TRUE(table.menuButton().is_visible());
  testing::settle(window);
  testing::Snapshot::ofScreen(window).writePngIfAsked("network-table-classic-800x360");

  std::optional<ScoreLogRecord> shown;
  // The click calls the opener synchronously, so the record is checked without pumping.
  settingsOpeners().showScoreLog = [&](Gtk::Widget&, const ScoreLogRecord& r) { shown = r; };
  table.scoreLogButton().clicked();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->seatNames[2], "Boris");
  EXPECT_EQ(shown->agreements, kClassicAgreements);

  table.menuButton().clicked();
  EXPECT_EQ(menus, 1);

  // The game-over panel up: neither button is offered.
  TaskScope over;
  // Spawned rather than awaited, so the test goes on while the panel is up. The scope ends with
  // the test body, before TearDown destroys the screen.
  over.spawn(table.game().prompts().showPrompt(std::make_shared<GameOverPrompt>(
      MatchSummary{.winner = 0, .finalScores = {1000, 200, 100}, .history = {}})));
  EXPECT_TRUE(pumpUntil([&] {
    return dynamic_cast<const GameOverPrompt*>(table.game().prompts().currentPrompt().get()) !=
           nullptr;
  }));
  EXPECT_TRUE(pumpUntil(
      [&] { return !table.menuButton().is_visible() && !table.scoreLogButton().is_visible(); }));
}

// At 1280 x 720 the regular layout: only the menu, at the row's place.
TEST_F(NetworkTableScreenGuiTest, TheRegularLayoutHasOnlyTheMenuButton) {
  NetworkTableScreen& table = show(1280, 720);
  EXPECT_FALSE(table.classicLayout());
  ASSERT_TRUE(pumpUntil([&] {
    return table.menuButton().is_visible() &&
           placeOf(table.menuButton()) == Gdk::Rectangle(12, 12, 48, 48);
  }));
  EXPECT_FALSE(table.scoreLogButton().is_visible());
  testing::settle(window);
  testing::Snapshot::ofScreen(window).writePngIfAsked("network-table-regular-1280x720");
}

// The room renames a seat and the language changes during the match: the pill and the panels
// built afterwards read the new texts and names, and the game-over standings hold the match's
// score log.
TEST_F(NetworkTableScreenGuiTest, ThePillAndLaterPanelsReadTheNamesAndTextsOfNow) {
  // Set before the table is built: the pill has to take the status it finds, not only later
  // changes.
  status.set(ConnStatus::reconnecting);
  NetworkTableScreen& table = show(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return table.game().isLoaded(); }));
  auto pillText = [&] {
    for (Gtk::Widget* child : static_cast<Gtk::Box&>(table.reconnectingPill()).get_children())
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) return std::string(label->get_text());
    // An empty text would also end the wait for a changed one below; the comparison with the
    // current string then catches it.
    return std::string();
  };
  const std::string english = pillText();
  EXPECT_EQ(english, AppStrings::current().mpReconnecting());
  EXPECT_TRUE(table.reconnectingPill().is_visible());

  // Only seat 1 changes, from the Anna given to the game at the start.
  table.game().setSeatNamesSource([]() -> std::optional<std::vector<std::string>> {
    return std::vector<std::string>{"Me", "Annika", "Boris"};
  });
  settings.setLanguage(AppLanguage::russian);
  ASSERT_TRUE(pumpUntil([&] { return pillText() != english; }));
  EXPECT_EQ(pillText(), AppStrings::current().mpReconnecting());

  // One played hand in the history gives the standings a score log to show.
  const HandRecord hand = testing::winningHand();
  TaskScope over;
  over.spawn(table.game().prompts().showPrompt(std::make_shared<GameOverPrompt>(
      MatchSummary{.winner = 1, .finalScores = {0, 1000, 0}, .history = {hand}})));
  ASSERT_TRUE(pumpUntil(
      [&] { return dynamic_cast<GameOverPanel*>(table.promptOverlay().panel()) != nullptr; }));
  Gtk::Widget& panel = *table.promptOverlay().panel();
  // "Ann" is in both the old and the new name, so the label is found whichever it shows. "Annika"
  // does not contain "Anna", so the loop below fails only on the old name, and the check for an
  // empty list keeps it from passing with nothing to look at.
  const auto labels = testing::findAllVisible(panel, [](Gtk::Widget& w) {
    auto* label = dynamic_cast<Gtk::Label*>(&w);
    return label && label->get_text().raw().find("Ann") != std::string::npos;
  });
  ASSERT_FALSE(labels.empty());
  for (Gtk::Widget* label : labels)
    EXPECT_EQ(static_cast<Gtk::Label*>(label)->get_text().raw().find("Anna"), std::string::npos);
  const auto tables = testing::findAllVisible(
      panel, [](Gtk::Widget& w) { return dynamic_cast<ScoreLogTable*>(&w) != nullptr; });
  EXPECT_EQ(tables.size(), 1u) << "no score log in the standings";
}

}  // namespace
}  // namespace vellisar
