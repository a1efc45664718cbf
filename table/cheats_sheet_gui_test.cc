// The developer panel's sheet in a real window under Xvfb, by synthesized taps.
#include <gtest/gtest.h>

#include "app/app_theme.h"
#include "app/panels.h"
#include "app/screen_test_scope.h"
#include "app/ui_scheduler.h"
#include "base/spawn.h"
#include "l10n/screen_context.h"
#include "table/cheats_sheet.h"
#include "table/fake_cheats_target.h"
#include "testing/gui_harness.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/navigator.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

class CheatsSheetTest : public GuiTest {
 public:
  static void SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    installAppTheme(Gdk::Screen::get_default());
  }

 protected:
  void SetUp() override {
    GuiTest::SetUp();
    scope_ = std::make_unique<ScreenTestScope>();
    table_.agreements.barrelThreshold = 880;
    table_.agreements.barrelPenalty = 120;
    table_.setUp();
    Navigator::RouteTable routes;
    routes["/"] = [] {
      auto* label = Gtk::make_managed<Gtk::Label>("table");
      auto page = std::make_shared<ScreenBackground>(*label);
      page->show_all();
      return page;
    };
    navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, 480, 900);
  }
  void TearDown() override {
    window().remove();
    layer_.reset();
    navigator_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    GuiTest::TearDown();
  }

  std::shared_ptr<bool> open(const std::shared_ptr<CheatsController>& controller) {
    auto closed = std::make_shared<bool>(false);
    spawn([](Future<void> f, std::shared_ptr<bool> done) -> Task<void> {
      co_await f;
      *done = true;
    }(showCheatsSheet(*navigator_, controller, [this](int seat) { redealt_.push_back(seat); }),
                                                         closed));
    pumpUntil([&] { return findByName(window(), "cheats-sheet") != nullptr; });
    settle(window());
    return closed;
  }
  // The sheet rebuilds on the turn after a notification.
  void turn() {
    scope_->clock.advance(Millis(1));
    settle(window());
  }
  // The widget, scrolled into the sheet's view so that a tap reaches it.
  Gtk::Widget& in(const std::string& parent, const std::string& name) {
    Gtk::Widget* p = findByName(window(), parent);
    EXPECT_NE(p, nullptr) << parent;
    Gtk::Widget* w = p != nullptr ? findByName(*p, name) : nullptr;
    EXPECT_NE(w, nullptr) << parent << " / " << name;
    auto& sheet = dynamic_cast<CheatsSheet&>(byName("cheats-sheet"));
    int x = 0, y = 0;
    if (w->translate_coordinates(sheet.list(), 0, 0, x, y)) {
      sheet.get_vadjustment()->set_value(std::max(0, y - 40));
      settle(window());
    }
    return *w;
  }

  FakeCheatsTable table_;
  std::vector<int> redealt_;
  std::unique_ptr<ScreenTestScope> scope_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> layer_;
};

TEST_F(CheatsSheetTest, StepsTypedValuesAndEndingsByTaps) {
  table_.runner->state().scores = {120, 880, -40};
  table_.runner->state().boltCounts = {0, 2, 1};
  auto controller = std::make_shared<CheatsController>(std::make_unique<FakeTarget>(table_));
  auto closed = open(controller);
  EXPECT_NE(findByText(window(), "CHEATS"), nullptr);
  EXPECT_NE(findByText(window(), "TEST BUILD"), nullptr);
  for (const char* name : {"You", "Anna", "Boris", "TABLE"}) {
    EXPECT_NE(findByText(window(), name), nullptr) << name;
  }
  EXPECT_NE(findByText(window(), "sets the score to exactly 880"), nullptr);
  testing::Snapshot::ofScreen(window()).writePngIfAsked("cheats-sheet");

  tap(in("cheats-seat-0", "cheats-+50"));
  turn();
  EXPECT_EQ(controller->scoreOf(0), 170);

  // Typed text that is no whole number does nothing; a number goes in as it is.
  for (const char* typed : {"x", "123456789012345678901234567890"}) {
    auto* row = dynamic_cast<CheatsNumberRow*>(&in("cheats-seat-0", "cheats-row-score"));
    ASSERT_NE(row, nullptr);
    row->field().set_text(typed);
    row->field().activate();
    turn();
    EXPECT_EQ(controller->scoreOf(0), 170) << typed;
  }
  auto* bolts = dynamic_cast<CheatsNumberRow*>(&in("cheats-seat-0", "cheats-row-bolts"));
  ASSERT_NE(bolts, nullptr);
  tap(*bolts->step(-1));  // already 0: stays
  turn();
  EXPECT_EQ(controller->boltsOf(0), 0);
  bolts = dynamic_cast<CheatsNumberRow*>(&in("cheats-seat-0", "cheats-row-bolts"));
  bolts->field().set_text("2");
  bolts->field().activate();
  turn();
  EXPECT_EQ(table_.runner->state().boltsInARow[0], 2);

  tap(in("cheats-table", "cheats-declarer gave up"));
  turn();
  EXPECT_TRUE(controller->autopilotRunning());
  EXPECT_FALSE(in("cheats-table", "cheats-declarer made it").get_sensitive());
  EXPECT_EQ(table_.runner->pendingForcedEnding(), ForcedHandEnding::distributed);

  // The redeal closes the sheet, then asks the screen.
  tap(in("cheats-seat-2", "cheats-redeal this round, good cards here"));
  ASSERT_TRUE(pumpUntil([&] { return *closed; }));
  EXPECT_EQ(redealt_, std::vector<int>{2});
}

// A control pressed by keys is rebuilt with the whole sheet; the focus stays in the sheet, on the
// same control or, when that one is disabled now, the nearest that is not, so the keys go on
// and Escape still closes the sheet.
TEST_F(CheatsSheetTest, AControlPressedByKeysLeavesTheFocusInTheRebuiltSheet) {
  ASSERT_TRUE(hasXTest());
  struct Case {
    const char* parent;
    const char* control;
    bool staysEnabled;
  };
  for (const Case& c : {Case{"cheats-seat-0", "cheats-+50", true},
                        Case{"cheats-table", "cheats-declarer gave up", false}}) {
    SCOPED_TRACE(c.control);
    auto controller = std::make_shared<CheatsController>(std::make_unique<FakeTarget>(table_));
    auto closed = open(controller);
    Gtk::Widget& control = in(c.parent, c.control);
    control.grab_focus();
    // Controls take presses once they have been on screen for a moment.
    scope_->clock.advance(Millis(600));
    settle(window());
    realKey(window(), GDK_KEY_Return);
    // GTK clicks a button activated by a key once its pressed look has shown.
    pumpFor(std::chrono::milliseconds(400));
    turn();
    Gtk::Widget* focus = window().get_focus();
    ASSERT_NE(focus, nullptr) << "the focus went with the control";
    EXPECT_TRUE(holdsFocus(byName("cheats-sheet")));
    if (c.staysEnabled) {
      EXPECT_EQ(focus->get_name(), c.control);
      EXPECT_NE(focus, &control) << "the sheet was not rebuilt";
    } else {
      EXPECT_FALSE(in(c.parent, c.control).get_sensitive());
      EXPECT_TRUE(focus->is_sensitive());
    }
    realKey(window(), GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return *closed; }));
    controller->dispose();
    settle(window());
  }
}

TEST_F(CheatsSheetTest, TheNoteOnlyUntilTheRunnerComesAndATapOnTheBarrierCloses) {
  table_.runner.reset();
  auto controller = std::make_shared<CheatsController>(std::make_unique<FakeTarget>(table_));
  auto closed = open(controller);
  const char* const note =
      "No local engine to move. The cheats work in a single-player "
      "match; online, the match belongs to the server.";
  EXPECT_NE(findByText(window(), note), nullptr);
  EXPECT_EQ(findByName(window(), "cheats-seat-0"), nullptr);
  EXPECT_EQ(findByName(window(), "cheats-table"), nullptr);
  // The match of a table that was still loading gets its runner while the sheet is open.
  table_.buildRunnerLate();
  turn();
  EXPECT_EQ(findByText(window(), note), nullptr);
  for (const char* name : {"cheats-seat-0", "cheats-seat-2", "cheats-table"}) {
    EXPECT_NE(findByName(window(), name), nullptr) << name;
  }
  EXPECT_NEAR(*layer_->sheetFraction(byName("cheats-sheet")), 0.85, 1e-9);
  tap(byName("cheats-barrier"), {20, 20});
  EXPECT_TRUE(pumpUntil([&] { return *closed; }));
}

// The controller goes with its game: disposed while the sheet is open, the sheet closes; freed
// in the turn the sheet closes, the sheet goes without touching it.
TEST_F(CheatsSheetTest, TheSheetLetsGoOfAControllerThatGoesWithItsGame) {
  auto controller = std::make_shared<CheatsController>(std::make_unique<FakeTarget>(table_));
  auto closed = open(controller);
  controller->dispose();
  turn();
  EXPECT_TRUE(pumpUntil([&] { return *closed; }));
  EXPECT_EQ(layer_->openCount(), 0u);
  controller.reset();
  turn();

  controller = std::make_shared<CheatsController>(std::make_unique<FakeTarget>(table_));
  closed = open(controller);
  tap(byName("cheats-barrier"), {20, 20});
  controller->dispose();
  controller.reset();
  EXPECT_TRUE(pumpUntil([&] { return *closed; }));
  turn();
  EXPECT_EQ(findByName(window(), "cheats-sheet"), nullptr);
}

}  // namespace
}  // namespace vellisar
