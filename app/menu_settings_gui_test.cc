// The main menu and the settings screen in the real root under Xvfb.
#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include "app/app_exit.h"
#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/external_links.h"
#include "app/first_frame.h"
#include "app/menu_route.h"
#include "app/menu_screen.h"
#include "app/panels.h"
#include "app/running_table.h"
#include "app/saved_match_store.h"
#include "app/setting_rows.h"
#include "app/settings_screen.h"
#include "game/saved_match.h"
#include "l10n/app_strings.h"
#include "l10n/ui_text_table.h"
#include "platform/package_info_values.h"
#include "testing/app_root_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "testing/sample_saved_match.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

class FakeExit : public AppExit {
 public:
  std::vector<std::string> calls;
  Future<void> closeApplication() override {
    calls.push_back("close");
    return readyFuture();
  }
  void exitProcess(int status) override { calls.push_back("exit " + std::to_string(status)); }
};

// A key press with modifiers, to the window as the X server would send it.
void pressKeyWith(Gtk::Widget& widget, guint keyval, GdkModifierType modifiers) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(widget.get_toplevel()->gobj()));
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.window = GDK_WINDOW(g_object_ref(window));
  ev->key.keyval = keyval;
  ev->key.state = modifiers;
  ev->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(
      ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

class MenuSettingsTest : public AppRootFixture {
 protected:
  AppExit& appExit() override { return exit_; }

  void saveAGame() { kv_.values()[kGameStateKey] = sampleSavedMatchText(42); }

  // The real root with the shell's routes and stand-ins for the table's and the lobby's, past
  // its splash.
  void open(int width, int height) {
    AppRootOptions options;
    options.routes = appRoutes(settings_, saved_);
    options.routes["/game"] = [] {
      auto page = std::make_shared<Gtk::Label>("table");
      page->set_name("page/game");
      return page;
    };
    options.routes["/multiplayer"] = emptyPage("/multiplayer");
    openRoot(std::move(options), width, height);
    menu();
    // The buttons take taps once they have been on screen for 500 ms.
    pumpFor(milliseconds(600));
    settle(window());
  }

  MenuScreen& menu(const std::string& name = "page/") {
    auto* page = dynamic_cast<MenuScreen*>(findByName(window(), name));
    EXPECT_NE(page, nullptr);
    pumpUntil([&] { return page->entryButton(MenuEntryKind::settings).get_mapped(); });
    settle(window());
    return *page;
  }
  // The visible entries from top to bottom, left to right.
  std::vector<std::string> shownEntries(const std::string& name = "page/") {
    std::vector<std::pair<std::pair<int, int>, std::string>> shown;
    MenuScreen& m = menu(name);
    for (auto kind : {MenuEntryKind::resume, MenuEntryKind::leaveOnlineGame, MenuEntryKind::newGame,
                      MenuEntryKind::playOnline, MenuEntryKind::settings}) {
      MenuListButton& b = m.entryButton(kind);
      if (!b.get_mapped()) continue;
      const auto r = boundsInWindow(b);
      shown.push_back({{r.get_y(), r.get_x()}, b.label().get_text()});
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> out;
    for (auto& s : shown) out.push_back(s.second);
    return out;
  }
  Gtk::Widget* dialogText(const std::string& text) { return findByText(window(), text); }
  // Taps a button ("dialog-confirm", "dialog-cancel") of the dialog titled `title` once its
  // guard lets it.
  void answer(const std::string& title, const std::string& button) {
    ASSERT_TRUE(pumpUntil([&] { return dialogText(title) != nullptr; })) << title;
    pumpFor(milliseconds(600));
    tap(byName(button));
    ASSERT_TRUE(pumpUntil([&] { return dialogText(title) == nullptr; })) << title;
  }

  FakeExit exit_;
};

TEST_F(MenuSettingsTest, AFreshStartOffersNewGameOnlineAndSettingsAndLooksTheGame) {
  open(1280, 720);
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Game", "Play Online", "Settings"}));
  MenuScreen& m = menu();
  EXPECT_FALSE(m.wideLayout());
  EXPECT_EQ(m.entryButton(MenuEntryKind::newGame).get_allocated_width(), 320);
  EXPECT_EQ(m.helpButton().get_tooltip_text(), "Rules");
  EXPECT_EQ(m.quitButton().get_tooltip_text(), "Quit");
  auto shot = Snapshot::of(window());
  shot.writePngIfAsked("menu-fresh");
  // The gold face of the first entry, centred.
  const auto r = boundsInWindow(m.entryButton(MenuEntryKind::newGame));
  EXPECT_EQ(r.get_x() + r.get_width() / 2, 640);
  EXPECT_NEAR_COLOR(shot.at(r.get_x() + 6, r.get_y() + 20), (Rgb{0xDB, 0xAB, 0x57}), 40);
}

TEST_F(MenuSettingsTest, ASavedGameIsOfferedAndContinueOpensItsTable) {
  saveAGame();
  std::optional<int64_t> resumed;
  resumeTablePage() = [&](SavedMatch saved) -> Route::Builder {
    resumed = saved.matchSeed;
    return [] {
      auto page = std::make_shared<Gtk::Label>("resumed");
      page->set_name("page/game");
      return page;
    };
  };
  open(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  EXPECT_EQ(shownEntries(),
            (std::vector<std::string>{"Continue", "New Game", "Play Online", "Settings"}));
  Snapshot::of(window()).writePngIfAsked("menu-continue");
  tap(menu().entryButton(MenuEntryKind::resume));
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game"); }));
  EXPECT_EQ(resumed, 42);
}

TEST_F(MenuSettingsTest, NewGameOverASaveAsksThenOpensTheTableWithTheSaveGone) {
  saveAGame();
  open(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  tap(menu().entryButton(MenuEntryKind::newGame));
  ASSERT_TRUE(pumpUntil([&] { return dialogText("Start a new game?") != nullptr; }));
  EXPECT_TRUE(topIs("/"));
  answer("Start a new game?", "dialog-confirm");
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game"); }));
  EXPECT_FALSE(kv_.getString(kGameStateKey).has_value());
}

TEST_F(MenuSettingsTest, OverATableAConfirmedDifficultyChangeLandsOnTheMenuWithoutContinue) {
  saveAGame();
  resumeTablePage() = [](SavedMatch) -> Route::Builder {
    return [] {
      auto page = std::make_shared<Gtk::Label>("table");
      page->set_name("page/game");
      return page;
    };
  };
  int drops = 0;
  const auto token = currentGameDrop().set([&] { ++drops; });
  open(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  tap(menu().entryButton(MenuEntryKind::resume));
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game"); }));

  // The table opens its menu; the menu opens the settings for the running game.
  auto closed = std::make_shared<std::optional<std::optional<MenuOutcome>>>();
  spawn([](Future<std::optional<MenuOutcome>> f,
           std::shared_ptr<std::optional<std::optional<MenuOutcome>>> out)
            -> Task<void> { out->emplace(co_await f); }(
                navigator().push(menuRoute<MenuOutcome>(
                    inGameMenuPage(settings_, saved_, appMenuOptions(settings_, saved_)))),
                closed));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "page-menu") != nullptr; }));
  EXPECT_EQ(shownEntries("page-menu"),
            (std::vector<std::string>{"Continue", "New Game", "Play Online", "Settings"}));
  pumpFor(milliseconds(600));
  tap(menu("page-menu").entryButton(MenuEntryKind::settings));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "running-game-note") != nullptr; }));
  settle(window());
  auto* difficulty =
      dynamic_cast<ChoiceRow<AiDifficulty>*>(findByName(window(), "settings-difficulty"));
  ASSERT_NE(difficulty, nullptr);
  difficulty->control().set_active(2);
  answer("End the current game?", "dialog-confirm");

  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(settings_.aiDifficulty(), AiDifficulty::hard);
  EXPECT_FALSE(kv_.getString(kGameStateKey).has_value());
  ASSERT_TRUE(pumpUntil([&] { return closed->has_value(); }));
  EXPECT_FALSE(closed->value().has_value()) << "the menu answered no outcome";
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 3; }));
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Game", "Play Online", "Settings"}));
  currentGameDrop().clear(token);
}

TEST_F(MenuSettingsTest, BackClosesTheTopPageAndOnTheRootAsksToQuit) {
  open(1280, 720);
  tap(menu().entryButton(MenuEntryKind::settings));
  ASSERT_TRUE(pumpUntil([&] { return topIs("/options"); }));
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  (void)navigator().pushNamed("/options");
  pressKeyWith(window(), GDK_KEY_Left, GDK_MOD1_MASK);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  pressKeyWith(window(), GDK_KEY_Left, GdkModifierType(0));
  EXPECT_EQ(root_->dialogs().openCount(), 0u) << "a plain arrow is no back";

  // On the root: the quit question; Escape then closes the dialog, not the application.
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return dialogText("Leave the game and close the app?"); }));
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return root_->dialogs().openCount() == 0; }));
  pumpFor(milliseconds(100));
  EXPECT_TRUE(exit_.calls.empty());
  EXPECT_TRUE(topIs("/"));

  pressKey(window(), GDK_KEY_Escape);
  answer("Leave the game and close the app?", "dialog-confirm");
  ASSERT_TRUE(pumpUntil([&] { return exit_.calls.size() == 2; }));
  EXPECT_EQ(exit_.calls, (std::vector<std::string>{"close", "exit 0"}));
}

TEST_F(MenuSettingsTest, TheLinksStripShowsOnlyWhenTheBuildNamesASite) {
  for (const std::string site : {"", "https://vellisar.example"}) {
    SCOPED_TRACE(site.empty() ? "no site" : site);
    setProductSite(site);
    open(1280, 720);
    MenuScreen& m = menu();
    const bool shown = findByText(m.linksSlot(), "Impressum") != nullptr &&
                       findByText(m.linksSlot(), "Website") != nullptr;
    EXPECT_EQ(shown, !site.empty());
    if (site.empty()) Snapshot::of(window()).writePngIfAsked("menu-without-site");
    window().remove();
    root_.reset();
    pumpFor(milliseconds(50));
  }
  setProductSite(kBuiltInProductSite);
}

// The keyboard as on a desktop: each page starts at its first control, however the focus was left
// on the page before (a clicked footer link keeps it, and GTK would give it back); Tab walks
// the settings, whose list brings the focused row wholly into view below the fold, and the page
// keys scroll it. With the window's foot on the screen's edge a drop-down still opens whole, and
// a language chosen there keeps the focus on its row.
TEST_F(MenuSettingsTest, TheKeyboardStartsAtTheFirstControlOfEachPage) {
  setProductSite("https://vellisar.example");
  struct Restore {
    ~Restore() { setProductSite(kBuiltInProductSite); }
  } restore;
  // "System", the first language: a list laid over the drop-down would hang the others below it.
  settings_.setLanguage(AppLanguage::system);
  open(1280, 720);
  const int screenHeight = window().get_screen()->get_height();
  window().move(0, screenHeight - 720);
  ASSERT_TRUE(pumpUntil([&] {
    int x = 0, y = 0;
    window().get_window()->get_origin(x, y);
    return y == screenHeight - 720;
  }));
  // Without a window manager the keyboard follows the pointer, which an earlier test on this
  // display may have left anywhere: it goes over the moved window, which keeps the keys.
  realMoveTo(window(), {640, 360});
  ASSERT_TRUE(pumpUntil([&] { return window().is_active(); }));
  MenuListButton& newGame = menu().entryButton(MenuEntryKind::newGame);
  ASSERT_TRUE(pumpUntil([&] { return window().get_focus() == &newGame; }));
  // A click on "Impressum" takes the focus there, as GTK's buttons do.
  findByName(window(), "menu-impressum")->grab_focus();

  pressKey(window(), GDK_KEY_Tab);
  EXPECT_EQ(window().get_focus(), findByName(window(), "menu-website"));
  pressKey(window(), GDK_KEY_Tab);
  ASSERT_EQ(window().get_focus(), &newGame) << "the footer comes last, then round to the top";
  MenuListButton& settingsEntry = menu().entryButton(MenuEntryKind::settings);
  pressKey(window(), GDK_KEY_Tab);
  pressKey(window(), GDK_KEY_Tab);
  ASSERT_EQ(window().get_focus(), &settingsEntry);
  pressKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/options"); }));
  Gtk::Widget* back = findByName(window(), "scaffold-back");
  ASSERT_TRUE(pumpUntil([&] { return window().get_focus() == back; }));

  auto* languageLabel = findByText(window(), "Language");
  ASSERT_NE(languageLabel, nullptr);
  Gtk::Widget* language = languageLabel;
  while (language && !dynamic_cast<ChoiceRowBase*>(language)) language = language->get_parent();
  ASSERT_NE(language, nullptr);
  auto* scroller =
      dynamic_cast<Gtk::ScrolledWindow*>(findAll(window(), [](Gtk::Widget& w) {
                                           return dynamic_cast<Gtk::ScrolledWindow*>(&w) != nullptr;
                                         }).front());
  ASSERT_NE(scroller, nullptr);
  // Wholly inside the viewport, `margin` away from its edges.
  auto inView = [&](Gtk::Widget& row, int margin = 0) {
    int x = 0, y = 0;
    row.translate_coordinates(*scroller, 0, 0, x, y);
    return y >= margin &&
           y + row.get_allocated_height() + margin <= scroller->get_allocated_height();
  };
  ASSERT_FALSE(inView(*language)) << "below the fold at 720 high";
  for (int i = 0; i < 40 && !holdsFocus(*language); ++i) {
    pressKey(window(), GDK_KEY_Tab);
    settle(window());
  }
  ASSERT_TRUE(holdsFocus(*language));
  settle(window());
  EXPECT_TRUE(inView(*language, 20)) << "the row, not only its drop-down";
  const double shown = scroller->get_vadjustment()->get_value();
  EXPECT_GT(shown, 0);

  // Page keys scroll the list even on a drop-down, which keeps its value.
  pressKey(window(), GDK_KEY_Home);
  EXPECT_EQ(scroller->get_vadjustment()->get_value(), 0);
  pressKey(window(), GDK_KEY_Page_Down);
  EXPECT_GT(scroller->get_vadjustment()->get_value(), 0);
  pressKey(window(), GDK_KEY_End);
  auto adjustment = scroller->get_vadjustment();
  EXPECT_EQ(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
  EXPECT_EQ(settings_.language(), AppLanguage::system);

  // Once round the page, down to the row again: it comes to the foot of the window, where its
  // list still opens with every language in it.
  pressKey(window(), GDK_KEY_Home);
  pressKey(window(), GDK_KEY_Tab);
  for (int i = 0; i < 40 && !holdsFocus(*language); ++i) {
    pressKey(window(), GDK_KEY_Tab);
    settle(window());
  }
  ASSERT_TRUE(holdsFocus(*language));
  settle(window());
  int rowX = 0, rowY = 0;
  language->translate_coordinates(*scroller, 0, 0, rowX, rowY);
  EXPECT_GT(rowY, scroller->get_allocated_height() / 2);
  EXPECT_TRUE(inView(*language, 20));
  pressKey(window(), GDK_KEY_space);
  Gtk::Window* popup = nullptr;
  Gtk::Menu* list = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
      if (auto* menu = dynamic_cast<Gtk::Menu*>(w->get_child()); menu && w->get_mapped()) {
        popup = w;
        list = menu;
      }
    }
    return popup != nullptr;
  }));
  settle(*popup);
  EXPECT_EQ(list->get_children().size(), 3u);
  // A list cut at the edge scrolls its items behind arrows.
  for (Gtk::Widget* item : list->get_children()) {
    int x = 0, y = 0;
    item->translate_coordinates(*popup, 0, 0, x, y);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + item->get_allocated_height(), popup->get_allocated_height());
  }
  int px = 0, py = 0;
  popup->get_window()->get_origin(px, py);
  EXPECT_LE(py + popup->get_allocated_height(), screenHeight);
  // Russian, as the keys choose it in the list.
  pressKey(window(), GDK_KEY_End);
  pressKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return settings_.language() == AppLanguage::russian; }));
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), "Язык") != nullptr; }));
  settle(window());
  Gtk::Widget* again = findByName(window(), "settings-language");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(holdsFocus(*again));
  EXPECT_TRUE(inView(*again, 20));
  // A change picked with the mouse in mid-page: the new list stays where the old one was.
  auto scroll = scroller->get_vadjustment();
  scroll->set_value(scroll->get_value() + 200);
  settle(window());
  int midX = 0, midY = 0;
  again->translate_coordinates(*scroller, 0, 0, midX, midY);
  dynamic_cast<ChoiceRow<AppLanguage>&>(*again).control().set_active(1);
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), "Language") != nullptr; }));
  settle(window());
  Gtk::Widget* english = findByName(window(), "settings-language");
  ASSERT_NE(english, nullptr);
  int nowX = 0, nowY = 0;
  english->translate_coordinates(*scroller, 0, 0, nowX, nowY);
  EXPECT_NEAR(nowY, midY, 2);

  // Back on the menu: its first control, not the link it was left on.
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  ASSERT_TRUE(pumpUntil([&] { return window().get_focus() == &newGame; }));
  pumpFor(milliseconds(600));
  pressKey(window(), GDK_KEY_space);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game"); }));
}

TEST_F(MenuSettingsTest, TheLowWindowTakesTheWideLayout) {
  open(900, 480);
  MenuScreen& m = menu();
  ASSERT_TRUE(pumpUntil([&] { return m.wideLayout(); }));
  settle(window());
  pumpFor(milliseconds(50));
  settle(window());
  const auto a = boundsInWindow(m.entryButton(MenuEntryKind::newGame));
  const auto b = boundsInWindow(m.entryButton(MenuEntryKind::playOnline));
  const auto c = boundsInWindow(m.entryButton(MenuEntryKind::settings));
  EXPECT_EQ(a.get_width(), 270);
  EXPECT_EQ(a.get_y(), b.get_y()) << "two to a line";
  EXPECT_EQ(b.get_x() - (a.get_x() + a.get_width()), 16);
  EXPECT_EQ(c.get_y() - (a.get_y() + a.get_height()), 10);
  EXPECT_EQ(m.title().size(), 24);
  Snapshot::of(window()).writePngIfAsked("menu-wide-900x480");
}

// On a wide window the settings, the house-rules editor and the rules viewer give their
// sections one readable width, centred: no row or paragraph runs across the whole window.
TEST_F(MenuSettingsTest, TheSettingsHouseRulesAndRulesKeepOneReadableWidth) {
  open(1920, 1080);
  struct Page {
    const char* route;
    const char* name;
  };
  std::vector<int> widths;
  for (const Page& page : {Page{"/options", "page/options"}, Page{"/agreements", "agreements"},
                           Page{"/rules", "page/rules"}}) {
    SCOPED_TRACE(page.route);
    const size_t depth = navigator().depth();
    (void)navigator().pushNamed(page.route);
    // The page and its sections, laid out at their width.
    std::vector<Gtk::Widget*> panels;
    ASSERT_TRUE(pumpUntil(
        [&] {
          Gtk::Widget* top = navigator().depth() > depth ? navigator().topRoute()->page() : nullptr;
          if (!top || !top->get_mapped()) return false;
          panels = findAllVisible(*top, [](Gtk::Widget& w) { return dynamic_cast<Panel*>(&w); });
          return !panels.empty();
        },
        milliseconds(5000)));
    pumpFor(milliseconds(300));
    settle(window());
    Snapshot::ofScreen(window()).writePngIfAsked(std::string("wide-") + (page.route + 1));
    for (Gtk::Widget* panel : panels) {
      const Gdk::Rectangle r = boundsInWindow(*panel);
      EXPECT_LE(r.get_width(), kReadableColumnWidth) << panel->get_name();
      EXPECT_NEAR(r.get_x() + r.get_width() / 2.0, 960, 1) << "centred";
      widths.push_back(r.get_width());
    }
    navigator().pop();
    ASSERT_TRUE(pumpUntil([&] { return navigator().depth() == depth; }));
    // The page goes once its way out has been drawn.
    pumpFor(milliseconds(600));
  }
  ASSERT_FALSE(widths.empty());
  EXPECT_EQ(*std::min_element(widths.begin(), widths.end()),
            *std::max_element(widths.begin(), widths.end()))
      << "the pages' sections are not one width";
}

class SettingsScreenTest : public MenuSettingsTest {
 protected:
  SettingsScreen& openSettings(int width, int height) {
    open(width, height);
    (void)navigator().pushNamed("/options");
    EXPECT_TRUE(pumpUntil([&] { return findByName(window(), "settings-sound") != nullptr; }));
    settle(window());
    auto* screen = dynamic_cast<SettingsScreen*>(findByName(window(), "page/options"));
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  template <typename Row>
  Row& row(const std::string& name) {
    auto* r = dynamic_cast<Row*>(findByName(window(), name));
    EXPECT_NE(r, nullptr) << name;
    return *r;
  }
};

TEST_F(SettingsScreenTest, EveryRowShowsTheStoreInEnglishAndRussian) {
  settings_.setSoundOn(false);
  settings_.setAiDifficulty(AiDifficulty::hard);
  SettingsScreen& screen = openSettings(800, 1400);
  EXPECT_FALSE(row<SwitchRow>("settings-sound").value());
  EXPECT_EQ(row<ChoiceRow<AiDifficulty>>("settings-difficulty").control().get_active_text(),
            "Hard");
  EXPECT_EQ(findByName(window(), "running-game-note"), nullptr) << "nothing saved";
  EXPECT_EQ(findByName(window(), "settings-score-log"), nullptr);
  EXPECT_NE(findByText(window(), "RECORDS AND PRIVACY"), nullptr);
  Snapshot::of(window()).writePngIfAsked("settings-en");

  const int builds = screen.scaffold()->buildCount();
  row<ChoiceRow<AppLanguage>>("settings-language").control().set_active(2);
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), "ИГРА") != nullptr; }));
  settle(window());
  EXPECT_EQ(screen.scaffold()->buildCount(), builds + 1);
  EXPECT_NE(findByText(window(), "Настройки"), nullptr);
  Snapshot::of(window()).writePngIfAsked("settings-ru");

  // A reset announces every setting; the screen is built once for all of them.
  const int before = screen.scaffold()->buildCount();
  settings_.resetToDefaults();
  pumpFor(milliseconds(100));
  EXPECT_EQ(screen.scaffold()->buildCount(), before + 1);
  EXPECT_TRUE(row<SwitchRow>("settings-sound").value());
}

// A drop-down of the settings opens its list in the game's colours, not GTK's stock ones: the
// dark fill with a wine border, and the chosen entry on gold, in English and in Russian.
TEST_F(SettingsScreenTest, ADropDownOpensItsListInTheGamesColours) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  const Rgb gold{kAppTheme.gold.r, kAppTheme.gold.g, kAppTheme.gold.b};
  const Rgb dark{kAppTheme.darkFill.r, kAppTheme.darkFill.g, kAppTheme.darkFill.b};
  openSettings(1280, 720);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::russian}) {
    SCOPED_TRACE(language == AppLanguage::english ? "English" : "Russian");
    settings_.setLanguage(language);
    pumpFor(milliseconds(300));
    settle(window());
    Gtk::ComboBox& combo = row<ChoiceRow<AiDifficulty>>("settings-difficulty").control();
    realClick(combo);
    // The list: a menu in a popup window of its own.
    Gtk::Widget* menu = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
      for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        auto* child = dynamic_cast<Gtk::Menu*>(top->get_child());
        if (top->get_mapped() && child && child->get_mapped()) menu = child;
      }
      return menu != nullptr;
    }));
    pumpFor(milliseconds(300));
    const Snapshot shot = Snapshot::ofScreen(*menu);
    shot.writePngIfAsked(std::string("settings-drop-down-") +
                         (language == AppLanguage::english ? "en" : "ru"));
    // Each entry's face a little in from its left edge, clear of its text.
    int chosen = 0;
    int others = 0;
    for (Gtk::Widget* item : static_cast<Gtk::Menu*>(menu)->get_children()) {
      int x = 0;
      int y = 0;
      item->translate_coordinates(*menu->get_toplevel(), 0, 0, x, y);
      const Rgb face = shot.at(x + 3, y + item->get_allocated_height() / 2);
      if (item->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) {
        ++chosen;
        EXPECT_NEAR_COLOR(face, gold, 24) << "the chosen entry";
      } else {
        ++others;
        EXPECT_NEAR_COLOR(face, dark, 24) << "an entry";
      }
    }
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(others, 3);
    realKey(*menu, GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !menu->get_mapped(); }));
  }
}

TEST_F(SettingsScreenTest, AResetRebuildsOnceAndAGuardedCancelShowsTheStoredValue) {
  saveAGame();
  SettingsScreen& screen = openSettings(800, 1400);
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "running-game-note") != nullptr; }));
  settle(window());
  Snapshot::of(window()).writePngIfAsked("settings-saved-game-note");
  // A difficulty over the saved game: the question, cancelled; the row shows the stored value.
  row<ChoiceRow<AiDifficulty>>("settings-difficulty").control().set_active(3);
  answer("End the current game?", "dialog-cancel");
  pumpFor(milliseconds(50));
  EXPECT_EQ(row<ChoiceRow<AiDifficulty>>("settings-difficulty").control().get_active_text(),
            "Normal");
  EXPECT_EQ(settings_.aiDifficulty(), AiDifficulty::normal);
  EXPECT_TRUE(kv_.getString(kGameStateKey).has_value());

  // The reset: two questions, then one rebuild for all its notifications, and the save gone.
  settings_.setSoundOn(false);
  pumpFor(milliseconds(50));
  const int builds = screen.scaffold()->buildCount();
  tap(row<NavigationRow>("settings-reset"));
  answer("Reset all settings?", "dialog-confirm");
  answer("End the current game?", "dialog-confirm");
  ASSERT_TRUE(pumpUntil([&] { return !kv_.getString(kGameStateKey).has_value(); }));
  pumpFor(milliseconds(100));
  EXPECT_TRUE(settings_.soundOn());
  EXPECT_TRUE(row<SwitchRow>("settings-sound").value());
  EXPECT_LE(screen.scaffold()->buildCount(), builds + 2) << "not one build per setting";
  EXPECT_EQ(findByName(window(), "running-game-note"), nullptr);
  EXPECT_TRUE(topIs("/options")) << "opened from the menu: the screen stays";
}

TEST_F(SettingsScreenTest, TheScoreLogRowFollowsTheRunningTable) {
  std::optional<ScoreLogRecord> shown;
  const auto token = currentScoreLogSource().set([] {
    ScoreLogRecord record;
    record.seatNames = {"You", "Ann", "Bob"};
    return std::optional<ScoreLogRecord>(record);
  });
  settingsOpeners().showScoreLog = [&](Gtk::Widget&, const ScoreLogRecord& r) { shown = r; };
  openSettings(800, 1400);
  tap(row<NavigationRow>("settings-score-log"));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->seatNames[1], "Ann");
  currentScoreLogSource().clear(token);
  settingsOpeners().showScoreLog = nullptr;
}

}  // namespace
}  // namespace vellisar
