// The player's road through the application under Xvfb: the real root, menu, settings and table
// over a fresh memory settings store.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_exit.h"
#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/app_theme.h"
#include "app/crash_reports.h"
#include "app/first_frame.h"
#include "app/menu_screen.h"
#include "app/saved_match_store.h"
#include "app/setting_rows.h"
#include "app/test_options.h"
#include "base/debug_log.h"
#include "base/spawn.h"
#include "game/rigged_deal.h"
#include "game/saved_match.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"
#include "l10n/ui_text_table.h"
#include "table/card_art.h"
#include "table/cheats_sheet.h"
#include "table/seat_names.h"
#include "table/table_prompts.h"
#include "table/table_screen.h"
#include "table/table_view_fixture.h"
#include "testing/app_root_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

class NoExit : public AppExit {
 public:
  Future<void> closeApplication() override { return readyFuture(); }
  void exitProcess(int) override { ADD_FAILURE() << "the road never quits"; }
};

class TableRoadTest : public AppRootFixture {
 protected:
  AppExit& appExit() override { return exit_; }

  void open(int width, int height) {
    AppRootOptions options;
    options.routes = appRoutes(settings_, saved_);
    TableScreenServices table;
    table.settings = &settings_;
    table.savedGames = &saved_;
    table.scheduler = &tableClock_;
    table.art = art_ ? art_.get() : &tableArt();
    table.assets = VELLISAR_ASSETS_DIR;
    table.menuScreen = inGameMenuPage(settings_, saved_, appMenuOptions(settings_, saved_));
    addTableRoutes(options.routes, table);
    options.routes["/multiplayer"] = emptyPage("/multiplayer");
    openRoot(std::move(options), width, height);
    ready(menu());
  }

  // A page just shown takes taps once its buttons have been on screen for a while.
  void ready(Gtk::Widget&) {
    clock_.advance(Millis(600));
    pumpFor(milliseconds(600));
    settle(window());
  }
  MenuScreen& menu(const std::string& name = "page/") {
    MenuScreen* page = nullptr;
    pumpUntil([&] {
      page = dynamic_cast<MenuScreen*>(findByName(window(), name));
      return page && page->entryButton(MenuEntryKind::settings).get_mapped();
    });
    EXPECT_NE(page, nullptr) << name;
    settle(window());
    return *page;
  }
  std::vector<std::string> shownEntries(const std::string& name = "page/") {
    std::vector<std::pair<int, std::string>> shown;
    MenuScreen& m = menu(name);
    for (auto kind : {MenuEntryKind::resume, MenuEntryKind::leaveOnlineGame, MenuEntryKind::newGame,
                      MenuEntryKind::playOnline, MenuEntryKind::settings}) {
      MenuListButton& b = m.entryButton(kind);
      if (b.get_mapped()) shown.push_back({boundsInWindow(b).get_y(), b.label().get_text()});
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> out;
    for (auto& s : shown) out.push_back(s.second);
    return out;
  }
  // The table on top, once it is in the navigator.
  TableScreen& table() {
    TableScreen* screen = nullptr;
    pumpUntil([&] {
      screen =
          topIs("/game") ? dynamic_cast<TableScreen*>(navigator().topRoute()->page()) : nullptr;
      return screen && screen->game();
    });
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  static bool asked(TableScreen& screen) {
    TableGame* game = screen.game();
    return game && game->view() &&
           (game->hasPendingPlay() || game->hasPendingChoice() ||
            (game->prompts().currentPrompt() && !game->prompts().currentPrompt()->answered()));
  }
  static size_t playsOf(TableGame& game) {
    const auto log = game.match().initDecisionLog().entries();
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [](const Decision& d) { return d.kind == DecisionKind::play; }));
  }
  void answer(const std::string& title, const std::string& button) {
    ASSERT_TRUE(pumpUntil([&] { return findByText(window(), title) != nullptr; })) << title;
    clock_.advance(Millis(600));
    pumpFor(milliseconds(600));
    tap(byName(button));
    ASSERT_TRUE(pumpUntil([&] { return findByText(window(), title) == nullptr; })) << title;
  }
  template <typename Row>
  Row& row(const std::string& name) {
    Row* r = nullptr;
    pumpUntil([&] { return (r = dynamic_cast<Row*>(findByName(window(), name))) != nullptr; });
    EXPECT_NE(r, nullptr) << name;
    return *r;
  }
  void shot(const std::string& name) {
    settle(window());
    testing::Snapshot::ofScreen(window()).writePngIfAsked(name);
  }
  std::optional<SavedMatch> savedGame() {
    const auto text = kv_.getString(kGameStateKey);
    if (!text) return std::nullopt;
    return SavedMatch::fromJson(nlohmann::ordered_json::parse(*text));
  }

  // Faces that follow the language and are built on the loop, as in the bundle.
  void useArtThatFollowsTheLanguage() {
    CardArtSources sources;
    sources.assets = std::make_shared<AssetCache>(AssetStore(VELLISAR_ASSETS_DIR));
    sources.scheduler = &tableClock_;
    sources.locale = [this] { return currentAppLocale(settings_.language()); };
    art_ = std::make_unique<CardArtStore>(std::move(sources));
    Future<void> loaded = art_->load();
    ASSERT_TRUE(pumpUntil([&] { return loaded.isCompleted(); }, milliseconds(30000)));
  }

  GlibScheduler tableClock_;
  std::unique_ptr<CardArtStore> art_;
  NoExit exit_;
};

TEST_F(TableRoadTest, NewGameBackContinueSettingsAndADifficultyChange) {
  const milliseconds patience(30000);
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  open(1280, 720);
  const UiTextTable& english = uiTextsForLocale(englishLocale());
  const UiTextTable& russian = uiTextsForLocale(russianLocale());

  // The main menu of a fresh start.
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Game", "Play Online", "Settings"}));
  shot("road-01-menu");

  // New Game: the table, and a few cards played.
  tap(menu().entryButton(MenuEntryKind::newGame));
  TableScreen* screen = &table();
  ASSERT_TRUE(pumpUntil([&] { return asked(*screen); }, patience));
  shot("road-02-table");
  ASSERT_TRUE(pumpUntil(
      [&] {
        TableGame& game = *screen->game();
        if (playsOf(game) >= 3) return true;
        if (asked(*screen)) game.answerPendingAutomatically();
        return false;
      },
      patience));
  ASSERT_TRUE(pumpUntil([&] { return asked(*screen); }, patience));
  TableGame* game = screen->game();
  const int64_t seed = game->match().setup().seed;
  const Deal deal = game->match().runner()->currentDeal()->deal();
  const std::vector<Decision> decisions = game->match().initDecisionLog().entries();
  const std::vector<std::string> names(game->seatNames().begin(), game->seatNames().end());
  ASSERT_TRUE(savedGame().has_value());
  EXPECT_EQ(savedGame()->decisions, decisions);
  shot("road-03-cards-played");

  // Back: the menu offers Continue.
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  EXPECT_EQ(shownEntries(),
            (std::vector<std::string>{"Continue", "New Game", "Play Online", "Settings"}));
  ready(menu());
  shot("road-04-menu-continue");

  // Continue: covered while the deal replays, then the same hand against the same opponents.
  // The cover is shown from the first build; a replay under fast-forward is often over by the
  // next frame (at times before the page is found), so its showing is caught as it happens and
  // no picture of it is taken.
  bool coverShown = false;
  const guint showSignal = g_signal_lookup("show", GTK_TYPE_WIDGET);
  const gulong showHook = g_signal_add_emission_hook(
      showSignal, 0,
      [](GSignalInvocationHint*, guint, const GValue* params, gpointer shown) -> gboolean {
        auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
        if (g_strcmp0(gtk_widget_get_name(widget), "resume-felt-cover") == 0) {
          *static_cast<bool*>(shown) = true;
        }
        return TRUE;
      },
      &coverShown, nullptr);
  tap(menu().entryButton(MenuEntryKind::resume));
  screen = &table();
  game = screen->game();
  g_signal_remove_emission_hook(showSignal, showHook);
  EXPECT_TRUE(coverShown);
  ASSERT_TRUE(
      pumpUntil([&] { return !screen->resumeCover().get_visible() && asked(*screen); }, patience));
  EXPECT_EQ(game->match().setup().seed, seed);
  EXPECT_EQ(game->match().runner()->currentDeal()->deal(), deal);
  EXPECT_EQ(game->match().initDecisionLog().entries(), decisions);
  EXPECT_EQ(std::vector<std::string>(game->seatNames().begin(), game->seatNames().end()), names);
  shot("road-06-resumed");

  // The in-game menu, then the settings for the running game.
  ready(screen->menuButton());
  tap(screen->menuButton());
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "page-menu") != nullptr; }));
  EXPECT_EQ(shownEntries("page-menu"),
            (std::vector<std::string>{"Continue", "New Game", "Play Online", "Settings"}));
  ready(menu("page-menu"));
  shot("road-07-in-game-menu");
  tap(menu("page-menu").entryButton(MenuEntryKind::settings));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "running-game-note") != nullptr; }));
  ready(window());
  shot("road-08-settings");

  // Russian, large card indices and slow cards.
  row<ChoiceRow<AppLanguage>>("settings-language").control().set_active(2);
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), "ИГРА") != nullptr; }));
  row<SwitchRow>("settings-large-index").control().set_active(true);
  row<ChoiceRow<AnimationSpeed>>("settings-animation-speed").control().set_active(0);
  EXPECT_TRUE(settings_.largeCardIndex());
  EXPECT_EQ(settings_.animationSpeed(), AnimationSpeed::slow);
  shot("road-09-settings-russian");

  // Back to the menu over the table, relabelled; back again to the table, which plays on.
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] {
    return topIs("menu") && shownEntries("page-menu").front() == russian[UiTextEntry::menuContinue];
  }));
  EXPECT_NE(russian[UiTextEntry::menuContinue], english[UiTextEntry::menuContinue]);
  shot("road-10-in-game-menu-russian");
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game"); }));
  EXPECT_EQ(screen->game(), game) << "the same agreements: the game plays on";
  const auto russianNames = seatNamesForSeed(seed, settings_);
  EXPECT_NE(russianNames[1], names[1]);
  ASSERT_TRUE(pumpUntil([&] {
    return std::vector<std::string>(game->seatNames().begin(), game->seatNames().end()) ==
           std::vector<std::string>(russianNames.begin(), russianNames.end());
  }));
  EXPECT_EQ(screen->menuButton().get_tooltip_text(), "Меню");
  const auto sprite = game->view()->spriteOf(deal.hands[0].back());
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return sprite->face().largeIndexSeen(); }));
  EXPECT_DOUBLE_EQ(moveDuration(motionPace(settings_)), 1.6 * 0.28);
  shot("road-11-table-russian");

  // A confirmed difficulty change ends the game: the main menu without Continue.
  ready(screen->menuButton());
  tap(screen->menuButton());
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "page-menu") != nullptr; }));
  ready(menu("page-menu"));
  tap(menu("page-menu").entryButton(MenuEntryKind::settings));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "running-game-note") != nullptr; }));
  ready(window());
  row<ChoiceRow<AiDifficulty>>("settings-difficulty").control().set_active(2);
  answer(russian[UiTextEntry::endGameTitle], "dialog-confirm");
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  EXPECT_EQ(settings_.aiDifficulty(), AiDifficulty::hard);
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 3; }));
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{russian[UiTextEntry::menuNewGame],
                                                      russian[UiTextEntry::menuPlayOnline],
                                                      russian[UiTextEntry::menuSettings]}));
  // The closed table's game saves nothing after the clear.
  pumpFor(milliseconds(500));
  EXPECT_FALSE(kv_.getString(kGameStateKey).has_value());
  shot("road-12-menu-after-difficulty-change");
}

// Continue after a change of language: the table waits for its faces in the new language and
// is built after the screen has measured it; the player's click must still reach the cards.
TEST_F(TableRoadTest, AGameResumedAfterALanguageSwitchTakesARealClickOnACard) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST on this display";
  const milliseconds patience(30000);
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  useArtThatFollowsTheLanguage();
  open(1280, 720);

  // A saved game whose next move is the player's card.
  tap(menu().entryButton(MenuEntryKind::newGame));
  TableScreen* screen = &table();
  ASSERT_TRUE(pumpUntil(
      [&] {
        TableGame& game = *screen->game();
        if (game.hasPendingPlay()) return true;
        if (asked(*screen)) game.answerPendingAutomatically();
        return false;
      },
      patience));
  const size_t plays = playsOf(*screen->game());
  pressKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/") && shownEntries().size() == 4; }));

  ready(menu());
  tap(menu().entryButton(MenuEntryKind::settings));
  row<ChoiceRow<AppLanguage>>("settings-language").control().set_active(2);
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), "ИГРА") != nullptr; }));
  pressKey(window(), GDK_KEY_Escape);
  const std::string resume = uiTextsForLocale(russianLocale())[UiTextEntry::menuContinue];
  ASSERT_TRUE(pumpUntil([&] { return topIs("/") && shownEntries().front() == resume; }));

  ready(menu());
  tap(menu().entryButton(MenuEntryKind::resume));
  screen = &table();
  TableGame* game = screen->game();
  ASSERT_TRUE(pumpUntil(
      [&] { return !screen->resumeCover().get_visible() && game->hasPendingPlay(); }, patience));
  ready(window());
  EXPECT_EQ(playsOf(*game), plays);
  const Card card = *game->view()->selectableCards().begin();
  const auto sprite = game->view()->spriteOf(card);
  ASSERT_NE(sprite, nullptr);
  const Vec2 onCard = sprite->toCanvas({sprite->size().x * 0.5, sprite->size().y * 0.2});
  ASSERT_EQ(game->cardAt(onCard), card);
  realClick(*screen->gameView(), {onCard.x, onCard.y});
  EXPECT_TRUE(pumpUntil([&] { return playsOf(*game) > plays; }, milliseconds(5000)))
      << "the click on " << card.toString() << " played nothing";
  shot("road-resumed-after-language-switch");
}

// A saved game that reads but diverges from its deal at once: the player is told and lands on
// the main menu, which has no game to continue.
TEST_F(TableRoadTest, AnUnreplayableSavedGameIsToldAndTheMenuOffersANewGameOnly) {
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  const std::vector<int64_t> zeros{0, 0, 0};
  SavedMatch broken;
  broken.matchSeed = 1000;
  broken.match.deck = newDeck();
  for (auto* list :
       {&broken.match.scores, &broken.match.barrelAttempts, &broken.match.barrelFalls,
        &broken.match.distributionCounts, &broken.match.boltCounts, &broken.match.boltsInARow})
    *list = zeros;
  // The player opens the auction; a stored play cannot answer the bid.
  broken.decisions = {Decision{DecisionKind::play, nlohmann::ordered_json::array({0, nullptr})}};
  kv_.setString(kGameStateKey, toJsonText(broken.toJson()));
  setDebugLogEcho(false);
  open(1280, 720);
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  EXPECT_EQ(shownEntries().front(), "Continue");

  tap(menu().entryButton(MenuEntryKind::resume));
  const std::string title = AppStrings::current().resumeFailedTitle();
  ASSERT_TRUE(pumpUntil([&] { return findByText(window(), title) != nullptr; }));
  EXPECT_TRUE(topIs("/game"));
  EXPECT_FALSE(kv_.getString(kGameStateKey).has_value());
  shot("road-unreplayable-message");
  answer(title, "dialog-ok");

  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 3; }));
  EXPECT_EQ(shownEntries(), (std::vector<std::string>{"New Game", "Play Online", "Settings"}));
  shot("road-unreplayable-menu");
  setDebugLogEcho(true);
}

// Shows the prompt on the table game; the flag turns true once it is answered.
template <typename P>
std::shared_ptr<bool> showOnTable(TableGame& game, std::shared_ptr<P> prompt) {
  auto answered = std::make_shared<bool>(false);
  spawn([](std::shared_ptr<P> p, TableGame* g, std::shared_ptr<bool> done) -> Task<void> {
    (void)co_await g->prompts().showPrompt(std::move(p));
    *done = true;
  }(std::move(prompt), &game, answered));
  return answered;
}

// A sheet or a page that closes over a panel gives the focus back to the panel's answer, not to
// the side button it came from, which the panel covers: Tab goes round the panel's answers and
// Return answers the panel, opening nothing over it. On the table of a test build, with its menu
// and cheats buttons; a click on the button leaves the focus where it was (the menu button), a
// key press on it leaves it on the button.
TEST_F(TableRoadTest, WhatClosesOverAPanelGivesTheFocusBackToItsAnswer) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST on this display";
  installTableCheats();
  TestOptions::instance().resetForTesting();
  isReleaseInstall = false;
  for (int i = 0; i < TestOptions::kTapsToUnlock; ++i) TestOptions::instance().registerVersionTap();
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  open(1280, 720);
  tap(menu().entryButton(MenuEntryKind::newGame));
  TableScreen& screen = table();
  TableGame& game = *screen.game();

  const RoundSummary round{.declarerSeat = 1, .contract = 120, .deltas = {0, -120, 0}};
  auto roundOver = [&] { return showOnTable(game, std::make_shared<RoundOverPrompt>(round)); };
  auto playOrGiveUp = [&] {
    return showOnTable(
        game, std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60}));
  };
  struct Case {
    const char* name;
    std::function<TableSideButton&()> opener;
    bool byKeys;
    const char* opened;  // what shows while it is open
    std::function<std::shared_ptr<bool>()> prompt;
    // The focus when it has closed, then after Tab, Tab, Shift+Tab and Shift+Tab.
    std::vector<std::string> stops;
  };
  auto cheats = [&]() -> TableSideButton& { return screen.cheatsButton(); };
  auto menuButton = [&]() -> TableSideButton& { return screen.menuButton(); };
  const std::vector<std::string> ok(5, "prompt-action/ok");
  const std::vector<std::string> playFirst{"prompt-action/play", "prompt-action/give-up",
                                           "prompt-action/play", "prompt-action/give-up",
                                           "prompt-action/play"};
  const Case cases[] = {
      {"the cheats sheet, opened by a click", cheats, false, "cheats-sheet", roundOver, ok},
      {"the cheats sheet, opened by keys", cheats, true, "cheats-sheet", roundOver, ok},
      {"the cheats sheet, over two answers", cheats, true, "cheats-sheet", playOrGiveUp, playFirst},
      {"the in-game menu, opened by a click", menuButton, false, "page-menu", roundOver, ok},
      {"the in-game menu, opened by keys", menuButton, true, "page-menu", playOrGiveUp, playFirst},
  };
  auto focusName = [&]() -> std::string {
    Gtk::Widget* focus = window().get_focus();
    return focus ? focus->get_name().raw() : "no focus";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The player to play a card, no panel up.
    ASSERT_TRUE(pumpUntil(
        [&] {
          if (game.hasPendingPlay() && screen.cheatsButton().get_mapped() &&
              !screen.promptOverlay()->get_visible())
            return true;
          if (asked(screen)) game.answerPendingAutomatically();
          return false;
        },
        milliseconds(30000)));
    ready(window());
    TableSideButton& opener = c.opener();
    if (c.byKeys) {
      for (int i = 0; i < 8 && window().get_focus() != &opener; ++i) {
        realKey(window(), GDK_KEY_Tab);
        pumpFor(milliseconds(100));
      }
      ASSERT_EQ(window().get_focus(), &opener) << focusName();
      realKey(window(), GDK_KEY_Return);
    } else {
      realClick(opener);
    }
    ASSERT_TRUE(pumpUntil([&] { return findByName(window(), c.opened) != nullptr; }));
    ready(window());
    // The deal comes to a decision meanwhile, and the panel is up a while before it closes.
    const std::shared_ptr<bool> answered = c.prompt();
    ASSERT_TRUE(pumpUntil([&] { return screen.promptOverlay()->panelRect().has_value(); }));
    pumpFor(milliseconds(500));
    settle(window());
    realKey(window(), GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return findByName(window(), c.opened) == nullptr; }));
    ASSERT_TRUE(topIs("/game"));
    pumpFor(milliseconds(300));
    settle(window());
    std::vector<std::string> stops{focusName()};
    for (GdkModifierType modifiers :
         {GdkModifierType(0), GdkModifierType(0), GDK_SHIFT_MASK, GDK_SHIFT_MASK}) {
      realKey(window(), GDK_KEY_Tab, modifiers);
      pumpFor(milliseconds(100));
      stops.push_back(focusName());
    }
    EXPECT_EQ(stops, c.stops);
    // Back on the first answer; past its guard.
    pumpFor(milliseconds(600));
    realKey(window(), GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return *answered; }));
    pumpFor(milliseconds(300));
    EXPECT_EQ(findByName(window(), c.opened), nullptr) << "opened again over the panel";
    EXPECT_TRUE(topIs("/game"));
    // Whatever a failure left open goes before the next case.
    if (!*answered) {
      game.overlays().remove(TablePrompts::kOverlay);
      ASSERT_TRUE(pumpUntil([&] { return !screen.promptOverlay()->get_visible(); }));
    }
    for (int i = 0; i < 4 && (findByName(window(), "cheats-sheet") || !topIs("/game")); ++i) {
      realKey(window(), GDK_KEY_Escape);
      pumpFor(milliseconds(300));
    }
  }
  TestOptions::instance().resetForTesting();
  isReleaseInstall = true;
  setTableCheatsMaker(nullptr);
}

// A test installation's cheats: "redeal this round, good cards here" for the left opponent (who
// then declares, so that the player gets to play a card in the deal), then undo, then Back and
// Continue. Each time the table deals the rigged cards again with the answers given to them, and
// the saved game is never lost.
TEST_F(TableRoadTest, ARiggedRedealComesBackAfterUndoAndAfterContinue) {
  const milliseconds patience(30000);
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  installTableCheats();
  TestOptions::instance().resetForTesting();
  isReleaseInstall = false;
  struct Restore {
    ~Restore() {
      TestOptions::instance().resetForTesting();
      isReleaseInstall = true;
      setTableCheatsMaker(nullptr);
    }
  } restore;
  for (int i = 0; i < TestOptions::kTapsToUnlock; ++i) TestOptions::instance().registerVersionTap();
  open(1280, 720);
  const std::string lost = AppStrings::current().resumeFailedTitle();
  const Deal rigged = riggedDeal(1);
  const auto dealt = [](TableScreen& screen) -> std::optional<Deal> {
    MatchRunner* runner = screen.game()->match().runner();
    if (!runner || !runner->currentDeal()) return std::nullopt;
    return runner->currentDeal()->deal();
  };
  // Answered automatically until the player is to play a card with nothing over the side
  // buttons, and undo is offered when asked for.
  const auto playUntilFree = [&](TableScreen& screen, bool withUndo) {
    return pumpUntil(
        [&] {
          TableGame& game = *screen.game();
          const bool undoReady = !withUndo || game.match().canUndo();
          if (game.hasPendingPlay() && undoReady) {
            // The side buttons show once the table has taken the play.
            return screen.cheatsButton().get_mapped() && !screen.promptOverlay()->get_visible() &&
                   (!withUndo || screen.undoButton().get_mapped());
          }
          if (asked(screen)) game.answerPendingAutomatically();
          return false;
        },
        patience);
  };
  // The table rebuilt from a snapshot, once its replay is over or the saved game was lost.
  const auto replayed = [&](TableScreen& screen) {
    return pumpUntil(
        [&] {
          return findByText(window(), lost) != nullptr ||
                 (screen.game() && !screen.resumeCover().get_visible() && asked(screen));
        },
        patience);
  };

  realClick(menu().entryButton(MenuEntryKind::newGame));
  TableScreen& screen = table();
  ASSERT_TRUE(playUntilFree(screen, false));
  settle(window());
  realClick(screen.cheatsButton());
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "cheats-seat-1") != nullptr; }));
  ready(window());
  auto& sheet = dynamic_cast<CheatsSheet&>(*findByName(window(), "cheats-sheet"));
  Gtk::Widget& redeal =
      *findByName(*findByName(sheet, "cheats-seat-1"), "cheats-redeal this round, good cards here");
  int x = 0, y = 0;
  if (redeal.translate_coordinates(sheet.list(), 0, 0, x, y)) {
    sheet.get_vadjustment()->set_value(std::max(0, y - 40));
    settle(window());
  }
  TableGame* before = screen.game();
  realClick(redeal);
  ASSERT_TRUE(pumpUntil([&] { return screen.game() && screen.game() != before && asked(screen); },
                        patience));
  EXPECT_EQ(dealt(screen), rigged);
  shot("road-rigged-01-dealt");

  // Undo within the rigged deal.
  ASSERT_TRUE(playUntilFree(screen, true));
  ASSERT_EQ(dealt(screen), rigged) << "still the rigged deal";
  const std::vector<Decision> made = screen.game()->match().initDecisionLog().entries();
  const size_t kept = *screen.game()->match().undoPoint();
  settle(window());
  before = screen.game();
  realClick(screen.undoButton());
  ASSERT_TRUE(pumpUntil([&] { return screen.game() && screen.game() != before; }, patience));
  ASSERT_TRUE(replayed(screen));
  EXPECT_EQ(findByText(window(), lost), nullptr);
  EXPECT_EQ(dealt(screen), rigged);
  EXPECT_EQ(screen.game()->match().initDecisionLog().entries(),
            std::vector<Decision>(made.begin(), made.begin() + kept));
  shot("road-rigged-02-undone");

  // A few more answers, then Back and Continue.
  ASSERT_TRUE(playUntilFree(screen, true));
  ASSERT_EQ(dealt(screen), rigged);
  const std::vector<Decision> saved = screen.game()->match().initDecisionLog().entries();
  ASSERT_TRUE(savedGame().has_value());
  EXPECT_EQ(savedGame()->decisions, saved);
  realKey(window(), GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntil([&] { return topIs("/"); }));
  ASSERT_TRUE(pumpUntil([&] { return shownEntries().size() == 4; }));
  ready(menu());
  realClick(menu().entryButton(MenuEntryKind::resume));
  TableScreen& resumed = table();
  ASSERT_TRUE(replayed(resumed));
  EXPECT_EQ(findByText(window(), lost), nullptr);
  EXPECT_EQ(dealt(resumed), rigged);
  EXPECT_EQ(resumed.game()->match().initDecisionLog().entries(), saved);
  EXPECT_TRUE(kv_.getString(kGameStateKey).has_value());
  shot("road-rigged-03-continued");
}

}  // namespace
}  // namespace vellisar
