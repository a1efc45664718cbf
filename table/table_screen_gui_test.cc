#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/app_theme.h"
#include "app/desktop_back.h"
#include "app/menu_screen.h"
#include "app/settings_screen.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_widgets.h"
#include "table/side_button_testing.h"
#include "table/table_screen.h"
#include "table/table_view_fixture.h"
#include "testing/fake_saved_match_store.h"
#include "testing/gui_harness.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/navigator.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;
using testing::drawnCentre;
using testing::PageScope;
using testing::pumpUntil;

// The first action button of the panel on screen, once its guard is over.
PromptAction* firstAction(PromptOverlay& overlay) {
  if (!overlay.panel()) return nullptr;
  auto found = testing::findAllVisible(*overlay.panel(), [](Gtk::Widget& w) {
    return dynamic_cast<PromptAction*>(&w) != nullptr && w.is_sensitive();
  });
  return found.empty() ? nullptr : dynamic_cast<PromptAction*>(found.front());
}

void saveScreenshot(Gtk::Window& window, const std::string& name) {
  const char* dir = std::getenv("VELLISAR_SCREENSHOTS");
  if (!dir) return;
  auto pixbuf =
      Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height());
  if (pixbuf) pixbuf->save(std::string(dir) + "/" + name, "png");
}

class TableScreenGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::initGuiTestEnvironment();
    installUiTextTables();
  }
  void SetUp() override {
    AppStrings::load(englishLocale());
    settings.setAnimationSpeed(AnimationSpeed::fast);
    settings.setConfirmSteps(true);
  }

  TableScreenServices services() {
    TableScreenServices s;
    s.settings = &settings;
    s.savedGames = &savedGames;
    s.scheduler = &scheduler;
    s.art = &testing::tableArt();
    s.assets = VELLISAR_ASSETS_DIR;
    s.menuScreen = inGameMenuPage(settings, savedGames, MenuScreenOptions{});
    return s;
  }

  // Shows the screen in a window of the size, under a header `headerHeight` tall.
  TableScreen& show(int width, int height, int headerHeight = 0) {
    auto* scope = Gtk::make_managed<PageScope>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scope->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    if (headerHeight > 0) {
      auto* header = Gtk::make_managed<Gtk::Label>("header");
      header->set_size_request(-1, headerHeight);
      box->pack_start(*header, Gtk::PACK_SHRINK);
    }
    auto* screen = Gtk::make_managed<TableScreen>(services(), std::nullopt);
    box->pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    window.set_default_size(width, height);
    window.add(*scope);
    window.show_all();
    EXPECT_TRUE(pumpUntil([&] { return screen->get_allocated_height() == height - headerHeight; },
                          milliseconds(5000)));
    return *screen;
  }

  // The player's first ask: a prompt's answers or a card to play or give.
  static bool asked(TableScreen& screen) {
    TableGame& game = *screen.game();
    return screen.promptOverlay()->panelRect().has_value() || game.hasPendingPlay() ||
           game.hasPendingChoice();
  }

  testing::MemoryKeyValueStore memory;
  SettingsStore settings{memory};
  testing::FakeSavedMatchStore savedGames;
  GlibScheduler scheduler;
  Gtk::Window window;
};

// A real match on the page: the table deals and the player gets asked, by a panel or by a card
// to play; a click where the panel's answer is drawn ends its prompt.
TEST_F(TableScreenGuiTest, RealMatchAsksThePlayer) {
  TableScreen& screen = show(1280, 720);
  TableGame& game = *screen.game();
  PromptOverlay& overlay = *screen.promptOverlay();
  ASSERT_TRUE(pumpUntil([&] { return asked(screen); }, milliseconds(30000)));
  EXPECT_GT(screen.gameView()->framesDrawn(), 0);

  if (overlay.panelRect()) {
    const auto prompt = overlay.shownPrompt();
    ASSERT_NE(prompt, nullptr);
    // The answer's guard runs for its first half second.
    testing::pumpFor(milliseconds(700));
    testing::settle(window);
    testing::Snapshot::ofScreen(window).writePngIfAsked("table-screen-first-ask-1280x720");
    PromptAction* answer = firstAction(overlay);
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(testing::hasXTest());
    testing::realClick(overlay, drawnCentre(overlay, *answer));
    EXPECT_TRUE(pumpUntil([&] { return prompt->answered(); }));
    // The overlay leaves the answered prompt once the click is over.
    EXPECT_TRUE(pumpUntil([&] { return overlay.shownPrompt() != prompt; }));
  }
  EXPECT_EQ(&game, screen.game());
}

Gdk::Rectangle placeOf(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

// The regular layout under a header bar: the row sits 12 in from the page's corner and is kept
// free on the table in the game view's coordinates; undo joins it once it is possible and while
// the setting allows it.
TEST_F(TableScreenGuiTest, TheRegularRowIsMeasuredInTheGameViewsCoordinates) {
  TableScreen& screen = show(1280, 720, 40);
  ASSERT_TRUE(pumpUntil([&] { return asked(screen); }, milliseconds(30000)));
  EXPECT_FALSE(screen.classicLayout());
  EXPECT_TRUE(screen.menuButton().is_visible());
  EXPECT_FALSE(screen.scoreLogButton().is_visible());
  EXPECT_FALSE(screen.undoButton().is_visible());
  EXPECT_FALSE(screen.cheatsButton().is_visible());
  EXPECT_EQ(placeOf(screen.menuButton()), Gdk::Rectangle(12, 52, 48, 48));
  TableView& view = *screen.game()->view();
  EXPECT_TRUE(pumpUntil([&] {
    return view.reservedRect() == Rect{12, 12, 48, 48};
  })) << view.reservedRect().x
      << "," << view.reservedRect().y << " " << view.reservedRect().width << "x"
      << view.reservedRect().height;

  // Answer as nobody would until undo is possible, with no panel over the button.
  TableGame& game = *screen.game();
  ASSERT_TRUE(pumpUntil(
      [&] {
        if (screen.undoButton().is_visible()) return true;
        const auto& prompt = game.prompts().currentPrompt();
        if (!game.match().canUndoNotifier().value() || (prompt && !prompt->answered()))
          game.answerPendingAutomatically();
        return false;
      },
      milliseconds(30000)));
  EXPECT_TRUE(pumpUntil([&] { return placeOf(screen.undoButton()).get_x() == 68; }));
  EXPECT_TRUE(pumpUntil([&] { return view.reservedRect() == Rect{12, 12, 104, 48}; }));
  saveScreenshot(window, "table-screen-regular-undo-1280x760.png");
  settings.setUndoEnabled(false);
  EXPECT_TRUE(pumpUntil([&] { return !screen.undoButton().is_visible(); }));
}

// Ctrl+Z in the window presses the undo button while it is offered, and only then.
TEST_F(TableScreenGuiTest, ControlZPressesUndoWhileItIsOffered) {
  TableScreen* screen = nullptr;
  Navigator::RouteTable routes;
  routes["/game"] = [&] {
    auto page = std::make_shared<TableScreen>(services(), std::nullopt);
    screen = page.get();
    return page;
  };
  // As the root holds them: the layer leaves the page scope before it goes.
  struct Root {
    Navigator navigator;
    DialogLayer dialogs{navigator};
    PageScope* scope = Gtk::make_managed<PageScope>();
    explicit Root(Navigator::RouteTable routes)
        : navigator(std::move(routes), "/game", PageTransition::none()) {
      scope->pack_start(dialogs, Gtk::PACK_EXPAND_WIDGET);
    }
    ~Root() { scope->remove(dialogs); }
  } root(routes);
  PageScope* scope = root.scope;
  DesktopBack keys(*scope, root.navigator, root.dialogs);
  window.set_default_size(1280, 720);
  window.add(*scope);
  window.show_all();
  auto controlZ = [&] {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    ev->key.keyval = GDK_KEY_z;
    ev->key.state = GDK_CONTROL_MASK;
    ev->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  };
  ASSERT_TRUE(
      pumpUntil([&] { return screen && screen->game() && asked(*screen); }, milliseconds(30000)));

  // Not offered: nothing happens.
  std::shared_ptr<TableScreenGame> first = screen->state()->sharedGame();
  ASSERT_FALSE(screen->undoButton().is_visible());
  controlZ();
  testing::pumpFor(milliseconds(100));
  EXPECT_EQ(screen->state()->sharedGame(), first);

  // Offered, with the player to play a card and no panel over the button.
  ASSERT_TRUE(pumpUntil(
      [&] {
        TableGame& game = *screen->game();
        const bool offered = screen->undoButton().is_visible() && screen->undoButton().get_mapped();
        if (offered && game.hasPendingPlay() && !screen->promptOverlay()->get_visible())
          return true;
        game.answerPendingAutomatically();
        return false;
      },
      milliseconds(30000)));
  std::shared_ptr<TableScreenGame> before = screen->state()->sharedGame();
  controlZ();
  EXPECT_TRUE(pumpUntil([&] { return screen->state()->sharedGame() != before; }));
}

// The classic layout at 800 x 360: the score log in slot 0 and the menu in slot 1, from right
// to left along the bottom right.
TEST_F(TableScreenGuiTest, TheClassicLayoutPutsTheButtonsInItsSlots) {
  settings.setClassicLandscape(true);
  TableScreen& screen = show(800, 360);
  ASSERT_TRUE(pumpUntil([&] { return screen.game()->view() != nullptr; }, milliseconds(30000)));
  EXPECT_TRUE(screen.classicLayout());
  ASSERT_TRUE(pumpUntil([&] { return screen.scoreLogButton().is_visible(); }));
  EXPECT_TRUE(pumpUntil([&] {
    return placeOf(screen.scoreLogButton()) == Gdk::Rectangle(736, 206, 48, 48) &&
           placeOf(screen.menuButton()) == Gdk::Rectangle(678, 206, 48, 48);
  }));
  pumpUntil([&] { return asked(screen); }, milliseconds(30000));
  saveScreenshot(window, "table-screen-classic-800x360.png");

  // The score log shows the running game's record.
  std::optional<ScoreLogRecord> shown;
  settingsOpeners().showScoreLog = [&](Gtk::Widget&, const ScoreLogRecord& r) { shown = r; };
  screen.scoreLogButton().clicked();
  settingsOpeners().showScoreLog = nullptr;
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->seatNames[1], screen.game()->seatNames()[1]);
  EXPECT_EQ(shown->agreements.toJsonText(), settings.rules().toJsonText());

  // The setting off: the regular row, without the score log.
  settings.setClassicLandscape(false);
  EXPECT_TRUE(pumpUntil([&] {
    return !screen.scoreLogButton().is_visible() &&
           placeOf(screen.menuButton()) == Gdk::Rectangle(12, 12, 48, 48);
  }));

  // Back to classic; while the game-over panel is up, neither the menu nor the score log is
  // offered.
  settings.setClassicLandscape(true);
  ASSERT_TRUE(pumpUntil([&] { return screen.scoreLogButton().is_visible(); }));
  TableGame& game = *screen.game();
  // Answered as nobody would until the player is to play a card, with no prompt up.
  ASSERT_TRUE(pumpUntil(
      [&] {
        const auto& prompt = game.prompts().currentPrompt();
        if (game.hasPendingPlay() && (!prompt || prompt->answered())) return true;
        if (!game.hasPendingPlay()) game.answerPendingAutomatically();
        return false;
      },
      milliseconds(30000)));
  TaskScope over;
  over.spawn(game.prompts().showPrompt(std::make_shared<GameOverPrompt>(
      MatchSummary{.winner = 0, .finalScores = {1000, 200, 100}, .history = {}})));
  EXPECT_TRUE(pumpUntil(
      [&] { return !screen.menuButton().is_visible() && !screen.scoreLogButton().is_visible(); }));
  testing::pumpFor(milliseconds(300));
  testing::settle(window);
  saveScreenshot(window, "table-screen-game-over-800x360.png");
}

}  // namespace
}  // namespace vellisar

#include "app/crash_reports.h"
#include "app/test_options.h"
#include "base/spawn.h"
#include "table/cheats_controller.h"
#include "table/cheats_sheet.h"

namespace vellisar {
namespace {

// Ten version taps on a test installation bring the cheats button and its controller at once,
// and 160 of room beside the opponents for the longer row.
TEST_F(TableScreenGuiTest, TheDeveloperModeBringsTheCheatsButton) {
  installTableCheats();
  TestOptions::instance().resetForTesting();
  isReleaseInstall = false;
  TableScreen& screen = show(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return asked(screen); }, milliseconds(30000)));
  EXPECT_FALSE(screen.cheatsButton().is_visible());
  EXPECT_EQ(screen.game()->cheats, nullptr);
  EXPECT_EQ(screen.game()->view()->sideReserve(), 112);

  for (int i = 0; i < TestOptions::kTapsToUnlock; ++i) TestOptions::instance().registerVersionTap();
  EXPECT_TRUE(pumpUntil([&] { return screen.cheatsButton().is_visible(); }));
  ASSERT_NE(screen.game()->cheats, nullptr);
  EXPECT_TRUE(screen.game()->cheats->hasRunner());
  EXPECT_EQ(screen.game()->view()->sideReserve(), 160);

  // The rigged redeal rebuilds the table with a new game and a new controller.
  TableGame* before = screen.game();
  screen.state()->riggedRedeal(1);
  EXPECT_TRUE(pumpUntil([&] { return screen.game() != nullptr && screen.game() != before; },
                        milliseconds(10000)));
  EXPECT_TRUE(pumpUntil([&] { return screen.game()->cheats != nullptr; }));

  TestOptions::instance().resetForTesting();
  isReleaseInstall = true;
  setTableCheatsMaker(nullptr);
}

// The table in a window as the root holds it: the page under a dialog layer, with the desktop's
// keys. The layer leaves the page scope before it goes.
struct CheatsTableRoot {
  TableScreen* screen = nullptr;
  Navigator navigator;
  DialogLayer dialogs{navigator};
  PageScope* scope = Gtk::make_managed<PageScope>();
  DesktopBack keys{*scope, navigator, dialogs};

  static Navigator::RouteTable routes(CheatsTableRoot& root, TableScreenServices services) {
    Navigator::RouteTable table;
    table["/game"] = [&root, services] {
      auto page = std::make_shared<TableScreen>(services, std::nullopt);
      root.screen = page.get();
      return page;
    };
    return table;
  }
  explicit CheatsTableRoot(TableScreenServices services)
      : navigator(routes(*this, std::move(services)), "/game", PageTransition::none()) {
    scope->pack_start(dialogs, Gtk::PACK_EXPAND_WIDGET);
  }
  ~CheatsTableRoot() { scope->remove(dialogs); }
};

// Every road that replaces the game, taken while the cheats sheet is open or in the turn it
// closes: the sheet lets go of the controller the old game takes with it and is gone, the table
// plays the new game with a controller of its own, and the cheats button opens its sheet.
TEST_F(TableScreenGuiTest, ReplacingTheGameUnderTheCheatsSheetClosesIt) {
  if (!testing::hasXTest()) GTEST_SKIP() << "no XTEST";
  settings.setAnimationSpeed(AnimationSpeed::instant);
  installTableCheats();
  TestOptions::instance().resetForTesting();
  isReleaseInstall = false;
  for (int i = 0; i < TestOptions::kTapsToUnlock; ++i) TestOptions::instance().registerVersionTap();
  CheatsTableRoot root(services());
  window.set_default_size(1280, 720);
  window.add(*root.scope);
  window.show_all();
  ASSERT_TRUE(pumpUntil([&] { return root.screen && root.screen->game(); }, milliseconds(30000)));
  TableScreen& screen = *root.screen;
  using testing::findByName;

  // Answered as nobody would until no panel covers the side buttons (and undo is offered when
  // asked for), then the sheet opened by a click on the cheats button.
  auto openSheet = [&](bool withUndo) {
    EXPECT_TRUE(pumpUntil(
        [&] {
          TableGame& game = *screen.game();
          const auto& prompt = game.prompts().currentPrompt();
          const bool undoReady = !withUndo || game.match().canUndo();
          if (game.hasPendingPlay() && (!prompt || prompt->answered()) && undoReady &&
              screen.cheatsButton().get_mapped() && !screen.promptOverlay()->get_visible())
            return true;
          if (!game.hasPendingPlay() || !undoReady) game.answerPendingAutomatically();
          return false;
        },
        milliseconds(30000)));
    testing::settle(window);
    testing::realClick(screen.cheatsButton());
    EXPECT_TRUE(pumpUntil([&] { return findByName(window, "cheats-seat-0") != nullptr; }));
    testing::settle(window);
  };
  struct Road {
    const char* name;
    bool withUndo;
    std::function<void()> take;
  };
  // Undo before any redeal: it restarts the deal from its snapshot as first dealt.
  const Road roads[] = {
      {"undo while it is open", true, [&] { screen.state()->undo(); }},
      // Play Again and the in-game menu's New Game.
      {"a new game while it is open", false, [&] { screen.state()->startNewMatch(); }},
      {"other rules while it is open", false,
       [&] {
         settings.setAiDifficulty(settings.aiDifficulty() == AiDifficulty::easy
                                      ? AiDifficulty::normal
                                      : AiDifficulty::easy);
         spawn(screen.state()->checkRulesChanged());
         // The message over the sheet; its OK starts the new game.
         ASSERT_TRUE(pumpUntil([&] { return findByName(window, "dialog-ok") != nullptr; }));
         testing::settle(window);
         testing::pumpFor(milliseconds(600));
         testing::realClick(*findByName(window, "dialog-ok"));
       }},
      {"a new game as it closes", false,
       [&] {
         root.dialogs.closeTop();
         screen.state()->startNewMatch();
       }},
      {"a redeal as it closes", false,
       [&] {
         root.dialogs.closeTop();
         screen.state()->riggedRedeal(2);
       }},
      {"the redeal button", false,
       [&] {
         auto& sheet = dynamic_cast<CheatsSheet&>(*findByName(window, "cheats-sheet"));
         Gtk::Widget& seat = *findByName(sheet, "cheats-seat-1");
         Gtk::Widget& redeal = *findByName(seat, "cheats-redeal this round, good cards here");
         int x = 0, y = 0;
         if (redeal.translate_coordinates(sheet.list(), 0, 0, x, y)) {
           sheet.get_vadjustment()->set_value(std::max(0, y - 40));
           testing::settle(window);
         }
         testing::realClick(redeal);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    openSheet(road.withUndo);
    std::shared_ptr<TableScreenGame> before = screen.state()->sharedGame();
    ASSERT_NE(screen.state()->cheats(), nullptr);
    road.take();
    EXPECT_TRUE(pumpUntil(
        [&] {
          return screen.state()->sharedGame() != before && screen.game() != nullptr &&
                 screen.game()->cheats != nullptr && root.dialogs.openCount() == 0;
        },
        milliseconds(10000)));
    // The closed sheet's widgets go on an idle turn; its controls read nothing of the old game.
    testing::pumpFor(milliseconds(200));
    EXPECT_EQ(findByName(window, "cheats-sheet"), nullptr);
    before.reset();
    testing::pumpFor(milliseconds(100));
  }
  // The last game's sheet shows its match and closes by Escape.
  openSheet(false);
  testing::Snapshot::ofScreen(window).writePngIfAsked("table-cheats-sheet-new-match");
  testing::realKey(window, GDK_KEY_Escape);
  EXPECT_TRUE(pumpUntil([&] { return root.dialogs.openCount() == 0; }));
  testing::pumpFor(milliseconds(200));

  TestOptions::instance().resetForTesting();
  isReleaseInstall = true;
  setTableCheatsMaker(nullptr);
}

// Tab goes round the shown side buttons and nowhere else, each showing its whole ring as the
// focus comes and none once it has gone; the cards are played with the mouse and take no stop.
TEST_F(TableScreenGuiTest, TabGoesRoundTheSideButtonsWithTheirWholeRings) {
  if (!testing::hasXTest()) GTEST_SKIP() << "no XTEST";
  struct Case {
    const char* name;
    bool undo;
    bool classic;
    bool cheats;
  };
  const Case cases[] = {
      {"the menu alone", false, false, false},
      {"menu and undo", true, false, false},
      {"menu, undo and cheats", true, false, true},
      {"classic, with the score log", true, true, false},
  };
  installTableCheats();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestOptions::instance().resetForTesting();
    isReleaseInstall = !c.cheats;
    settings.setUndoEnabled(c.undo);
    settings.setClassicLandscape(c.classic);
    if (window.get_child()) window.remove();
    if (c.classic) window.resize(800, 360);
    TableScreen& screen = c.classic ? show(800, 360) : show(1280, 720);
    if (c.cheats) {
      for (int i = 0; i < TestOptions::kTapsToUnlock; ++i) {
        TestOptions::instance().registerVersionTap();
      }
    }
    std::vector<Gtk::Widget*> shown;
    // The player to play a card, no panel up, and every button of the case on the table.
    ASSERT_TRUE(pumpUntil(
        [&] {
          TableGame& game = *screen.game();
          const auto& prompt = game.prompts().currentPrompt();
          const bool undoShown = screen.undoButton().get_mapped();
          if (game.hasPendingPlay() && (!prompt || prompt->answered()) && undoShown == c.undo &&
              screen.cheatsButton().get_mapped() == c.cheats &&
              screen.scoreLogButton().get_mapped() == c.classic &&
              !screen.promptOverlay()->get_visible())
            return true;
          if (!game.hasPendingPlay() || (c.undo && !undoShown)) game.answerPendingAutomatically();
          return false;
        },
        milliseconds(30000)));
    for (TableSideButton* b : {&screen.menuButton(), &screen.scoreLogButton(), &screen.undoButton(),
                               &screen.cheatsButton()}) {
      if (b->get_mapped()) shown.push_back(b);
    }
    testing::settle(window);

    expectTabGoesRoundTheSideButtons(window, shown,
                                     std::string("table-side-ring-") + std::to_string(&c - cases));
  }
  TestOptions::instance().resetForTesting();
  isReleaseInstall = true;
  setTableCheatsMaker(nullptr);
}

}  // namespace
}  // namespace vellisar
