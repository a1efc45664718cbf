// The prompt panels in a real window under Xvfb, each at its width over a dimmed felt.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <utility>

#include "app/app_theme.h"
#include "app/screen_test_scope.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "table/prompt_panels.h"
#include "testing/gui_harness.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;
using namespace std::chrono_literals;

// The table as the overlay leaves it: felt under a 0.4 black dim.
class DimmedFelt : public Gtk::Box {
 public:
  explicit DimmedFelt(Gtk::Widget& panel) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_app_paintable(true);
    // The game-over panel fills the overlay; the others are placed in it.
    if (!dynamic_cast<GameOverPanel*>(&panel)) panel.set_valign(Gtk::ALIGN_CENTER);
    // The panel is the caller's, not a managed child, so it must be taken out of this box before
    // either of the two is destroyed. Centred panels keep their natural height inside the expanded
    // cell; the game-over panel fills it.
    pack_start(panel, Gtk::PACK_EXPAND_WIDGET);
  }

 protected:
  // Paints the felt and the dim first and hands over to Gtk::Box last, so the panel is drawn on
  // top of them and is not dimmed itself.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The radius is the longer side, so the outer colour is approached but not reached: at 380 x
    // 420 a corner lies about 283 from the centre, some two thirds of the way along a radius of
    // 420.
    auto felt = Cairo::RadialGradient::create(w / 2, h / 2, 0, w / 2, h / 2, std::max(w, h));
    felt->add_color_stop_rgb(0, 0x12 / 255.0, 0x8F / 255.0, 0x45 / 255.0);
    felt->add_color_stop_rgb(1, 0x06 / 255.0, 0x4A / 255.0, 0x22 / 255.0);
    cr->set_source(felt);
    cr->paint();
    cr->set_source_rgba(0, 0, 0, 0.4);
    cr->paint();
    return Gtk::Box::on_draw(cr);
  }
};

// Seat 2 wins with 1005 while the other two tie at 640. The one default HandRecord gives the score
// log a history of size 1.
MatchSummary endOfMatch() {
  MatchSummary s;
  s.winner = 2;
  s.finalScores = {640, 640, 1005};
  s.history = {HandRecord{}};
  return s;
}

// The declarer's 84 trick points and 40 for marriages make 124, enough for the contract of 120,
// and the delta is the contract rather than the 124. The trick points of the three seats add up to
// 120. Seat 2 carries the trap event, with a delta of -120 and a score of 0 after it.
RoundSummary madeDeal() {
  RoundSummary s;
  s.declarerSeat = 0;
  s.contract = 120;
  s.madeContract = true;
  s.deltas = {120, 20, -120};
  s.scoresAfter = {480, 260, 0};
  s.trickPoints = {84, 20, 16};
  s.marriagePoints = {40, 0, 0};
  s.scoreEvents = {ScoreEvent::none, ScoreEvent::none, ScoreEvent::trap};
  return s;
}

// Holds one panel at a time, on a clock that moves only when a test advances it. Tests go through
// show(), or mount by hand when they need the clock still at its start or a bare widget.
class PromptPanelsTest : public GuiTest {
 public:
  static void SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    installAppTheme(Gdk::Screen::get_default());
  }

 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppStrings::load(englishLocale());
    scope_ = std::make_unique<ScreenTestScope>();
  }
  // The order matters: unmount() still needs scope_, and the pending main loop work is run out
  // while the scope and its clock exist. The iteration does not block, so the loop ends once
  // nothing is ready.
  void TearDown() override {
    unmount();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    GuiTest::TearDown();
  }

  // The context points at the scope's clock and its callbacks capture the fixture, so it must not
  // be used beyond the test. The names are in seat order: seat 2 is Ivan.
  PromptPanelContext context(bool shortScreen = false) {
    PromptPanelContext c;
    c.scheduler = &scope_->clock;
    c.seatNames = {"You", "Olga", "Ivan"};
    c.onMainMenu = [this] { ++mainMenu_; };
    c.onPlayAgain = [this] { ++playAgain_; };
    c.shortScreen = shortScreen;
    c.assetsDirectory = VELLISAR_ASSETS_DIR;
    return c;
  }

  // Shows the prompt's panel alone in a window and lets its entrance and guards run.
  Gtk::Widget& show(const std::shared_ptr<Prompt>& prompt, int width, int height,
                    const PromptPanelContext& c) {
    // Lets a test call show() repeatedly. The reference returned by the previous call is dead from
    // here on.
    unmount();
    panel_ = makePromptPanel(prompt, c);
    felt_ = std::make_unique<DimmedFelt>(*panel_);
    // A frame narrows as far as its content lets it: the window keeps the width it is given,
    // and so the height the panel takes at that width.
    felt_->set_size_request(width, -1);
    scope_->pack_start(*felt_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
    // Long enough for the answer guard and the entrance to be over, yet below the 1750 ms of the
    // timed undo prompt, which is therefore still running when its panel is measured.
    advance(1500);
    return *panel_;
  }

  // Takes the tree apart from the outside in, so that neither felt_ nor panel_ is destroyed while
  // it still has a parent. Without a felt_ it does nothing, which makes a second call harmless but
  // also means that a test mounting other widgets has to remove them itself.
  void unmount() {
    if (!felt_) return;
    window().remove();
    scope_->remove(*felt_);
    felt_->remove(*panel_);
    felt_.reset();
    panel_.reset();
  }

  // Moves both kinds of time: the panels' timers follow the scope's clock, while GTK's own layout
  // and drawing need the main loop to turn.
  void advance(int ms) {
    scope_->clock.advance(Millis(ms));
    settle(*scope_);
    pumpFor(milliseconds(30));
    settle(*scope_);
  }

  std::string textOf(const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(findByName(window(), name));
    return label ? std::string(label->get_text()) : "<none>";
  }

  // Members go in reverse order, so felt_ is destroyed before panel_ and both before the scope,
  // the same order as in unmount() and TearDown().
  std::unique_ptr<ScreenTestScope> scope_;
  std::unique_ptr<Gtk::Widget> panel_;
  std::unique_ptr<DimmedFelt> felt_;
  int mainMenu_ = 0;
  int playAgain_ = 0;
};

TEST_F(PromptPanelsTest, EachPanelAtItsWidth) {
  struct Case {
    std::string shot;
    // A factory, so that each prompt is made just before its panel is shown and not while the
    // table of cases is built.
    std::function<std::shared_ptr<Prompt>()> make;
    int width;
    bool shortScreen;
  };
  const Case cases[] = {
      {"panel-bid", [] { return std::make_shared<BidPrompt>(false, false, 125, 185, 120); }, 300,
       false},
      {"panel-contract",
       [] { return std::make_shared<ContractPrompt>(100, 160, Points{120}, true); }, 300, false},
      {"panel-hidden-game", [] { return std::make_shared<HiddenGamePrompt>(240); }, 300, false},
      {"panel-unhide", [] { return std::make_shared<UnhidePrompt>(240, 120, true); }, 320, false},
      {"panel-continue", [] { return std::make_shared<ContinuePrompt>(PromptAnchor::belowBanner); },
       140, false},
      {"panel-talon", [] { return std::make_shared<TalonPrompt>(); }, 180, false},
      {"panel-undo-timed", [] { return std::make_shared<UndoPrompt>(1750ms); }, 160, false},
      {"panel-undo", [] { return std::make_shared<UndoPrompt>(); }, 300, false},
      {"panel-auction-result",
       [] { return std::make_shared<AuctionResultPrompt>(140, "Olga", false); }, 300, false},
      {"panel-claim", [] { return std::make_shared<ClaimPrompt>(); }, 300, false},
      {"panel-claim-shown",
       [] {
         return std::make_shared<ClaimShownPrompt>("Ivan",
                                                   std::vector<Card>{{Suit::hearts, Rank::ace},
                                                                     {Suit::hearts, Rank::ten},
                                                                     {Suit::spades, Rank::king},
                                                                     {Suit::clubs, Rank::queen},
                                                                     {Suit::diamonds, Rank::nine}});
       },
       300, false},
      {"panel-play-or-give-up",
       [] {
         return std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{0, 60, 60});
       },
       340, false},
      {"panel-play-or-give-up-short",
       [] {
         return std::make_shared<PlayOrGiveUpPrompt>(140, 0, std::array<Points, 3>{-140, 70, 70});
       },
       560, true},
      {"panel-round-over", [] { return std::make_shared<RoundOverPrompt>(madeDeal()); }, 340,
       false},
  };
  for (const Case& c : cases) {
    auto prompt = c.make();
    // The window is 80 wider than the expected panel, so a panel that merely filled its room would
    // be caught: for 300 it would measure 380.
    Gtk::Widget& panel =
        show(prompt, c.width + 80, c.shortScreen ? 300 : 420, context(c.shortScreen));
    EXPECT_EQ(panel.get_allocated_width(), c.width) << c.shot;
    EXPECT_GT(panel.get_allocated_height(), 30) << c.shot;
    vellisar::testing::Snapshot::of(*scope_).writePngIfAsked(c.shot);
  }
}

// The table makes a panel for every question of every deal: one that goes takes each widget it
// was made of with it, also when it holds the last reference to its prompt.
TEST_F(PromptPanelsTest, APanelThatGoesLeavesNoWidgetBehind) {
  const std::pair<const char*, std::function<std::shared_ptr<Prompt>()>> cases[] = {
      {"bid", [] { return std::make_shared<BidPrompt>(false, false, 125, 185, 120); }},
      {"contract", [] { return std::make_shared<ContractPrompt>(100, 160, Points{120}, true); }},
      {"timed undo", [] { return std::make_shared<UndoPrompt>(1750ms); }},
      {"round over", [] { return std::make_shared<RoundOverPrompt>(madeDeal()); }},
      {"game over", [] { return std::make_shared<GameOverPrompt>(endOfMatch()); }},
  };
  // Outlives the test: a widget that is finalized late still has its count to lower.
  static std::array<int, std::size(cases)> alive{};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const char* name = cases[i].first;
    std::shared_ptr<Prompt> prompt = cases[i].second();
    Gtk::Widget& panel = show(prompt, 420, 480, context());
    const auto parts = findAll(panel, [](Gtk::Widget&) { return true; });
    ASSERT_GT(parts.size(), 2u) << name;
    // Starts at the number of widgets found and is lowered by one as each goes. Anything above 0
    // at the end is the number left behind.
    alive[i] = static_cast<int>(parts.size());
    for (Gtk::Widget* w : parts) {
      g_object_weak_ref(
          G_OBJECT(w->gobj()), [](gpointer count, GObject*) { --*static_cast<int*>(count); },
          &alive[i]);
    }
    // The factory keeps no reference, so from here the panel's side alone keeps the prompt alive,
    // and unmount() releases the two together. After that, panel and parts dangle; only the count
    // may be read.
    prompt.reset();
    unmount();
    pumpFor(milliseconds(30));
    EXPECT_EQ(alive[i], 0) << name << ": widgets of the panel still alive";
  }
}

TEST_F(PromptPanelsTest, PlayOrGiveUpStacksItsCostsOnATallScreenAndNotOnAShortOne) {
  for (bool shortScreen : {false, true}) {
    auto prompt = std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{0, 60, 60});
    show(prompt, 640, 480, context(shortScreen));
    auto boxes =
        findAllVisible(window(), [](Gtk::Widget& w) { return w.get_name() == "cost-box"; });
    ASSERT_EQ(boxes.size(), 2u);
    // Side by side means the same top and the same size. Stacked means the same left edge with a
    // gap of 8: a box at y 100 that is 50 high puts the next one at 158.
    const auto a = boundsInWindow(*boxes[0]), b = boundsInWindow(*boxes[1]);
    if (shortScreen) {
      EXPECT_EQ(a.get_y(), b.get_y());
      EXPECT_EQ(a.get_height(), b.get_height());
      EXPECT_EQ(a.get_width(), b.get_width());
    } else {
      EXPECT_EQ(a.get_x(), b.get_x());
      EXPECT_EQ(b.get_y(), a.get_y() + a.get_height() + 8);
    }
  }
}

TEST_F(PromptPanelsTest, AnswerButtonsIgnoreAPressMadeDuringTheGuard) {
  auto prompt = std::make_shared<ClaimPrompt>();
  // Mounted by hand because show() would advance the clock by 1500 ms and run the guard out before
  // the first press.
  unmount();
  panel_ = makePromptPanel(prompt, context());
  felt_ = std::make_unique<DimmedFelt>(*panel_);
  scope_->pack_start(*felt_, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 400, 300);
  Gtk::Widget& takeAll = byName("prompt-action/take-all");
  scope_->clock.advance(450ms);
  press(takeAll);
  scope_->clock.advance(100ms);
  release(takeAll);
  EXPECT_FALSE(prompt->answered()) << "pressed at 450 ms, released at 550 ms";
  // The clock stands at 550 ms and a fresh tap counts, so the guard ends between 450 and 550 ms.
  // What decides is the time of the press, not that of the release.
  tap(takeAll);
  EXPECT_TRUE(prompt->answered());
  auto answer = prompt->answer();
  EXPECT_TRUE(answer.isCompleted());
}

TEST_F(PromptPanelsTest, StepperButtonsFollowTheBounds) {
  struct Case {
    std::string name;
    std::shared_ptr<ContractPrompt> prompt;
    std::string value;
    bool anyEnabled;
  };
  // In the second case the value shown is 140, already above the 130, so there is no step to take
  // in either direction and every button has to be disabled.
  const Case cases[] = {
      {"room to raise", std::make_shared<ContractPrompt>(100, 160), "100", true},
      {"a floor above the backing", std::make_shared<ContractPrompt>(120, 130, Points{140}), "140",
       false},
  };
  for (const Case& c : cases) {
    auto& panel = dynamic_cast<DecisionPanel&>(show(c.prompt, 400, 300, context()));
    ASSERT_NE(panel.stepper(), nullptr);
    EXPECT_EQ(textOf("stepper/value"), c.value) << c.name;
    bool any = false;
    for (auto* b : panel.stepper()->buttons()) any = any || b->enabled();
    EXPECT_EQ(any, c.anyEnabled) << c.name;
  }
  auto prompt = std::make_shared<ContractPrompt>(100, 160);
  show(prompt, 400, 300, context());
  // From 100, + gives 105, » jumps to the upper bound of 160 and – takes one step of 5 back to
  // 155.
  tap(byName("stepper/+"));
  tap(byName("stepper/»"));
  tap(byName("stepper/–"));
  EXPECT_EQ(prompt->value().value(), 155);
  EXPECT_EQ(textOf("stepper/value"), "155");
}

TEST_F(PromptPanelsTest, TheStepperRowShrinksToANarrowWidth) {
  Observable<Points> value(120);
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* stepper = Gtk::make_managed<BidStepper>(scope_->clock, 100, 160, value);
  // Makes the row take the width the window gives it, so that its buttons have to shrink.
  stepper->set_halign(Gtk::ALIGN_FILL);
  holder->pack_start(*stepper, Gtk::PACK_SHRINK);
  scope_->pack_start(*holder, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 160, 80);
  const auto last = boundsInWindow(byName("stepper/»"));
  const auto first = boundsInWindow(byName("stepper/«"));
  EXPECT_GE(first.get_x(), 0);
  EXPECT_LE(last.get_x() + last.get_width(), 160);
  EXPECT_LT(last.get_width(), 30);
  tap(byName("stepper/»"));
  // This 160 is the stepper's upper bound in points; that the window is also 160 wide is a
  // coincidence.
  EXPECT_EQ(value.value(), 160);
  settle(*scope_);
  vellisar::testing::Snapshot::of(*scope_).writePngIfAsked("stepper-narrow");
  // unmount() knows nothing of this holder, as felt_ is empty. It is removed here, while the local
  // value handed to the stepper still exists.
  window().remove();
  scope_->remove(*holder);
}

// The hold comes from the toolkit's long press; its repeat runs on the panel's clock.
TEST_F(PromptPanelsTest, HoldingPlusRepeatsUntilReleased) {
  auto prompt = std::make_shared<BidPrompt>(false, false, 100, 135, 0);
  auto& panel = dynamic_cast<DecisionPanel&>(show(prompt, 400, 300, context()));
  Gtk::Widget& plus = byName("stepper/+");
  press(plus);
  ASSERT_TRUE(pumpUntil([&] { return panel.stepper()->state().holding(); }));
  // The start of the hold has made one step, from 100 to 105. The 200 ms that follow on the clock
  // add two more.
  EXPECT_EQ(prompt->value().value(), 105);
  scope_->clock.advance(200ms);
  EXPECT_EQ(prompt->value().value(), 115);
  release(plus);
  scope_->clock.advance(500ms);
  // The upper bound is 135, so a value staying at 115 shows that the repeat has stopped and not
  // that it ran into the bound.
  EXPECT_EQ(prompt->value().value(), 115) << "the release ends the repeat";
  EXPECT_EQ(textOf("stepper/value"), "115");
}

TEST_F(PromptPanelsTest, GameOverStandingsAndActions) {
  auto prompt = std::make_shared<GameOverPrompt>(endOfMatch());
  PromptPanelContext c = context();
  std::optional<Agreements> logAgreements;
  // Set to a value that can be told from the default, to show that the log receives these
  // agreements.
  c.agreements.barrelThreshold = 700;
  c.scoreLog = [&](const std::vector<HandRecord>& history, const std::vector<std::string>& names,
                   const Agreements& agreements) -> std::unique_ptr<Gtk::Widget> {
    logAgreements = agreements;
    auto label = std::make_unique<Gtk::Label>(std::to_string(history.size()) + " hand, " +
                                              names[0] + " first");
    label->set_name("score-log");
    return label;
  };
  auto& panel = dynamic_cast<GameOverPanel&>(show(prompt, 1280, 720, c));
  EXPECT_TRUE(panel.wide());
  EXPECT_EQ(panel.trophy().scale(), 1.0);
  ASSERT_TRUE(logAgreements);
  EXPECT_EQ(logAgreements->barrelThreshold, 700) << "the match's agreements, not the preset's";
  EXPECT_EQ(textOf("gameover-headline"), "Ivan takes it");
  EXPECT_NE(findByName(window(), "score-log"), nullptr);
  vellisar::testing::Snapshot::of(*scope_).writePngIfAsked("panel-game-over");

  tap(byName("gameover/main-menu"));
  EXPECT_TRUE(prompt->answered());
  EXPECT_EQ(mainMenu_, 1);

  auto narrow = std::make_shared<GameOverPrompt>(endOfMatch());
  c.onPlayAgain = {};
  auto& second = dynamic_cast<GameOverPanel&>(show(narrow, 600, 800, c));
  // A panel starts out wide and is rearranged only after it has learnt its size, so the narrow
  // layout has to be waited for.
  pumpUntil([&] { return !second.wide(); });
  advance(100);
  EXPECT_FALSE(second.wide());
  EXPECT_EQ(findByName(window(), "gameover/play-again"), nullptr) << "a network table";
  vellisar::testing::Snapshot::of(*scope_).writePngIfAsked("panel-game-over-narrow");
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

// The longer Russian texts at the same widths, for a look.
TEST_F(PromptPanelsTest, RussianTextsAtTheSameWidths) {
  // The strings are shared by the whole process, so they are loaded before any panel is made and
  // set back to English at the end.
  AppStrings::load(russianLocale());
  struct Case {
    std::string shot;
    std::shared_ptr<Prompt> prompt;
    int width;
  };
  const Case cases[] = {
      {"panel-bid-ru", std::make_shared<BidPrompt>(false, false, 125, 185, 120), 300},
      {"panel-play-or-give-up-ru",
       std::make_shared<PlayOrGiveUpPrompt>(140, 0, std::array<Points, 3>{-140, 70, 70}), 340},
      {"panel-round-over-ru", std::make_shared<RoundOverPrompt>(madeDeal()), 340},
  };
  for (const Case& c : cases) {
    Gtk::Widget& panel = show(c.prompt, c.width + 80, 460, context());
    // Longer texts have to fit within the same width; the 80 to spare in the window would let a
    // panel that grows show it.
    EXPECT_EQ(panel.get_allocated_width(), c.width) << c.shot;
    vellisar::testing::Snapshot::of(*scope_).writePngIfAsked(c.shot);
  }
  AppStrings::load(englishLocale());
}

TEST_F(PromptPanelsTest, TheMoreBelowHintFollowsTheRoomLeftBelow) {
  PromptPanelContext c = context();
  // Captured by reference and read when a panel asks for its log, so changing it later affects the
  // next show().
  int logHeight = 900;
  c.scoreLog = [&](const std::vector<HandRecord>&, const std::vector<std::string>&,
                   const Agreements&) -> std::unique_ptr<Gtk::Widget> {
    auto box = std::make_unique<Gtk::Box>();
    box->set_size_request(-1, logHeight);
    return box;
  };
  show(std::make_shared<GameOverPrompt>(endOfMatch()), 800, 480, c);
  auto* scroll = dynamic_cast<ScrollPanelWithHint*>(findByName(window(), "scroll-panel"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return scroll->showsHint(); }));
  auto adjustment = scroll->scroller().get_vadjustment();
  // Leaves 4 to scroll: with a content of 900 and a page of 400 the value becomes 496 out of at
  // most 500. The hint is read straight afterwards, without running the main loop, so it must
  // follow the adjustment's signal directly.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size() - 4);
  EXPECT_FALSE(scroll->showsHint()) << "within 6 of the end";
  adjustment->set_value(0);
  EXPECT_TRUE(scroll->showsHint());
  advance(300);
  vellisar::testing::Snapshot::of(*scope_).writePngIfAsked("panel-game-over-scrolling");

  logHeight = 10;
  show(std::make_shared<GameOverPrompt>(endOfMatch()), 800, 480, c);
  // The earlier pointer went with the first panel, so the widget is looked up again.
  scroll = dynamic_cast<ScrollPanelWithHint*>(findByName(window(), "scroll-panel"));
  // The hint is off to begin with, so there is no change to wait for; the panel gets a fixed time
  // in which a wrong hint could appear.
  pumpFor(milliseconds(100));
  EXPECT_FALSE(scroll->showsHint()) << "everything fits";
}

}  // namespace
}  // namespace vellisar
