#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_theme.h"
#include "engine2d/game_view.h"
#include "l10n/screen_context.h"
#include "table/prompt_overlay.h"
#include "table/prompt_overlay_inputs.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_panels.h"
#include "table/table_game.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;
using testing::Point;

// A plain panel: a white box with a title and one button of a fixed size.
class PlainPanel : public Gtk::Box {
 public:
  explicit PlainPanel(int height) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("plain-panel");
    set_size_request(300, height);
    title_.set_text("Your bid");
    button_.set_name("panel-button");
    button_.set_size_request(120, 48);
    button_.set_halign(Gtk::ALIGN_CENTER);
    button_.set_valign(Gtk::ALIGN_END);
    button_.set_vexpand(true);
    button_.set_margin_bottom(16);
    button_.signal_clicked().connect([this] { ++clicks; });
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(button_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
  }
  Gtk::Button& button() { return button_; }
  int clicks = 0;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(0.98, 0.97, 0.93);
    cr->paint();
    return Gtk::Box::on_draw(cr);
  }

 private:
  Gtk::Label title_;
  Gtk::Button button_;
};

class PromptOverlayGuiTest : public testing::GuiTest {
 protected:
  // The table stand-in under the overlay, the overlay, and a panel of this height.
  void show(int width, int height, int panelHeight, PromptOverlayInputs inputs = {}) {
    panelHeight_ = panelHeight;
    inputs.currentPrompt = [this] { return prompt_; };
    inputs.promptChanged = &changed_;
    inputs.layoutTick = &tick_;
    auto factory = [this](const PromptPanelRequest& request) -> std::unique_ptr<Gtk::Widget> {
      shortScreen_ = request.shortScreen;
      request_ = request;
      auto panel = std::make_unique<PlainPanel>(panelHeight_);
      panel_ = panel.get();
      return panel;
    };
    stack_ = Gtk::make_managed<Gtk::Overlay>();
    under_ = Gtk::make_managed<Gtk::Button>("table");
    under_->set_name("under");
    under_->signal_clicked().connect([this] { ++underClicks_; });
    stack_->add(*under_);
    overlay_ = Gtk::make_managed<PromptOverlay>(std::move(inputs), factory);
    stack_->add_overlay(*overlay_);
    mount(*stack_, width, height);
  }
  void ask(std::shared_ptr<Prompt> prompt) {
    prompt_ = std::move(prompt);
    changed_.notify();
    ASSERT_TRUE(testing::pumpUntil([&] {
      return overlay_->get_mapped() && overlay_->panelRect() && panel_ &&
             panel_->button().get_allocated_width() > 1;
    }));
    testing::settle(*stack_);
  }
  // The centre of the panel's button as drawn, in the overlay's coordinates.
  Point drawnButtonCentre() {
    const Rect rect = *overlay_->panelRect();
    const double s = overlay_->panelScale();
    int bx = 0;
    int by = 0;
    panel_->button().translate_coordinates(*panel_, 0, 0, bx, by);
    return {rect.x + (bx + panel_->button().get_allocated_width() / 2.0) * s,
            rect.y + (by + panel_->button().get_allocated_height() / 2.0) * s};
  }

  Notifier changed_;
  Observable<int> tick_{0};
  PromptPanelRequest request_;
  std::shared_ptr<Prompt> prompt_;
  Gtk::Overlay* stack_ = nullptr;
  Gtk::Button* under_ = nullptr;
  PromptOverlay* overlay_ = nullptr;
  PlainPanel* panel_ = nullptr;
  int panelHeight_ = 200;
  int underClicks_ = 0;
  bool shortScreen_ = false;
};

TEST_F(PromptOverlayGuiTest, TheDimTakesEveryTapAndThePanelItsOwn) {
  show(1280, 720, 200);
  // No prompt: nothing covers the table.
  EXPECT_FALSE(overlay_->get_visible());
  testing::tap(*under_, {40, 40});
  EXPECT_EQ(underClicks_, 1);

  ask(std::make_shared<BidPrompt>(false, false, 105, 140, 100));
  EXPECT_DOUBLE_EQ(overlay_->dim(), 0.4);
  EXPECT_DOUBLE_EQ(overlay_->panelScale(), 1);
  EXPECT_FALSE(shortScreen_);
  // Centred between the top limit and the bottom reserve, inside the margin of 16.
  const Rect rect = *overlay_->panelRect();
  EXPECT_NEAR(rect.x + rect.width / 2, 640, 1);
  EXPECT_NEAR(rect.y + rect.height / 2, 360, 1);

  testing::tap(*overlay_, {40, 40});
  testing::tap(*overlay_, {1200, 700});
  EXPECT_EQ(underClicks_, 1) << "a tap on the dim reached the table";
  EXPECT_EQ(panel_->clicks, 0);

  ASSERT_TRUE(testing::hasXTest());
  testing::realClick(*overlay_, drawnButtonCentre());
  EXPECT_TRUE(testing::pumpUntil([&] { return panel_->clicks == 1; }));
  testing::realClick(*overlay_, {40, 40});
  testing::pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(underClicks_, 1);
  testing::Snapshot::ofScreen(window()).writePngIfAsked("prompt-overlay-placeholder-1280x720");

  // The prompt goes: so does the layer, and taps reach the table again.
  prompt_.reset();
  changed_.notify();
  ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  // The stack hides the window it keeps for the overlay at its next layout.
  testing::settle(*stack_);
  testing::realClick(*under_, {60, 60});
  EXPECT_TRUE(testing::pumpUntil([&] { return underClicks_ == 2; }));
}

TEST_F(PromptOverlayGuiTest, AShrunkPanelTakesAClickWhereItIsDrawn) {
  // Room of 392 to the bottom limit for a panel of 480: drawn at 0.82, margin 8 (449 high).
  PromptOverlayInputs inputs;
  inputs.handTop = [] { return std::optional<double>(300); };
  inputs.bottomLimit = [] { return std::optional<double>(400); };
  std::vector<double> extents;
  inputs.onPanelExtent = [&](double e) { extents.push_back(e); };
  show(1280, 449, 480, std::move(inputs));
  ask(std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60}));
  EXPECT_TRUE(shortScreen_);
  EXPECT_NEAR(overlay_->panelScale(), 392.0 / 480, 1e-9);
  const Rect rect = *overlay_->panelRect();
  EXPECT_NEAR(rect.y, 8, 0.5);
  EXPECT_NEAR(rect.height, 392, 1);
  // It reaches 100 into the hand, reported after the frame.
  EXPECT_TRUE(testing::pumpUntil([&] { return !extents.empty(); }));
  EXPECT_NEAR(extents.front(), 100, 0.5);

  const Point drawn = drawnButtonCentre();
  // Where the unscaled button would be: below the drawn one, on the dim.
  int bx = 0;
  int by = 0;
  panel_->button().translate_coordinates(*panel_, 0, 0, bx, by);
  const Point unscaled{rect.x + bx + panel_->button().get_allocated_width() / 2.0,
                       rect.y + by + panel_->button().get_allocated_height() - 4};
  ASSERT_GT(unscaled.y, rect.y + rect.height);
  testing::realClick(*overlay_, unscaled);
  testing::pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(panel_->clicks, 0);
  testing::realClick(*overlay_, drawn);
  EXPECT_TRUE(testing::pumpUntil([&] { return panel_->clicks == 1; }));
  EXPECT_EQ(underClicks_, 0);
  testing::Snapshot::ofScreen(window()).writePngIfAsked("prompt-overlay-shrunk-1280x449");
}

TEST_F(PromptOverlayGuiTest, AnchoredAndTooLowForAnyPanel) {
  PromptOverlayInputs inputs;
  std::optional<double> limit = 600;
  inputs.anchorY = [](PromptAnchor) { return std::optional<double>(380); };
  inputs.bottomLimit = [&] { return limit; };
  show(1280, 720, 200, std::move(inputs));
  ask(std::make_shared<ContinuePrompt>(PromptAnchor::belowTableCards));
  EXPECT_DOUBLE_EQ(overlay_->dim(), 0.12);
  const Rect rect = *overlay_->panelRect();
  EXPECT_DOUBLE_EQ(rect.y, 380);
  EXPECT_NEAR(rect.x + rect.width / 2, 640, 1);
}

TEST_F(PromptOverlayGuiTest, EachLayoutTickPlacesThePanelAgainstTheObstaclesOfNow) {
  std::vector<Rect> obstacles;
  int reads = 0;
  PromptOverlayInputs inputs;
  inputs.baseObstacles = [&] {
    ++reads;
    return obstacles;
  };
  show(1280, 720, 200, std::move(inputs));
  ask(std::make_shared<BidPrompt>(false, false, 105, 140, 100));
  EXPECT_NEAR(overlay_->panelRect()->y, 8 + (704 - 200) / 2.0, 1);
  // An opponents' row across the top: the ceiling moves to 306.
  obstacles = {Rect{0, 0, 1280, 300}};
  const int before = reads;
  tick_.set(1);
  EXPECT_TRUE(testing::pumpUntil([&] { return reads > before; }));
  testing::settle(*stack_);
  EXPECT_NEAR(overlay_->panelRect()->y, 306 + (712 - 306 - 200) / 2.0, 1);
  // The panel is the same widget: a tick builds the layer, not the panel.
  EXPECT_EQ(overlay_->panel(), panel_);
}

TEST_F(PromptOverlayGuiTest, GameOverFillsTheOverlayAndLeavesThroughItsPrompt) {
  int mainMenu = 0;
  int playAgain = 0;
  PromptOverlayInputs inputs;
  inputs.onMainMenu = [&] { ++mainMenu; };
  inputs.onPlayAgain = [&] { ++playAgain; };
  show(1280, 720, 200, std::move(inputs));
  auto prompt = std::make_shared<GameOverPrompt>(MatchSummary{});
  ask(prompt);
  EXPECT_DOUBLE_EQ(overlay_->dim(), 0);
  EXPECT_EQ(*overlay_->panelRect(), (Rect{0, 0, 1280, 720}));
  ASSERT_TRUE(request_.onMainMenu);
  ASSERT_TRUE(request_.onPlayAgain);
  request_.onMainMenu();
  EXPECT_TRUE(prompt->answered());
  EXPECT_EQ(mainMenu, 1);
  // Already answered: it only leaves.
  request_.onPlayAgain();
  EXPECT_EQ(playAgain, 1);
}

TEST_F(PromptOverlayGuiTest, TooLowForAnyPanel) {
  // A hard bottom above the top limit leaves no scale to draw at: no panel, the dim stays.
  PromptOverlayInputs inputs;
  inputs.bottomLimit = [] { return std::optional<double>(4); };
  show(1280, 449, 200, std::move(inputs));
  prompt_ = std::make_shared<BidPrompt>(false, false, 105, 140, 100);
  changed_.notify();
  ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->get_mapped(); }));
  testing::settle(*stack_);
  EXPECT_FALSE(overlay_->panelRect());
  EXPECT_LE(overlay_->panelScale(), 0);
  testing::tap(*overlay_, {640, 200});
  EXPECT_EQ(underClicks_, 0);
  const auto shot = testing::Snapshot::ofScreen(window());
  // The stand-in button's face, dimmed: darker than the undimmed theme grey.
  EXPECT_LT(shot.at(640, 200).r, 200);
}

template <typename T>
Task<void> awaitAnswer(Task<T> task, std::shared_ptr<bool> done) {
  (void)co_await task;
  *done = true;
}

class PromptOverlayTableGuiTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppStrings::load(englishLocale());
    settings_.setAnimationSpeed(AnimationSpeed::instant);
  }
  void TearDown() override {
    tasks_.cancelAll();
    // The view leaves first, while its widget is whole; a managed child taken out of its
    // window is not deleted by gtkmm: the test does it.
    view_.reset();
    Gtk::Widget* child = window().get_child();
    window().remove();
    delete child;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    game_.reset();
    GuiTest::TearDown();
  }

  void show(int width, int height) {
    game_ = std::make_shared<TableGame>(settings_, scheduler_, testing::tableArt(),
                                        TableMatchSetup{.online = true, .seed = 3},
                                        std::array<std::string, 3>{"You", "Olga", "Ivan"});
    auto* scope = Gtk::make_managed<testing::PageScope>();
    auto* stack = Gtk::make_managed<Gtk::Overlay>();
    view_ = std::make_unique<GameView>(game_, scheduler_);
    stack->add(*view_);
    // A single-player table: the game-over panel offers to play again.
    overlay_ = Gtk::manage(makeTablePromptOverlay(
                               *game_, scheduler_, [] {}, [] {})
                               .release());
    stack->add_overlay(*overlay_);
    scope->pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope, width, height);
    ASSERT_TRUE(testing::pumpUntil([&] { return game_->isLoaded(); }, milliseconds(20000)));
    auto dealt = game_->view()->dealCards(
        {testing::cards("AS KS QS JS 10S 9S AH"), testing::cards("KH QH JH 10H 9H AD KD"),
         testing::cards("QD JD 10D 9D AC KC QC")},
        testing::cards("JC 10C 9C"));
    ASSERT_TRUE(testing::pumpUntil([&] { return dealt.isCompleted(); }, milliseconds(20000)));
  }
  template <typename P>
  void showPrompt(std::shared_ptr<P> prompt) {
    answered_ = std::make_shared<bool>(false);
    tasks_.spawn(awaitAnswer(game_->prompts().showPrompt(std::move(prompt)), answered_));
  }
  void answerOverTheTable(int width, int height, const std::function<void()>& ask,
                          const char* shot);
  // The window at this size, once the table under the overlay has been laid out at it.
  bool resizeTo(int width, int height) {
    window().resize(width, height);
    return testing::pumpUntil([&] {
      return overlay_->get_parent()->get_allocated_width() == width &&
             overlay_->get_parent()->get_allocated_height() == height;
    });
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_{memory_};
  GlibScheduler scheduler_;
  std::shared_ptr<TableGame> game_;
  std::unique_ptr<GameView> view_;
  PromptOverlay* overlay_ = nullptr;
  std::shared_ptr<bool> answered_ = std::make_shared<bool>(false);
  TaskScope tasks_;
};

// A card play waits under the panel, so the hand would take a tap: a click on the dim over a
// hand card reaches neither the card nor the table; a click where the panel's last action is
// drawn answers the prompt.
void PromptOverlayTableGuiTest::answerOverTheTable(int width, int height,
                                                   const std::function<void()>& ask,
                                                   const char* shot) {
  ASSERT_TRUE(testing::hasXTest());
  show(width, height);
  PlayContext play;
  play.hand = shareCards(testing::cards("AS KS QS JS 10S 9S AH"));
  play.legalCards = testing::cards("AS KS QS JS 10S 9S AH");
  auto played = std::make_shared<bool>(false);
  tasks_.spawn(awaitAnswer(game_->requestCardPlay(play), played));
  ask();
  ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
  EXPECT_EQ(overlay_->shortScreen(), height < 450);
  // The answers' guards and the panel's entrance.
  testing::pumpFor(milliseconds(700));
  testing::settle(*overlay_);
  testing::Snapshot::ofScreen(window()).writePngIfAsked(shot);

  const CardSprite& card = *game_->view()->spriteOf(testing::card("9S"));
  const Point onCard{card.position().x + 8, card.restY + 60};
  const Rect panel = *overlay_->panelRect();
  ASSERT_FALSE(panel.contains({onCard.x, onCard.y}));
  testing::realClick(*overlay_, onCard);
  testing::pumpFor(milliseconds(150));
  EXPECT_TRUE(game_->hasPendingPlay());
  EXPECT_FALSE(*answered_);

  auto actions = testing::findAllVisible(*overlay_->panel(), [](Gtk::Widget& w) {
    return dynamic_cast<PromptAction*>(&w) != nullptr;
  });
  ASSERT_FALSE(actions.empty());
  Gtk::Widget& action = *actions.back();
  int ax = 0;
  int ay = 0;
  action.translate_coordinates(*overlay_->panel(), 0, 0, ax, ay);
  const double s = overlay_->panelScale();
  testing::realClick(*overlay_, {panel.x + (ax + action.get_allocated_width() / 2.0) * s,
                                 panel.y + (ay + action.get_allocated_height() / 2.0) * s});
  EXPECT_TRUE(testing::pumpUntil([&] { return *answered_; }));
  EXPECT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
}

// A panel takes the keyboard from the table beneath and keeps it: Return and Space press its
// focused answer, Tab goes round its answers only, and a button it covers (which held the focus
// when the panel came, as the menu button may after the in-game menu) gets no key. The focus
// starts on "Play", so one Return does not give the hand up.
TEST_F(PromptOverlayTableGuiTest, TheKeyboardAnswersThePanelNotWhatItCovers) {
  show(1280, 720);
  auto* stack = dynamic_cast<Gtk::Overlay*>(overlay_->get_parent());
  ASSERT_NE(stack, nullptr);
  int coveredPresses = 0;
  auto* covered = Gtk::make_managed<Gtk::Button>("Menu");
  covered->set_halign(Gtk::ALIGN_START);
  covered->set_valign(Gtk::ALIGN_START);
  covered->signal_clicked().connect([&] { ++coveredPresses; });
  stack->add_overlay(*covered);
  covered->show();
  testing::settle(*stack);
  covered->grab_focus();

  struct Case {
    guint key;
    int tabs;  // before the key, from the first focus
    bool givesUp;
  };
  for (const Case c : {Case{GDK_KEY_Return, 0, false}, Case{GDK_KEY_space, 1, true},
                       Case{GDK_KEY_KP_Enter, 2, false}}) {
    SCOPED_TRACE(c.key);
    auto prompt = std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60});
    std::optional<bool> answer;
    tasks_.spawn([](Future<bool> given, std::optional<bool>* out) -> Task<void> {
      *out = co_await given;
    }(prompt->answer(), &answer));
    showPrompt(prompt);
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
    auto actions = testing::findAllVisible(*overlay_->panel(), [](Gtk::Widget& w) {
      return dynamic_cast<PromptAction*>(&w) != nullptr;
    });
    ASSERT_EQ(actions.size(), 2u);
    ASSERT_EQ(actions[1]->get_name(), "prompt-action/play");
    ASSERT_TRUE(testing::pumpUntil([&] { return window().get_focus() == actions[1]; }));
    // The answers' guards.
    testing::pumpFor(milliseconds(600));
    for (int i = 0; i < c.tabs; ++i) testing::pressKey(window(), GDK_KEY_Tab);
    EXPECT_EQ(window().get_focus(), actions[(1 + c.tabs) % 2]);
    testing::pressKey(window(), c.key);
    ASSERT_TRUE(testing::pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.givesUp);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
  EXPECT_EQ(coveredPresses, 0);
}

// Each panel starts at the answer that commits least: a pass in the auction, the declaration at
// the least the seat may bid when it must open, the contract as it stands on the final
// contract, the answer that keeps the deal going elsewhere. Never a step of the value.
TEST_F(PromptOverlayTableGuiTest, EachPanelStartsWhereOneReturnLosesNothing) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Prompt>()> prompt;
    const char* firstFocus;
  };
  // Each asks its prompt of the table game and gives it back.
  auto ask = [this](auto prompt) -> std::shared_ptr<Prompt> {
    showPrompt(prompt);
    return prompt;
  };
  const RoundSummary round{.declarerSeat = 1, .contract = 120, .deltas = {0, -120, 0}};
  const Case cases[] = {
      {"bid", [&] { return ask(std::make_shared<BidPrompt>(false, false, 105, 140, 100)); },
       "prompt-action/pass"},
      {"bid at its only value",
       [&] { return ask(std::make_shared<BidPrompt>(false, false, 120, 120, 115)); },
       "prompt-action/pass"},
      {"bid of a seat that must open",
       [&] { return ask(std::make_shared<BidPrompt>(false, true, 100, 140, 0)); },
       "prompt-action/bid"},
      {"bid the hand cannot back",
       [&] { return ask(std::make_shared<BidPrompt>(false, false, 150, 140, 145)); },
       "prompt-action/pass"},
      {"final contract", [&] { return ask(std::make_shared<ContractPrompt>(120, 140, 120, true)); },
       "prompt-action/ok"},
      {"final contract without giving up",
       [&] { return ask(std::make_shared<ContractPrompt>(120, 140, std::nullopt, false)); },
       "prompt-action/ok"},
      {"final contract on the barrel",
       [&] { return ask(std::make_shared<ContractPrompt>(120, 140, 130, true)); },
       "prompt-action/ok"},
      {"final contract at the hand's limit",
       [&] { return ask(std::make_shared<ContractPrompt>(140, 140, 140, true)); },
       "prompt-action/ok"},
      {"hidden game", [&] { return ask(std::make_shared<HiddenGamePrompt>(120)); },
       "prompt-action/decline"},
      {"unhide", [&] { return ask(std::make_shared<UnhidePrompt>(120, 105, true)); },
       "prompt-action/stay-dark"},
      {"claim", [&] { return ask(std::make_shared<ClaimPrompt>()); }, "prompt-action/play-on"},
      {"play or give up",
       [&] {
         return ask(
             std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60}));
       },
       "prompt-action/play"},
      {"undo", [&] { return ask(std::make_shared<UndoPrompt>()); }, "prompt-action/undo"},
      {"round over", [&] { return ask(std::make_shared<RoundOverPrompt>(round)); },
       "prompt-action/ok"},
      {"game over",
       [&] {
         return ask(std::make_shared<GameOverPrompt>(
             MatchSummary{.winner = 1, .finalScores = {0, 1000, 0}, .history = {}}));
       },
       "gameover/play-again"},
  };
  show(1280, 720);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<Prompt> prompt = c.prompt();
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->shownPrompt() == prompt; }));
    EXPECT_TRUE(testing::pumpUntil([&] {
      Gtk::Widget* focus = window().get_focus();
      return focus != nullptr && focus->get_name() == c.firstFocus;
    })) << (window().get_focus() ? window().get_focus()->get_name().raw() : "no focus");
    if (std::string(c.name) == "play or give up") {
      // The ring as after a key press.
      window().set_focus_visible(true);
      testing::pumpFor(milliseconds(300));
      testing::settle(*overlay_);
      testing::Snapshot::ofScreen(window()).writePngIfAsked("prompt-overlay-play-or-give-up-focus");
    }
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// Return on a bid or final-contract panel just put up changes no value: during the answers'
// guard it does nothing at all, after it it gives the answer that commits least, at the value
// the panel opened with. By real keys.
TEST_F(PromptOverlayTableGuiTest, ReturnOnAFreshValuePanelChangesNoValue) {
  ASSERT_TRUE(testing::hasXTest());
  show(1280, 720);
  struct Case {
    const char* name;
    // Asks the prompt and gives back what reads its answer ("" while there is none).
    std::function<std::function<std::string()>()> ask;
    const char* value;   // shown, before Return and after the first one
    const char* answer;  // after the guard
  };
  auto bid = [this](bool mustOpen, Points minimum) {
    return [this, mustOpen, minimum]() -> std::function<std::string()> {
      auto prompt = std::make_shared<BidPrompt>(false, mustOpen, minimum, 140, mustOpen ? 0 : 100);
      auto call = std::make_shared<std::optional<AuctionCall>>();
      tasks_.spawn([](Future<AuctionCall> given,
                      std::shared_ptr<std::optional<AuctionCall>> out) -> Task<void> {
        *out = co_await given;
      }(prompt->answer(), call));
      showPrompt(prompt);
      return [call] { return *call ? (*call)->toString() : std::string(); };
    };
  };
  auto contract = [this](std::optional<Points> floor, bool canGiveUp) {
    return [this, floor, canGiveUp]() -> std::function<std::string()> {
      auto prompt = std::make_shared<ContractPrompt>(120, 140, floor, canGiveUp);
      auto raise = std::make_shared<std::optional<std::optional<Points>>>();
      tasks_.spawn([](Future<std::optional<Points>> given,
                      std::shared_ptr<std::optional<std::optional<Points>>> out) -> Task<void> {
        *out = co_await given;
      }(prompt->answer(), raise));
      showPrompt(prompt);
      return [prompt, raise]() -> std::string {
        if (!*raise) return "";
        if (prompt->gaveUp()) return "give up";
        return **raise ? "raise to " + std::to_string(***raise) : "keep";
      };
    };
  };
  const Case cases[] = {
      {"bid", bid(false, 105), "105", "pass"},
      {"bid of a seat that must open", bid(true, 100), "100", "bid 100"},
      {"final contract", contract(120, true), "120", "keep"},
      {"final contract without giving up", contract(std::nullopt, false), "120", "keep"},
      {"final contract on the barrel", contract(130, true), "130", "raise to 130"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = c.ask();
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
    ASSERT_TRUE(testing::pumpUntil([&] { return holdsFocus(*overlay_->panel()); }));
    auto& value =
        static_cast<Gtk::Label&>(*testing::findByName(*overlay_->panel(), "stepper/value"));
    EXPECT_EQ(value.get_text().raw(), c.value);
    testing::realKey(window(), GDK_KEY_Return);
    testing::pumpFor(milliseconds(150));
    EXPECT_EQ(value.get_text().raw(), c.value) << "the first Return";
    EXPECT_EQ(answer(), "") << "answered within the guard";
    // Past the guard.
    testing::pumpFor(milliseconds(600));
    testing::realKey(window(), GDK_KEY_Return);
    EXPECT_TRUE(testing::pumpUntil([&] { return !answer().empty(); }));
    EXPECT_EQ(answer(), c.answer);
    if (answer().empty()) game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// A panel without a frame shows the whole ring of its focused answer, which the app's controls
// draw outside themselves: the timed undo's and the gift's two answers alike.
TEST_F(PromptOverlayTableGuiTest, AFramelessPanelShowsTheWholeRingOfItsFocusedAnswer) {
  show(1280, 720);
  const ThemeColour ring = AppTheme::of(*overlay_).cream;
  const testing::Rgb cream{ring.r, ring.g, ring.b};
  for (const bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "timed" : "with OK");
    auto prompt =
        std::make_shared<UndoPrompt>(timed ? std::optional<Millis>(Millis(1750)) : std::nullopt);
    showPrompt(prompt);
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
    ASSERT_TRUE(testing::pumpUntil([&] {
      Gtk::Widget* focus = window().get_focus();
      return focus != nullptr && focus->get_name() == "prompt-action/undo";
    }));
    // The ring as after a key press.
    window().set_focus_visible(true);
    testing::pumpFor(milliseconds(100));
    testing::settle(*overlay_);
    const auto shot = testing::Snapshot::ofScreen(window());
    shot.writePngIfAsked(timed ? "prompt-overlay-timed-undo-focus" : "prompt-overlay-undo-focus");
    Gtk::Widget& undo = *window().get_focus();
    const Point centre = testing::drawnCentre(*overlay_, undo);
    const double halfW = undo.get_allocated_width() / 2.0,
                 halfH = undo.get_allocated_height() / 2.0;
    // The ring's line runs 3 to 5 outside the button on every side.
    const struct {
      const char* side;
      Point at;
    } probes[] = {{"top", {centre.x, centre.y - halfH - 4}},
                  {"bottom", {centre.x, centre.y + halfH + 4}},
                  {"left", {centre.x - halfW - 4, centre.y}},
                  {"right", {centre.x + halfW + 4, centre.y}}};
    for (const auto& probe : probes) {
      EXPECT_NEAR_COLOR(shot.at(static_cast<int>(probe.at.x), static_cast<int>(probe.at.y)), cream,
                        40)
          << probe.side;
    }
    prompt->accept();
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// A step button that its own press disables hands the focus, with its ring, to the nearest step
// button that stays enabled, where Return steps again: by real keys, on the bid and on the
// final contract.
TEST_F(PromptOverlayTableGuiTest, AStepThatDisablesItselfHandsTheFocusToTheNearestStep) {
  ASSERT_TRUE(testing::hasXTest());
  show(1280, 720);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Prompt>()> prompt;
    const char* step;   // pressed until it disables itself
    const char* lands;  // where the focus goes then
  };
  auto bid = [this] {
    auto p = std::make_shared<BidPrompt>(false, false, 105, 140, 100);
    showPrompt(p);
    return p;
  };
  auto contract = [this] {
    auto p = std::make_shared<ContractPrompt>(120, 140, 120, true);
    showPrompt(p);
    return p;
  };
  const Case cases[] = {
      {"bid, to the maximum", bid, "stepper/»", "stepper/–"},
      {"bid, up to the maximum", bid, "stepper/+", "stepper/–"},
      {"bid, down to the minimum", bid, "stepper/–", "stepper/+"},
      {"bid, to the minimum", bid, "stepper/«", "stepper/+"},
      {"final contract, to the maximum", contract, "stepper/»", "stepper/–"},
      {"final contract, down to the minimum", contract, "stepper/–", "stepper/+"},
  };
  auto focusName = [&]() -> std::string {
    Gtk::Widget* focus = window().get_focus();
    return focus ? focus->get_name().raw() : "no focus";
  };
  auto key = [&](guint keyval) {
    testing::realKey(window(), keyval);
    testing::pumpFor(milliseconds(120));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<Prompt> prompt = c.prompt();
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
    ASSERT_TRUE(testing::pumpUntil([&] { return holdsFocus(*overlay_->panel()); })) << focusName();
    auto& value =
        static_cast<Gtk::Label&>(*testing::findByName(*overlay_->panel(), "stepper/value"));
    // Down steps need room below: one step up first.
    if (std::string(c.step) != "stepper/+" && std::string(c.step) != "stepper/»") {
      for (int i = 0; i < 12 && focusName() != "stepper/+"; ++i) key(GDK_KEY_Tab);
      ASSERT_EQ(focusName(), "stepper/+");
      key(GDK_KEY_Return);
    }
    for (int i = 0; i < 12 && focusName() != c.step; ++i) key(GDK_KEY_Tab);
    ASSERT_EQ(focusName(), c.step);
    for (int i = 0; i < 12 && focusName() == c.step; ++i) key(GDK_KEY_Return);
    EXPECT_EQ(focusName(), c.lands);
    Gtk::Widget* focus = window().get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->has_visible_focus()) << "the ring shows";
    const std::string before = value.get_text();
    key(GDK_KEY_Return);
    EXPECT_NE(value.get_text(), before) << "Return steps from there";
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// A real click on the auction result's OK answers it however long the button is held, past
// the toolkit's double-click time too; a press dragged off the button and let go there answers
// nothing. At 1920x1080 in Russian, as it was seen.
TEST_F(PromptOverlayTableGuiTest, TheOkTakesAClickHeldForAnyTime) {
  ASSERT_TRUE(testing::hasXTest());
  AppStrings::load(russianLocale());
  show(1920, 1080);
  struct Case {
    const char* name;
    int holdMs;
    Vec2 moveBy;  // before the release
    bool answers;
  };
  const Case cases[] = {
      {"a quick click", 0, {0, 0}, true},
      {"held a little past the double-click time", 500, {0, 0}, true},
      {"held a second and a half", 1500, {0, 0}, true},
      {"held, moved within the double-click distance", 700, {3, 0}, true},
      {"dragged off the button", 300, {0, 80}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prompt = std::make_shared<AuctionResultPrompt>(100, "Баба-яга", false);
    showPrompt(prompt);
    ASSERT_TRUE(testing::pumpUntil([&] { return overlay_->panelRect().has_value(); }));
    // The answer's guard.
    testing::pumpFor(milliseconds(700));
    testing::settle(*overlay_);
    auto* ok = testing::findByName(*overlay_->panel(), "prompt-action/ok");
    ASSERT_NE(ok, nullptr);
    const Point at = testing::drawnCentre(*overlay_, *ok);
    testing::realPress(*overlay_, at);
    testing::pumpFor(milliseconds(c.holdMs));
    if (c.moveBy.x != 0 || c.moveBy.y != 0) {
      testing::realMoveTo(*overlay_, {at.x + c.moveBy.x, at.y + c.moveBy.y});
      testing::pumpFor(milliseconds(100));
    }
    testing::realRelease();
    if (c.answers) {
      EXPECT_TRUE(testing::pumpUntil([&] { return prompt->answered(); }, milliseconds(1500)));
    } else {
      testing::pumpFor(milliseconds(300));
      EXPECT_FALSE(prompt->answered());
    }
    if (!prompt->answered()) prompt->acknowledge();
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
  AppStrings::load(englishLocale());
}

TEST_F(PromptOverlayTableGuiTest, BidPanel) {
  answerOverTheTable(
      1280, 720, [this] { showPrompt(std::make_shared<BidPrompt>(false, false, 105, 140, 100)); },
      "prompt-overlay-bid-1280x720");
}

TEST_F(PromptOverlayTableGuiTest, PlayOrGiveUpPanelOnAShortScreen) {
  answerOverTheTable(
      1280, 449,
      [this] {
        showPrompt(
            std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60}));
      },
      "prompt-overlay-play-or-give-up-1280x449");
}

// On narrow windows every panel stays inside: a framed one takes the width it is offered less
// 24 on either side, and the game-over panel lays its content out within the window.
TEST_F(PromptOverlayTableGuiTest, PanelsOnNarrowWindowsStayInside) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::function<std::shared_ptr<Prompt>()> prompt;
    // The framed panel's width; none for the game-over panel, which fills the overlay.
    std::optional<double> frameWidth;
  };
  const HandRecord hand = testing::winningHand();
  const RoundSummary round{.declarerSeat = 1,
                           .contract = 120,
                           .madeContract = true,
                           .deltas = {0, 120, 0},
                           .scoresAfter = {0, 1000, 0}};
  // Each asks its prompt of the table game and gives it back.
  auto ask = [this](auto prompt) -> std::shared_ptr<Prompt> {
    showPrompt(prompt);
    return prompt;
  };
  const Case cases[] = {
      // 560 wide on a short screen, in a margin of 8.
      {"play or give up", 500, 400,
       [&] {
         return ask(
             std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{-120, 60, 60}));
       },
       500 - 2 * 8 - 48},
      // 340 wide, in a margin of 16.
      {"round over", 400, 700, [&] { return ask(std::make_shared<RoundOverPrompt>(round)); },
       400 - 2 * 16 - 48},
      {"game over", 500, 700,
       [&] {
         return ask(std::make_shared<GameOverPrompt>(
             MatchSummary{.winner = 1, .finalScores = {0, 1000, 0}, .history = {hand, hand}}));
       },
       std::nullopt},
  };
  show(500, 400);
  for (const Case& c : cases) {
    ASSERT_TRUE(resizeTo(c.width, c.height)) << c.name;
    const std::shared_ptr<Prompt> prompt = c.prompt();
    ASSERT_TRUE(testing::pumpUntil([&] {
      return overlay_->shownPrompt() == prompt && overlay_->panelRect().has_value();
    })) << c.name;
    if (auto* over = dynamic_cast<GameOverPanel*>(overlay_->panel())) {
      ASSERT_TRUE(testing::pumpUntil([&] { return over->entrance() >= 1.0; }));
    }
    testing::pumpFor(milliseconds(300));
    testing::settle(*overlay_);
    const Rect rect = *overlay_->panelRect();
    EXPECT_GE(rect.x, 0) << c.name;
    EXPECT_LE(rect.x + rect.width, c.width) << c.name;
    if (c.frameWidth) {
      EXPECT_NEAR(rect.width, *c.frameWidth * overlay_->panelScale(), 1) << c.name;
    }
    // Nothing of the panel reaches past its own width.
    Gtk::Widget& panel = *overlay_->panel();
    // Overlay scrollbars stand by the edge of their own window, off the panel while hidden.
    const auto parts = testing::findAllVisible(
        panel, [](Gtk::Widget& w) { return dynamic_cast<Gtk::Scrollbar*>(&w) == nullptr; });
    for (Gtk::Widget* w : parts) {
      int x = 0;
      int y = 0;
      if (!w->translate_coordinates(panel, 0, 0, x, y)) continue;
      EXPECT_GE(x, 0) << c.name << ": " << w->get_name();
      EXPECT_LE(x + w->get_allocated_width(), panel.get_allocated_width())
          << c.name << ": " << w->get_name();
    }
    testing::Snapshot::ofScreen(window()).writePngIfAsked(
        std::string("prompt-overlay-narrow-") + (c.frameWidth ? "" : "game-over-") +
        std::to_string(c.width) + "x" + std::to_string(c.height));
    // The prompt steps aside unanswered for the next one.
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); })) << c.name;
  }
}

// Resizes across the short-screen line keep the game-over panel that is up, with its entrance
// played out, instead of building it anew.
// Tab on the game-over panel goes between its two answers and nowhere else, in the wide and
// the narrow layout; the page keys scroll the standings, wherever the focus is.
TEST_F(PromptOverlayTableGuiTest, TheGameOverPanelsTabStopsAreItsTwoAnswers) {
  ASSERT_TRUE(testing::hasXTest());
  show(1280, 720);
  const MatchSummary summary{.winner = 1,
                             .finalScores = {0, 1000, 0},
                             .history = std::vector<HandRecord>(30, testing::winningHand())};
  for (const auto& [width, height, wide] : {std::tuple{1280, 720, true}, {480, 700, false}}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    window().resize(width, height);
    ASSERT_TRUE(
        testing::pumpUntil([&] { return overlay_->get_parent()->get_allocated_width() == width; }));
    showPrompt(std::make_shared<GameOverPrompt>(summary));
    GameOverPanel* panel = nullptr;
    ASSERT_TRUE(testing::pumpUntil([&] {
      panel = dynamic_cast<GameOverPanel*>(overlay_->panel());
      return panel && panel->entrance() >= 1.0 && panel->wide() == wide;
    }));
    auto focusName = [&]() -> std::string {
      Gtk::Widget* focus = window().get_focus();
      return focus ? focus->get_name().raw() : "no focus";
    };
    ASSERT_TRUE(testing::pumpUntil([&] { return focusName() == "gameover/play-again"; }))
        << focusName();
    std::vector<std::string> stops;
    for (int i = 0; i < 4; ++i) {
      testing::realKey(window(), GDK_KEY_Tab);
      testing::pumpFor(milliseconds(120));
      stops.push_back(focusName());
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"gameover/main-menu", "gameover/play-again",
                                               "gameover/main-menu", "gameover/play-again"}));
    auto& scroll = static_cast<ScrollPanelWithHint&>(
        *testing::findAllVisible(*panel, [](Gtk::Widget& w) {
           return dynamic_cast<ScrollPanelWithHint*>(&w) != nullptr;
         }).front());
    auto adjustment = scroll.scroller().get_vadjustment();
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the standings scroll";
    testing::realKey(window(), GDK_KEY_End);
    EXPECT_TRUE(testing::pumpUntil([&] {
      return adjustment->get_value() == adjustment->get_upper() - adjustment->get_page_size();
    }));
    testing::realKey(window(), GDK_KEY_Home);
    EXPECT_TRUE(testing::pumpUntil([&] { return adjustment->get_value() == 0; }));
    EXPECT_EQ(focusName(), "gameover/play-again");
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// Where `widget` of the overlay's panel is drawn, in the window's coordinates.
Gdk::Rectangle drawnBounds(PromptOverlay& overlay, Gtk::Widget& widget) {
  const Rect panel = overlay.panelRect().value_or(Rect{});
  const double s = overlay.panelScale();
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*overlay.panel(), 0, 0, x, y);
  int ox = 0;
  int oy = 0;
  overlay.translate_coordinates(*overlay.get_toplevel(), 0, 0, ox, oy);
  return Gdk::Rectangle(static_cast<int>(std::lround(ox + panel.x + x * s)),
                        static_cast<int>(std::lround(oy + panel.y + y * s)),
                        static_cast<int>(std::lround(widget.get_allocated_width() * s)),
                        static_cast<int>(std::lround(widget.get_allocated_height() * s)));
}

// The felt shows through: green over red, which the dark backdrop and its wine glow never are.
bool feltShows(const testing::Rgb& c) { return c.g > c.r + 8; }

// The game-over backdrop covers the table up to every edge of the window, and the standings card
// on it is round at all four corners, at the sizes a player's window takes.
TEST_F(PromptOverlayTableGuiTest, TheGameOverBackdropCoversTheTableToEveryEdge) {
  const MatchSummary summary{.winner = 1,
                             .finalScores = {0, 1000, 0},
                             .history = {testing::winningHand(), testing::winningHand()}};
  show(1280, 720);
  for (const auto& [width, height] : {std::pair{1280, 720}, {800, 600}, {1920, 1080}, {500, 800}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    ASSERT_TRUE(resizeTo(width, height));
    showPrompt(std::make_shared<GameOverPrompt>(summary));
    GameOverPanel* panel = nullptr;
    ASSERT_TRUE(testing::pumpUntil([&] {
      panel = dynamic_cast<GameOverPanel*>(overlay_->panel());
      return panel && panel->entrance() >= 1.0 && overlay_->panelRect().has_value();
    }));
    testing::pumpFor(milliseconds(300));
    testing::settle(window());
    const auto shot = testing::Snapshot::ofScreen(window());
    shot.writePngIfAsked("prompt-overlay-game-over-" + size);
    ASSERT_EQ(shot.width(), width);
    // The last rows and columns of the window, every few pixels along them.
    int felt = 0;
    for (int inset = 1; inset <= 6; ++inset) {
      for (int y = 0; y < height; y += 7) felt += feltShows(shot.at(width - inset, y));
      for (int x = 0; x < width; x += 7) felt += feltShows(shot.at(x, height - inset));
      felt += feltShows(shot.at(inset - 1, height / 2)) + feltShows(shot.at(width / 2, inset - 1));
    }
    EXPECT_EQ(felt, 0) << "points of felt along the edges";
    // Each corner pixel of the card is the backdrop beside the card, not the card's fill.
    Gtk::Widget* card = testing::findByName(*panel, "standings");
    ASSERT_NE(card, nullptr);
    const Gdk::Rectangle r = drawnBounds(*overlay_, *card);
    const int left = r.get_x(), right = r.get_x() + r.get_width() - 1;
    const int top = r.get_y(), bottom = r.get_y() + r.get_height() - 1;
    const struct {
      const char* corner;
      int x, y, outside;
    } corners[] = {{"top left", left + 1, top + 1, left - 3},
                   {"top right", right - 1, top + 1, right + 3},
                   {"bottom left", left + 1, bottom - 1, left - 3},
                   {"bottom right", right - 1, bottom - 1, right + 3}};
    const testing::Rgb fill = shot.at(left + r.get_width() / 2, top + 6);
    for (const auto& c : corners) {
      const testing::Rgb at = shot.at(c.x, c.y);
      EXPECT_TRUE(testing::colorNear(at, shot.at(c.outside, c.y), 12))
          << c.corner << ": " << at << " on a card of " << fill;
    }
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

// What the keys change on the game-over panel is repainted where it is drawn: after each Tab
// the answer's ring is whole and none is left on the other, and once End has scrolled the
// standings to their end nothing of the "more below" hint stays. Probes what the change
// repainted only, since a full repaint would draw it right anyway.
TEST_F(PromptOverlayTableGuiTest, TheGameOverPanelRepaintsWhatItsKeysChange) {
  ASSERT_TRUE(testing::hasXTest());
  show(1280, 720);
  const MatchSummary summary{.winner = 1,
                             .finalScores = {0, 1000, 0},
                             .history = std::vector<HandRecord>(30, testing::winningHand())};
  for (const auto& [width, height] : {std::pair{1280, 720}, {500, 800}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    ASSERT_TRUE(resizeTo(width, height));
    showPrompt(std::make_shared<GameOverPrompt>(summary));
    GameOverPanel* panel = nullptr;
    ASSERT_TRUE(testing::pumpUntil([&] {
      panel = dynamic_cast<GameOverPanel*>(overlay_->panel());
      return panel && panel->entrance() >= 1.0 && window().get_focus() != nullptr &&
             window().get_focus()->get_name() == "gameover/play-again";
    }));
    testing::pumpFor(milliseconds(300));
    Gtk::Widget* before = window().get_focus();
    for (int i = 0; i < 3; ++i) {
      testing::realKey(window(), GDK_KEY_Tab);
      ASSERT_TRUE(testing::pumpUntil([&] {
        Gtk::Widget* focus = window().get_focus();
        return focus && focus != before && focus->has_visible_focus();
      })) << "Tab "
          << i;
      Gtk::Widget& focus = *window().get_focus();
      // The frames that follow the change, and no more.
      testing::pumpFor(milliseconds(150));
      const auto shot = testing::Snapshot::ofScreen(window());
      shot.writePngIfAsked("prompt-overlay-game-over-tab-" + size + "-" + std::to_string(i));
      for (const auto& [side, at] : testing::ringProbes(drawnBounds(*overlay_, focus))) {
        EXPECT_TRUE(testing::ringColoured(shot.at(int(at.x), int(at.y))))
            << "Tab " << i << ": " << focus.get_name() << " " << side << " "
            << shot.at(int(at.x), int(at.y));
      }
      for (const auto& [side, at] : testing::ringProbes(drawnBounds(*overlay_, *before))) {
        EXPECT_FALSE(testing::ringColoured(shot.at(int(at.x), int(at.y))))
            << "Tab " << i << ": left behind on " << before->get_name() << " " << side;
      }
      before = &focus;
    }
    Gtk::Widget* hint = testing::findByName(*panel, "more-below");
    ASSERT_NE(hint, nullptr);
    const auto* scroll = dynamic_cast<ScrollPanelWithHint*>(hint->get_parent());
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(testing::pumpUntil([&] { return scroll->showsHint(); })) << "the hint shows";
    testing::pumpFor(milliseconds(400));
    const Gdk::Rectangle area = drawnBounds(*overlay_, *hint);
    // Pixels of the hint's place, with room round it, unlike the card and backdrop on either
    // side of it in their row (both only change downwards there).
    auto marks = [&](const testing::Snapshot& shot) {
      const int left = area.get_x() - 12, right = area.get_x() + area.get_width() + 12;
      int count = 0;
      const int bottom = std::min(shot.height(), area.get_y() + area.get_height() + 8);
      for (int y = area.get_y() - 8; y < bottom; ++y) {
        for (int x = left + 4; x < right - 4; ++x) {
          count += !testing::colorNear(shot.at(x, y), shot.at(left, y), 10) &&
                   !testing::colorNear(shot.at(x, y), shot.at(right, y), 10);
        }
      }
      return count;
    };
    EXPECT_GT(marks(testing::Snapshot::ofScreen(window())), 100) << "no hint before the end";
    testing::realKey(window(), GDK_KEY_End);
    ASSERT_TRUE(testing::pumpUntil([&] { return !scroll->showsHint(); }));
    // Its fade out, and the frames after it.
    testing::pumpFor(milliseconds(500));
    const auto scrolled = testing::Snapshot::ofScreen(window());
    scrolled.writePngIfAsked("prompt-overlay-game-over-end-" + size);
    EXPECT_EQ(marks(scrolled), 0) << "pixels of the hint left after the end";
    game_->overlays().remove(TablePrompts::kOverlay);
    ASSERT_TRUE(testing::pumpUntil([&] { return !overlay_->get_visible(); }));
  }
}

TEST_F(PromptOverlayTableGuiTest, TheGameOverPanelKeepsItsEntranceAcrossTheShortScreenLine) {
  show(800, 700);
  showPrompt(std::make_shared<GameOverPrompt>(
      MatchSummary{.winner = 0, .finalScores = {1000, 200, 100}, .history = {}}));
  GameOverPanel* panel = nullptr;
  ASSERT_TRUE(testing::pumpUntil([&] {
    panel = dynamic_cast<GameOverPanel*>(overlay_->panel());
    return panel && panel->entrance() >= 1.0;
  }));
  for (int height : {400, 700, 449, 450}) {
    window().resize(800, height);
    ASSERT_TRUE(testing::pumpUntil([&] {
      return overlay_->get_parent()->get_allocated_height() == height;
    })) << height;
    testing::pumpFor(milliseconds(100));
    EXPECT_EQ(overlay_->panel(), panel) << height;
    if (overlay_->panel() != panel) break;
    EXPECT_EQ(panel->entrance(), 1.0) << height;
    EXPECT_EQ(overlay_->panelRect()->height, height);
  }
}

}  // namespace
}  // namespace vellisar
