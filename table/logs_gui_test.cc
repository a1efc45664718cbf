// The game log page and the score log in a real window under Xvfb.
#include <gtest/gtest.h>

#include "app/app_routes.h"
#include "app/app_theme.h"
#include "app/menu_screen.h"
#include "app/running_table.h"
#include "app/settings_screen.h"
#include "app/settings_store.h"
#include "base/spawn.h"
#include "game/card.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "table/game_log.h"
#include "table/game_log_screen.h"
#include "table/log_openers.h"
#include "table/prompt_widgets.h"
#include "table/score_log.h"
#include "table/suit_symbol_text.h"
#include "table/table_screen.h"
#include "table/test_art.h"
#include "testing/app_gui_test.h"
#include "testing/fake_saved_match_store.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/navigator.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

// The English card art, loaded once for the program.
CardArtStore& englishArt() {
  // Built on the first call and deliberately kept in a pointer that is not deleted, so later calls
  // share one store and no destructor runs for it at program exit. loaded() is called before the
  // store is handed out.
  static TestArt* art = [] {
    auto* a = new TestArt(englishLocale(), 1);
    a->loaded();
    return a;
  }();
  return *art->store;
}

// The root widget of the tests' pages, both theme scope and screen context. Its locale stays
// English even when a test loads other strings into AppStrings.
class Scope : public AppThemeScope, public ScreenContext {
 public:
  Locale locale() const override { return englishLocale(); }
};

// Each test builds its widgets as a chain: the navigator holds the pages, the dialog layer wraps
// the navigator, the scope wraps the layer, and the window shows the scope. The log and the stores
// belong to the fixture, so a test can change them while the page is on show.
class LogsGuiTest : public AppGuiTest {
 public:
  static void SetUpTestSuite() {
    AppGuiTest::SetUpTestSuite();
    setStatusImageFolder(VELLISAR_ASSETS_DIR);
  }

 protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    AppStrings::load(englishLocale());
    // Every test starts with an empty log under the key of seed 1. The strings are loaded before
    // this, since the tests compare against English texts.
    log_.reset(GameLog::keyForSeed(1), 0, true);
  }
  // The order matters. The openers go first because they can hold references to this fixture's log
  // and settings. The window lets go of the tree before its parts are destroyed, and the layer
  // goes before the navigator it refers to.
  void TearDown() override {
    settingsOpeners() = {};
    window().remove();
    layer_.reset();
    navigator_.reset();
    // Runs what is still queued on the main loop, without blocking, until nothing is ready.
    // Callbacks left by the pages thus run here and not in the middle of the next test.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    AppGuiTest::TearDown();
    AppStrings::resetForTesting();
  }

  // The page under a navigator and a dialog layer, as the application shows it.
  void mountPage(std::function<std::shared_ptr<Gtk::Widget>()> page, int width, int height) {
    // The page becomes the only route, and with no transition it stands in its final place at
    // once, so positions can be measured without waiting for a slide.
    Navigator::RouteTable routes;
    routes["/"] = std::move(page);
    navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    scope_ = std::make_unique<Scope>();
    scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
  }

  GameLogScreen& mountLog(int width = 480, int height = 600) {
    // The factory keeps a second owner of the page in screen_, which is what the tests read. It
    // has to run inside mountPage, since the next line dereferences screen_. No settings are
    // passed to the page here, so a test that changes the language calls refresh() itself.
    mountPage([this] { return screen_ = std::make_shared<GameLogScreen>(log_); }, width, height);
    return *screen_;
  }

  // One pixel of slack absorbs rounding: with an upper of 600 and a page of 400, any value from
  // 199 counts as the bottom. A list shorter than its view also counts, as its value is 0 and the
  // limit is not above 0.
  static bool atBottom(Gtk::ScrolledWindow& scroller) {
    auto a = scroller.get_vadjustment();
    return a->get_value() >= a->get_upper() - a->get_page_size() - 1;
  }

  // Reads only the rows that exist as widgets now, which for a long log can be fewer than its
  // entries.
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> out;
    for (GameLogEntryRow* row : screen_->rows()) out.push_back(row->get_text());
    return out;
  }

  // Declared before the pages, which refer to them, so that they go after the pages.
  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_{memory_};
  testing::FakeSavedMatchStore saved_;
  GameLog log_;
  std::shared_ptr<GameLogScreen> screen_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> layer_;
  std::unique_ptr<Scope> scope_;
};

// An entry that reads the same in every language. The text is captured by value because the log
// calls the function long after the argument is gone.
GameLogText fixed(std::string text) {
  return [text](const AppStrings&) { return text; };
}

TEST_F(LogsGuiTest, GameLogOpensEmptyThenListsEntriesOldestAtTheTopOpeningOnTheNewest) {
  auto& screen = mountLog();
  EXPECT_TRUE(screen.emptyText().is_visible());
  EXPECT_EQ(screen.emptyText().get_text(), AppStrings::current().gameLogEmpty());
  EXPECT_FALSE(screen.scroller().is_visible());

  log_.add(fixed("A"));
  // The row need not exist when add() returns, so the test runs the main loop until the count is
  // right. The same wait follows each later change of the log.
  ASSERT_TRUE(pumpUntil([&] { return screen.rows().size() == 1; }));
  EXPECT_FALSE(screen.emptyText().is_visible());
  log_.add(fixed("B"));
  log_.add(fixed("C"));
  ASSERT_TRUE(pumpUntil([&] { return screen.rows().size() == 3; }));
  settle(screen);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"A", "B", "C"}));
  const auto rows = screen.rows();
  EXPECT_LT(boundsInWindow(*rows[0]).get_y(), boundsInWindow(*rows[2]).get_y());
  // Few entries sit at the bottom of the body, the newest last.
  const auto body = boundsInWindow(screen.scroller());
  EXPECT_GT(boundsInWindow(*rows[2]).get_y(), body.get_y() + body.get_height() / 2);
}

TEST_F(LogsGuiTest, ALongLogOpensAtTheNewestAndANewEntryAddsOneRow) {
  log_.appendDeal({{{Card{Suit::hearts, Rank::ace}}, {}, {}}}, {});
  // With the deal heading this makes 601 entries, the last one "move 599", which is far more than
  // fits a view 400 high.
  for (int i = 0; i < 600; ++i) log_.add(fixed("move " + std::to_string(i)));
  auto& screen = mountLog(480, 400);
  settle(screen);
  ASSERT_TRUE(pumpUntil([&] { return atBottom(screen.scroller()); }));
  // Opening must build at most one batch of rows, taken from the end of the log.
  EXPECT_LE(screen.rows().size(), GameLogScreen::kRowsPerBatch);
  EXPECT_EQ(screen.rows().back()->get_text(), "move 599");
  const size_t made = screen.rowsMade();

  log_.add(fixed("move 600"));
  ASSERT_TRUE(pumpUntil([&] { return screen.rows().back()->get_text() == "move 600"; }));
  // rowsMade() counts the rows ever built, so made + 1 shows that the new entry got one row and
  // the others were kept. Comparing only the size of the list would not notice a full rebuild.
  EXPECT_EQ(screen.rowsMade(), made + 1);
  settle(screen);
  EXPECT_TRUE(atBottom(screen.scroller()));

  // Scrolling to the top makes the older rows, down to the first entry, the deal heading.
  for (int turn = 0; turn < 40 && screen.firstRowIndex() > 0; ++turn) {
    screen.scroller().get_vadjustment()->set_value(0);
    settle(screen);
  }
  EXPECT_EQ(screen.firstRowIndex(), 0u);
  EXPECT_EQ(screen.rows().front()->get_text(), "Deal 1");
  EXPECT_EQ(screen.rows().size(), log_.entries().size());
}

TEST_F(LogsGuiTest, AShownDealAgainReplacesItsRowsAndAResetEmptiesTheList) {
  const std::array<std::vector<Card>, 3> hands{{{Card{Suit::hearts, Rank::ace}}, {}, {}}};
  log_.appendDeal(hands, {});
  log_.add(fixed("first try"));
  auto& screen = mountLog();
  ASSERT_EQ(screen.rows().size(), 2u);
  // The same hands are dealt again under the same key, so the log takes this for the deal it
  // already shows: "Deal 1" stays a single row and "first try" goes away with the earlier attempt.
  log_.appendDeal(hands, {});
  log_.add(fixed("second try"));
  ASSERT_TRUE(pumpUntil([&] { return rowTexts().back() == "second try"; }));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Deal 1", "second try"}));
  // A reset under another key drops all entries, and the page must return to its empty text.
  log_.reset(GameLog::keyForSeed(2), 0, false);
  ASSERT_TRUE(pumpUntil([&] { return screen.emptyText().is_visible(); }));
  EXPECT_TRUE(screen.rows().empty());
}

TEST_F(LogsGuiTest, AfterALanguageChangeTheRowsReadInTheNewLanguage) {
  log_.add(logPass("Ann"));
  auto& screen = mountLog();
  ASSERT_EQ(rowTexts(), std::vector<std::string>{"Ann passed"});
  // The entry holds a function of the strings, not a finished text, so the log can give the
  // Russian wording of a move added in English.
  AppStrings::load(russianLocale());
  const std::string russian = log_.texts(AppStrings::current()).front();
  // Without this check the test would pass even if the strings had not changed.
  ASSERT_NE(russian, "Ann passed");
  const size_t made = screen.rowsMade();
  screen.refresh();
  EXPECT_EQ(rowTexts(), std::vector<std::string>{russian});
  EXPECT_EQ(screen.appBar().title().get_text(), AppStrings::current().settingsGameLog());
  // The count of rows built stays the same, so refresh() has to rewrite the texts of the existing
  // rows.
  EXPECT_EQ(screen.rowsMade(), made);
}

// Counts the pictures that stand in for characters in a label. The iterator walks the stretches of
// text over which the attributes stay the same, and each picture has a stretch of its own. The
// list remains the label's, while the iterator belongs to this function and must be destroyed.
int shapeCount(Gtk::Label& label) {
  int shapes = 0;
  PangoAttrList* list = gtk_label_get_attributes(label.gobj());
  if (!list) return 0;
  PangoAttrIterator* it = pango_attr_list_get_iterator(list);
  // The iterator already stands on the first stretch when it is created, so that one is examined
  // before moving on.
  do {
    if (pango_attr_iterator_get(it, PANGO_ATTR_SHAPE)) ++shapes;
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return shapes;
}

TEST_F(LogsGuiTest, SuitSymbolsOfMovesArePicturesAndDealHeadingsKeepTheCharacter) {
  log_.add(GameLogEntry{GameLogKind::deal, fixed("Deal \u2666")});
  log_.add(fixed("Ann: K\u2665 Q\u2665"));
  log_.add(GameLogEntry{GameLogKind::score, fixed("\u2660")});
  auto& screen = mountLog();
  const auto rows = screen.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(shapeCount(*rows[0]), 0);
  EXPECT_EQ(shapeCount(*rows[1]), 2);
  EXPECT_EQ(shapeCount(*rows[2]), 1);
  // The pictures only cover the characters. The text itself keeps its suit symbols, so anything
  // that reads the label still gets the whole move.
  EXPECT_EQ(rows[1]->get_text(), "Ann: K\u2665 Q\u2665");
  // The hearts picture is drawn on its cream chip: the row holds red ink and cream.
  settle(screen);
  const auto shot = Snapshot::of(*rows[1]);
  EXPECT_TRUE(shot.boundsWhere([](const Rgb& c) { return c.r > 200 && c.g < 80 && c.b < 80; }));
  EXPECT_TRUE(shot.boundsWhere([](const Rgb& c) { return c.r > 235 && c.g > 230 && c.b > 215; }));
}

TEST_F(LogsGuiTest, GameLogScreenshot) {
  const auto card = [](Suit s, Rank r) { return Card{s, r}; };
  log_.appendDeal({{{card(Suit::hearts, Rank::ace)}, {}, {}}}, {});
  log_.add(logYourCards({card(Suit::hearts, Rank::ace), card(Suit::hearts, Rank::king),
                         card(Suit::hearts, Rank::queen), card(Suit::spades, Rank::ten),
                         card(Suit::clubs, Rank::nine), card(Suit::diamonds, Rank::jack),
                         card(Suit::diamonds, Rank::ace)}));
  log_.add(logFirstBidder("Ann"));
  log_.add(logBid("Ann", 100));
  log_.add(logBid("You", 110));
  log_.add(logPass("Bob"));
  log_.add(logPass("Ann"));
  log_.add(logAuctionWon("You", 110));
  log_.add(logTalon({card(Suit::spades, Rank::ace), card(Suit::clubs, Rank::king),
                     card(Suit::diamonds, Rank::nine)}));
  log_.add(logYouContract(120));
  log_.add(logPlayed("You", card(Suit::hearts, Rank::ace)));
  log_.add(logPlayed("Bob", card(Suit::hearts, Rank::ten)));
  log_.add(logPlayed("Ann", card(Suit::hearts, Rank::nine)));
  log_.add(logTrick("You", 21));
  log_.add(logMarriage("You", Suit::hearts, 100));
  log_.add(logMade("You", 120));
  // A seat's score can take several entries, so the helper returns a list and each entry is added
  // in order.
  for (const auto& e : logSeatScoreLines("You", 120, 240, false, ScoreEvent::none)) log_.add(e);
  for (const auto& e : logSeatScoreLines("Ann", 0, 60, true, ScoreEvent::none)) log_.add(e);
  log_.appendDeal({{{card(Suit::clubs, Rank::ace)}, {}, {}}}, {});
  log_.add(logFirstBidder("Bob"));
  log_.add(logClaim("Bob", {card(Suit::clubs, Rank::ace), card(Suit::clubs, Rank::ten),
                            card(Suit::clubs, Rank::king), card(Suit::spades, Rank::ace),
                            card(Suit::spades, Rank::ten), card(Suit::diamonds, Rank::ace),
                            card(Suit::hearts, Rank::queen)}));
  auto& screen = mountLog(400, 640);
  settle(screen);
  ASSERT_TRUE(pumpUntil([&] { return atBottom(screen.scroller()); }));
  // A long line wraps inside the page rather than widening it.
  EXPECT_LE(screen.get_allocated_width(), 400);
  Snapshot::ofScreen(window()).writePngIfAsked("game-log");
}

// A plain deal for three seats with no bolts, events or barrel attempts. Each per-seat list has
// three elements, so a test can set a single seat by index.
HandRecord record(int declarer, int64_t contract, bool made, std::vector<int64_t> scores) {
  HandRecord r;
  r.declarerSeat = declarer;
  r.contract = contract;
  r.madeContract = made;
  r.scoresAfter = std::move(scores);
  r.tookBolt = {false, false, false};
  r.scoreEvents = {ScoreEvent::none, ScoreEvent::none, ScoreEvent::none};
  r.barrelAttemptsAfter = {0, 0, 0};
  return r;
}

// Thirty deals with running totals, where the declarer rotates and every deal with i % 4 == 1
// fails. Deal 0 is made by seat 0 and gives 120, 30, 15; deal 1 is failed by seat 1 and gives 140,
// -70, 30. The amounts are not tied to the contract, and single deals carry the special marks so
// that each kind of mark appears in the table.
std::vector<HandRecord> thirtyDeals() {
  std::vector<HandRecord> rows;
  int64_t a = 0, b = 0, c = 0;
  for (int i = 0; i < 30; ++i) {
    const int declarer = i % 3;
    const bool made = i % 4 != 1;
    a += declarer == 0 ? (made ? 120 : -120) : 20;
    b += declarer == 1 ? (made ? 100 : -100) : 30;
    c += declarer == 2 ? (made ? 110 : -110) : 15;
    HandRecord r = record(declarer, 100 + 10 * (i % 3), made, {a, b, c});
    r.goldenDouble = i == 4;
    r.distributed = i == 7;
    if (i == 9) r.tookBolt = {false, true, false};
    if (i == 2) r.scoreEvents[1] = ScoreEvent::trap;
    if (i == 5) r.scoreEvents[0] = ScoreEvent::fourNinesBonus;
    rows.push_back(r);
  }
  // Replaces the first seat's running total, which would be 1120, with 880 and gives it two barrel
  // attempts. ScoreLogTableEdgeCases relies on this last row for its barrel tag check.
  rows.back().scoresAfter[0] = 880;
  rows.back().barrelAttemptsAfter = {2, 0, 0};
  return rows;
}

TEST_F(LogsGuiTest, ThirtyScoreLogRowsScrollInside320WhileHeaderBoltsAndOkStayInView) {
  mountPage([] { return std::make_shared<Gtk::Box>(); }, 560, 720);
  bool closed = false;
  // The coroutine gets the future and the flag as parameters, because the lambda object is gone
  // once this statement ends while the coroutine is still waiting for the dialog to close.
  spawn([](Future<void> f, bool* done) -> Task<void> {
    co_await f;
    *done = true;
  }(showScoreLogDialog(*navigator_, thirtyDeals(), {"You", "Ann", "Bob"}, Agreements{}), &closed));
  Gtk::Widget* area = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (area = findByName(window(), "score-log-scroll")); }));
  settle(window());
  auto& scroller = static_cast<Gtk::ScrolledWindow&>(*area);
  // The rows' area is capped at 320 and must use most of that height, while its content is taller
  // than the cap, so there really is something to scroll.
  EXPECT_LE(scroller.get_allocated_height(), 320);
  EXPECT_GT(scroller.get_allocated_height(), 240);
  EXPECT_GT(scroller.get_vadjustment()->get_upper(), 320);
  const int windowHeight = window().get_allocated_height();
  for (const char* name : {"score-log-header", "score-log-bolts", "score-log-ok"}) {
    Gtk::Widget* w = findByName(window(), name);
    // These three parts must lie wholly inside the window, however many rows there are. A part
    // pushed out by the rows would have a bottom edge below the window's height.
    ASSERT_NE(w, nullptr) << name;
    const auto b = boundsInWindow(*w);
    EXPECT_GE(b.get_y(), 0) << name;
    EXPECT_LE(b.get_y() + b.get_height(), windowHeight) << name;
  }
  Snapshot::ofScreen(window()).writePngIfAsked("score-log");
  // The page keys scroll the rows wherever the focus is in the dialog.
  auto a = scroller.get_vadjustment();
  const double bottom = a->get_upper() - a->get_page_size();
  // The order of the keys matters, as each expected value starts from where the key before left
  // the rows: Page Up is measured from the bottom and Page Down from the top. The value is read
  // right after each key, so the scrolling has to be immediate.
  for (const auto& [key, value] : {std::pair{GDK_KEY_End, bottom},
                                   {GDK_KEY_Page_Up, bottom - a->get_page_increment()},
                                   {GDK_KEY_Home, 0.0},
                                   {GDK_KEY_Page_Down, a->get_page_increment()}}) {
    pressKey(window(), key);
    EXPECT_DOUBLE_EQ(a->get_value(), value) << gdk_keyval_name(key);
  }
  auto& ok = static_cast<PromptAction&>(*findByName(window(), "score-log-ok"));
  // The button has a state that must become ready before a press is sent, so the test waits for it
  // here.
  ASSERT_TRUE(pumpUntil([&] { return ok.state() && ok.state()->ready(); }));
  tap(ok);
  EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

// While the rows scroll, the scroll indicator stands beside the right-hand column, not over
// its last digit: the indicator's pixels and the digits' fall in columns of their own.
TEST_F(LogsGuiTest, TheScoreLogsScrollIndicatorLeavesTheLastDigitClear) {
  ASSERT_TRUE(hasXTest());
  mountPage([] { return std::make_shared<Gtk::Box>(); }, 560, 720);
  spawn([](Future<void> f) -> Task<void> {
    co_await f;
  }(showScoreLogDialog(*navigator_, thirtyDeals(), {"You", "Ann", "Bob"}, Agreements{})));
  Gtk::Widget* area = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (area = findByName(window(), "score-log-scroll")); }));
  auto& scroller = static_cast<Gtk::ScrolledWindow&>(*area);
  settle(window());
  // Scrolled by a real key, the indicator shows.
  realKey(window(), GDK_KEY_Page_Down);
  ASSERT_TRUE(pumpUntil([&] { return scroller.get_vadjustment()->get_value() > 0; }));
  Gtk::Scrollbar* bar = scroller.get_vscrollbar();
  ASSERT_NE(bar, nullptr);
  // The indicator is not there all the time. Its position means something only once it is mapped
  // and visible, so both are awaited before the picture is taken.
  ASSERT_TRUE(pumpUntil([&] { return bar->get_child_visible() && bar->get_mapped(); }));
  settle(window());
  const Snapshot shot = Snapshot::ofScreen(window());
  shot.writePngIfAsked("score-log-scrolling");
  const Gdk::Rectangle indicator = boundsInWindow(*bar);
  // The slider: lighter than the panel, in the indicator's band.
  const auto light = [](const Rgb& c) { return c.r > 120 && c.g > 100 && c.b > 100; };
  // The search is confined to the scrollbar's rectangle, because the digits of the table are light
  // as well and would be found first.
  const auto slider = shot.boundsWhere(light, indicator);
  ASSERT_TRUE(slider.has_value()) << "no indicator drawn";
  auto& table = static_cast<ScoreLogTable&>(byName("score-log-table"));
  // The last seat's scores, right-aligned: their text ends at the cell's right edge.
  Gtk::Widget* score =
      static_cast<Gtk::Box*>(table.rowBox()->get_children().front())->get_children().back();
  const Gdk::Rectangle cell = boundsInWindow(*score);
  EXPECT_LE(cell.get_x() + cell.get_width(), slider->get_x())
      << "the scores end at " << cell.get_x() + cell.get_width() << ", the indicator starts at "
      << slider->get_x();
  // The header's column stays over the scores'.
  Gtk::Widget* header = static_cast<Gtk::Box&>(byName("score-log-header")).get_children().back();
  EXPECT_EQ(boundsInWindow(*header).get_x(), cell.get_x());
  EXPECT_EQ(boundsInWindow(*header).get_width(), boundsInWindow(*score).get_width());
}

// Long names in a narrow dialog: each is cut with an ellipsis inside its own seat column, which
// it shares with the scores below, and its text stands clear of the column before.
TEST_F(LogsGuiTest, TheScoreLogsHeaderNamesStayInsideTheirColumns) {
  mountPage([] { return std::make_shared<Gtk::Box>(); }, 360, 640);
  spawn([](Future<void> f) -> Task<void> {
    co_await f;
  }(showScoreLogDialog(*navigator_, thirtyDeals(), {"You", "Scheherazade", "Zmey Gorynych"},
                           Agreements{})));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "score-log-header") != nullptr; }));
  settle(window());
  Snapshot::ofScreen(window()).writePngIfAsked("score-log-long-names");
  // The first two children of a line are not seat cells. Skipping them in the header and in a row
  // alike makes index j the same seat in both, and the size checks below confirm that three are
  // left.
  const auto cells = [](Gtk::Widget& line) {
    auto children = static_cast<Gtk::Box&>(line).get_children();
    return std::vector<Gtk::Widget*>(children.begin() + 2, children.end());
  };
  const auto names = cells(byName("score-log-header"));
  const auto scores = cells(
      *static_cast<ScoreLogTable&>(byName("score-log-table")).rowBox()->get_children().front());
  ASSERT_EQ(names.size(), 3u);
  ASSERT_EQ(scores.size(), 3u);
  int before = boundsInWindow(*names[0]).get_x();  // the first name follows "Hand"
  for (size_t j = 0; j < names.size(); ++j) {
    SCOPED_TRACE(j);
    auto& name = static_cast<Gtk::Label&>(*names[j]);
    const Gdk::Rectangle cell = boundsInWindow(name);
    const Gdk::Rectangle column = boundsInWindow(*scores[j]);
    EXPECT_EQ(cell.get_x(), column.get_x());
    EXPECT_EQ(cell.get_width(), column.get_width());
    int textWidth = 0, textHeight = 0;
    name.get_layout()->get_pixel_size(textWidth, textHeight);
    EXPECT_LE(textWidth, cell.get_width());
    // "You" fits its column whole, while the two longer names must be cut.
    EXPECT_EQ(name.get_layout()->is_ellipsized(), j > 0);
    // Right-aligned: the text starts where its width leaves off from the cell's right edge.
    const int textLeft = cell.get_x() + cell.get_width() - textWidth;
    // For the first name `before` is the left edge of its own cell, so the gap has to be free
    // inside that cell. For the others it is the right edge of the previous cell, where the
    // previous right-aligned name ends.
    EXPECT_GE(textLeft - before, ScoreLogTable::kSeatGap);
    before = cell.get_x() + cell.get_width();
  }
}

// A page painted one colour, so that what the barrier lets through can be read.
class ColourPage : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The divisor is a floating-point number, since 200 / 255 in integers would be 0 and the page
    // would come out black.
    cr->set_source_rgb(200 / 255.0, 120 / 255.0, 60 / 255.0);
    cr->paint();
    return true;
  }
};

TEST_F(LogsGuiTest, TheScoreLogsBarrierLetsThePageShowThroughAt45Percent) {
  mountPage([] { return std::make_shared<ColourPage>(); }, 600, 500);
  settle(window());
  // Reads the bare page first, so that the darker colour found later can only come from the
  // dialog's barrier.
  EXPECT_NEAR_COLOR(Snapshot::ofScreen(window()).at(8, 8), (Rgb{200, 120, 60}), 2);
  spawn([](Future<void> f) -> Task<void> {
    co_await f;
  }(showScoreLogDialog(*navigator_, {}, {"You", "Ann", "Bob"}, Agreements{})));
  ASSERT_TRUE(pumpUntil([&] { return findByName(window(), "score-log-ok") != nullptr; }));
  settle(window());
  const Snapshot shot = Snapshot::ofScreen(window());
  // At 45 percent the page's 200, 120, 60 become 90, 54, 27. The three points lie near the edges
  // of the window, clear of the dialog in the middle.
  for (const auto& [x, y] : {std::pair{8, 8}, std::pair{590, 490}, std::pair{20, 250}})
    EXPECT_NEAR_COLOR(shot.at(x, y), (Rgb{90, 54, 27}), 3) << x << ", " << y;
  // Drawn again without the page beneath (only the dialog changes), the barrier stays as dark.
  findByName(window(), "score-log-ok")->queue_draw();
  settle(window());
  EXPECT_NEAR_COLOR(Snapshot::ofScreen(window()).at(8, 8), (Rgb{90, 54, 27}), 3);
}

TEST_F(LogsGuiTest, ScoreLogTableEdgeCases) {
  mountPage([] { return std::make_shared<Gtk::Box>(); }, 500, 400);
  {
    // With no deals the table shows only its message. rowsArea() is then null, so a caller has to
    // check it before use.
    ScoreLogTable empty({}, {"You", "Ann", "Bob"}, Agreements{});
    EXPECT_NE(findByText(empty, "No hands have been played yet."), nullptr);
    EXPECT_EQ(findByName(empty, "score-log-header"), nullptr);
    EXPECT_EQ(empty.rowsArea(), nullptr);
  }
  {
    // The game-over panel's slot: every row at full height, no scrolling.
    // Its barrel tags follow the match's agreements: with the barrel at 900, a seat at 880 is
    // not on it.
    Agreements strict = kClassicAgreements;
    // The last of the thirty deals leaves the first seat at 880 with two attempts, so the tag
    // "barrel 2/3" would appear if the table ignored the agreements it was given.
    strict.barrelThreshold = 900;
    auto slot = scoreLogTableSlot()(thirtyDeals(), {"You", "Ann", "Bob"}, strict);
    auto* table = dynamic_cast<ScoreLogTable*>(slot.get());
    ASSERT_NE(table, nullptr);
    Gtk::PolicyType h{}, v{};
    table->rowsArea()->get_policy(h, v);
    EXPECT_EQ(v, Gtk::POLICY_NEVER);
    EXPECT_EQ(table->rowBox()->get_children().size(), 30u);
    EXPECT_EQ(findByText(*table, "barrel 2/3"), nullptr);
  }
  {
    ScoreLogTable noBolts({record(0, 100, true, {100, 0, 0})}, {"You", "Ann", "Bob"}, Agreements{});
    // The bolts row exists only when some deal has a bolt, and boltsRow() is null otherwise.
    EXPECT_EQ(noBolts.boltsRow(), nullptr);
  }
  {
    // From a corrupt save: a declarer past the names, short lists, one name only.
    HandRecord bad = record(5, 120, false, {10, 20, 30});
    bad.tookBolt = {true};
    bad.scoreEvents = {};
    bad.barrelAttemptsAfter = {};
    ScoreLogTable table({bad}, {"You"}, Agreements{});
    EXPECT_NE(findByText(table, " failed 120"), nullptr);
    ASSERT_NE(table.boltsRow(), nullptr);
    EXPECT_NE(findByText(*table.boltsRow(), "1"), nullptr);
    EXPECT_EQ(findAll(*table.boltsRow(),
                      [](Gtk::Widget& w) {
                        auto* l = dynamic_cast<Gtk::Label*>(&w);
                        return l && l->get_text() == "0";
                      })
                  .size(),
              2u);
  }
}

// The settings screen's rows lead to the editor, the game log and the score log of the table.
TEST_F(LogsGuiTest, TheSettingsScreenOpensTheEditorTheGameLogAndTheScoreLog) {
  auto routes = appRoutes(settings_, saved_);
  installLogOpeners(log_, settings_);
  ScoreLogRecord record{thirtyDeals(), {"You", "Ann", "Bob"}, Agreements{}};
  // The source calls a lambda that refers to the local `record`, so it must be cleared with this
  // token before the test ends.
  const auto token = currentScoreLogSource().set([&] { return std::optional(record); });
  log_.add(fixed("Ann passed"));

  navigator_ = std::make_unique<Navigator>(routes, "/options", PageTransition::none());
  layer_ = std::make_unique<DialogLayer>(*navigator_);
  scope_ = std::make_unique<Scope>();
  scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 560, 900);
  const auto topIs = [&](const std::string& name) {
    return navigator_->topRoute() && navigator_->topRoute()->name() == name;
  };
  // Finds a settings row, brings it into view and taps it. The row is moved to 200 below the top
  // of the window: one at y 1000 in an unscrolled page needs a value of 800, limited to the end of
  // the page. A failed ASSERT leaves only this lambda, and the waits after the call then fail in
  // turn.
  const auto open = [&](const std::string& row) {
    Gtk::Widget* w = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
      return (w = findByName(*navigator_, row)) && w->get_is_drawable();
    })) << row;
    auto& scroller =
        *static_cast<Gtk::ScrolledWindow*>(findAll(*navigator_, [](Gtk::Widget& x) {
                                             return !!dynamic_cast<Gtk::ScrolledWindow*>(&x);
                                           }).front());
    auto a = scroller.get_vadjustment();
    a->set_value(std::min(a->get_upper() - a->get_page_size(),
                          a->get_value() + boundsInWindow(*w).get_y() - 200));
    settle(window());
    tap(*w);
  };

  open("settings-agreements");
  ASSERT_TRUE(pumpUntil([&] { return topIs("/agreements"); }));
  EXPECT_TRUE(pumpUntil([&] { return findByName(window(), "agreements-screen") != nullptr; }));
  navigator_->pop();
  // The next row is looked up only once the settings page is on top again, so that the tap does
  // not land on the page being closed.
  ASSERT_TRUE(pumpUntil([&] { return topIs("/options"); }));

  open("settings-game-log");
  ASSERT_TRUE(pumpUntil([&] { return topIs("/game-log"); }));
  EXPECT_TRUE(pumpUntil([&] { return findByText(window(), "Ann passed") != nullptr; }));
  navigator_->pop();
  ASSERT_TRUE(pumpUntil([&] { return topIs("/options"); }));

  open("settings-score-log");
  EXPECT_TRUE(pumpUntil([&] { return findByName(window(), "score-log-dialog") != nullptr; }));
  currentScoreLogSource().clear(token);
}

// The score log by keyboard, like every dialog: the focus on OK with its ring, Tab keeps it there
// (the rows take none), Return or Space presses it. Over the table waiting for a card and from
// the settings above it, opened by key or by a tap.
TEST_F(LogsGuiTest, TheScoreLogsOkTakesTheFocusAndReturnOrSpacePressesIt) {
  ASSERT_TRUE(hasXTest());
  // Without animations the deals below pass quickly enough for the time limit.
  settings_.setAnimationSpeed(AnimationSpeed::instant);
  settings_.setClassicLandscape(true);  // the table's score-log button
  GlibScheduler tableClock;
  TableScreenServices table;
  table.settings = &settings_;
  table.savedGames = &saved_;
  table.scheduler = &tableClock;
  table.art = &englishArt();
  table.assets = VELLISAR_ASSETS_DIR;
  table.menuScreen = inGameMenuPage(settings_, saved_, appMenuOptions(settings_, saved_));
  auto routes = appRoutes(settings_, saved_);
  addTableRoutes(routes, table);
  installLogOpeners(log_, settings_);
  navigator_ = std::make_unique<Navigator>(routes, "/game", PageTransition::none());
  layer_ = std::make_unique<DialogLayer>(*navigator_);
  scope_ = std::make_unique<Scope>();
  scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 800, 400);

  auto& screen = *dynamic_cast<TableScreen*>(navigator_->topRoute()->page());
  // The first deal given up at once, the next answered as nobody would until the player is to
  // play a card.
  bool forced = false;
  ASSERT_TRUE(pumpUntil(
      [&] {
        TableGame* game = screen.game();
        if (!game || !game->match().runner()) return false;
        // exchange() returns the old value, so the forced ending is set only on the first turn
        // that finds a runner.
        if (!std::exchange(forced, true))
          game->match().runner()->setForcedEnding(ForcedHandEnding::distributed);
        const auto& prompt = game->prompts().currentPrompt();
        // The table is at rest when a card is awaited and no prompt is still open. The history
        // must also hold a deal, so that the score log has something to show.
        const bool quiet = game->hasPendingPlay() && (!prompt || prompt->answered());
        if (quiet && !game->handHistory().empty()) return true;
        game->answerPendingAutomatically();
        return false;
      },
      std::chrono::milliseconds(60000)));
  TableGame& game = *screen.game();
  ASSERT_TRUE(pumpUntil([&] { return screen.scoreLogButton().get_mapped(); }));

  Gtk::Widget* settingsRow = nullptr;
  // Opens the settings on first use and keeps the row for the next case. The settings page then
  // stays above the table, which is why the case that starts from the table has to come first.
  const auto rowOfSettings = [&] {
    if (!settingsRow) {
      navigator_->pushNamed<std::monostate>("/options");
      EXPECT_TRUE(pumpUntil([&] {
        return (settingsRow = findByName(*navigator_, "settings-score-log")) &&
               settingsRow->get_is_drawable();
      }));
      settle(window());
    }
    return settingsRow;
  };
  struct Case {
    const char* name;
    std::function<Gtk::Widget*()> opener;
    bool byKey;
    guint closeKey;
  };
  const Case cases[] = {
      {"over the table, by key", [&]() -> Gtk::Widget* { return &screen.scoreLogButton(); }, true,
       GDK_KEY_Return},
      {"from the settings, by key", rowOfSettings, true, GDK_KEY_space},
      {"from the settings, by a tap", rowOfSettings, false, GDK_KEY_Return},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gtk::Widget* opener = c.opener();
    ASSERT_NE(opener, nullptr);
    // Real keys: they make the window the active one, as on the player's desktop.
    if (c.byKey) {
      opener->grab_focus();
      realKey(window(), GDK_KEY_Return);
    } else {
      tap(*opener);
    }
    Gtk::Widget* ok = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (ok = findByName(window(), "score-log-ok")); }));
    // The dialog can exist before it takes the focus, so the focus is awaited on its own.
    ASSERT_TRUE(pumpUntil([&] { return window().get_focus() == ok; }));
    if (c.byKey) {
      // After a tap the ring need not show yet. It is required there only after the Tab below,
      // since using the keyboard turns it on.
      EXPECT_TRUE(ok->has_visible_focus()) << "the ring shows";
    }
    Snapshot::ofScreen(window()).writePngIfAsked("score-log-ok-focused");
    realKey(window(), GDK_KEY_Tab);
    // Nothing is expected to change, so there is no condition to wait for. A fixed time gives a
    // wrong move of the focus the chance to happen.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(window().get_focus(), ok);
    EXPECT_TRUE(ok->has_visible_focus());
    auto& action = static_cast<PromptAction&>(*ok);
    ASSERT_TRUE(pumpUntil([&] { return action.state() && action.state()->ready(); }));
    realKey(window(), c.closeKey);
    EXPECT_TRUE(pumpUntil([&] { return findByName(window(), "score-log-dialog") == nullptr; }));
    EXPECT_EQ(layer_->openCount(), 0u);
    if (c.byKey) {
      // Closing must return the focus to the widget that opened the dialog. This is checked only
      // for the openers that were given the focus before the key.
      EXPECT_EQ(window().get_focus(), opener) << "back where it was";
    }
  }
  // The card awaited before the first case is still awaited after all of them, so no Return, Space
  // or Tab meant for the dialog played one.
  EXPECT_TRUE(game.hasPendingPlay()) << "no key reached the table";
}

}  // namespace
}  // namespace vellisar
