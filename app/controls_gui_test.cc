// The shared controls in a real window under Xvfb: dialogs, buttons, panels and rows.
#include <gtest/gtest.h>

#include "app/app_dialogs.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/panels.h"
#include "app/screen_test_scope.h"
#include "app/setting_rows.h"
#include "app/settings_scaffold.h"
#include "app/ui_scheduler.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_table.h"
#include "testing/app_gui_test.h"
#include "testing/gui_harness.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/keyboard_focus.h"
#include "toolkit/navigator.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

// What AppRoot gives the controls in the application: the theme, the locale and the timers
// (here a virtual clock).
// A page painted in two colours, so the backdrop over it can be probed.
class StripedPage : public Gtk::DrawingArea {
 protected:
  // The red fills the page and the grey then covers its left half. At 800 wide the seam is at x =
  // 400, so x = 20 probes grey, 780 red and 400 the mix.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(1, 0, 0);
    cr->paint();
    cr->set_source_rgb(0.8, 0.8, 0.8);
    cr->rectangle(0, 0, get_allocated_width() / 2.0, get_allocated_height());
    cr->fill();
    return true;
  }
};

// The outcome of a dialog's future, shared between a test and the coroutine that waits for it.
// `done` is kept apart from `value` because a false value alone could mean "answered no" or "not
// answered yet".
template <typename T>
struct Answer {
  bool done = false;
  T value{};
};

// Starts a coroutine that waits for `future` and returns at once with the place its answer will
// go. The lambda takes parameters and captures nothing: parameters are kept in the coroutine's
// frame, while captures would live in the lambda object, which is gone after this statement.
std::shared_ptr<Answer<bool>> watch(Future<bool> future) {
  auto out = std::make_shared<Answer<bool>>();
  spawn([](Future<bool> f, std::shared_ptr<Answer<bool>> o) -> Task<void> {
    o->value = co_await f;
    // Set after the value, so whoever sees `done` can read `value`.
    o->done = true;
  }(std::move(future), out));
  return out;
}

// The same for a future without a result: `value` stays false, and `done` is what a test can read.
std::shared_ptr<Answer<bool>> watch(Future<void> future) {
  auto out = std::make_shared<Answer<bool>>();
  spawn([](Future<void> f, std::shared_ptr<Answer<bool>> o) -> Task<void> {
    co_await f;
    o->done = true;
  }(std::move(future), out));
  return out;
}

// Each test gets a fresh ScreenTestScope and mounts either whole pages with a dialog layer
// (mountPages) or a single widget on the screen background (mountInScope). Two kinds of time are
// in use: advance() moves the scope's virtual clock, which drives the guards and the sink
// animation, while pumpUntil and pumpFor run the real main loop.
class ControlsTest : public AppGuiTest {
 protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    scope_ = std::make_unique<ScreenTestScope>();
  }
  void TearDown() override {
    // Takes the widget tree off the window before the objects it is built from are destroyed.
    window().remove();
    // The layer was built over the navigator, so it goes before it.
    layer_.reset();
    navigator_.reset();
    // Closed dialogs and removed pages go on an idle turn; their buttons' timers are on the
    // scope's clock, so they go first.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // A test may have reset the scope itself, and then this does nothing.
    scope_.reset();
    AppGuiTest::TearDown();
  }

  // A navigator with a striped first page and an "/options" page, under a dialog layer.
  void mountPages(int width = 800, int height = 600) {
    Navigator::RouteTable routes;
    routes["/"] = [] { return std::make_shared<StripedPage>(); };
    // The page listens to the fixture's `options_`, hence the captured `this`. The inner builder
    // makes new widgets on each call, because the scaffold runs it again after a notification.
    routes["/options"] = [this]() -> std::shared_ptr<Gtk::Widget> {
      return std::make_shared<SettingsScaffold>("Options", options_, [] {
        return std::vector<Gtk::Widget*>{
            Gtk::make_managed<SettingsSection>(*Gtk::make_managed<Gtk::Label>("body"), "Sec")};
      });
    };
    // Without a transition a push or a pop has no animation that a test would have to wait for.
    navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
  }

  // Puts `widget` at its natural height over the screen background, 20 from the top and from both
  // sides: a 360 wide window leaves it 320. The background fills the rest of the window, so its
  // gradient can be probed below the widget.
  void mountInScope(Gtk::Widget& widget, int width, int height) {
    auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    holder->set_margin_start(20);
    holder->set_margin_end(20);
    holder->set_margin_top(20);
    holder->pack_start(widget, Gtk::PACK_SHRINK);
    auto* background = Gtk::make_managed<ScreenBackground>(*holder);
    scope_->pack_start(*background, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
  }

  // Lets the guards open and the 60 ms sink run on the virtual clock, then paints.
  void advance(int ms) {
    scope_->clock.advance(Millis(ms));
    settle(*scope_);
  }

 public:
  // Waits until the widget called `name` exists, is mapped and has a real size, then settles the
  // window, so that taps and bounds are right. It is public because the table of closing actions
  // calls it on a ControlsTest&, and a test body, which is in a derived class, may not reach a
  // protected member through a reference to the base.
  Gtk::Widget& inDialog(const std::string& name) {
    pumpUntil([&] { return findByName(window(), name) != nullptr; });
    Gtk::Widget& w = byName(name);
    // GTK reports a width of 1 for a widget that has not been laid out yet.
    pumpUntil([&] { return w.get_mapped() && w.get_allocated_width() > 1; });
    settle(window());
    return w;
  }

  // Notifies the "/options" page. As the first member it is destroyed last, after what may still
  // listen to it.
  Notifier options_;
  std::unique_ptr<ScreenTestScope> scope_;
  // This and `layer_` stay null in a test that mounts with mountInScope.
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> layer_;
};

// Opens a fresh dialog for each way of closing it. Cancel, Escape and a press beside the frame all
// answer false; a press on the frame itself is no answer and leaves the dialog open.
TEST_F(ControlsTest, ConfirmDialogAnswersByHowItIsClosed) {
  mountPages();
  struct Case {
    const char* name;
    std::function<void(ControlsTest&)> close;
    bool closed;
    bool answer;
  };
  const Case cases[] = {
      {"confirm", [](ControlsTest& t) { tap(t.inDialog("dialog-confirm")); }, true, true},
      {"cancel", [](ControlsTest& t) { tap(t.inDialog("dialog-cancel")); }, true, false},
      {"press beside the frame",
       [](ControlsTest& t) {
         // Near the backdrop's corner. The frame is at most 420 wide, so in an 800 wide page it
         // starts 190 from the side and this point is clear of it.
         tap(t.inDialog("dialog-backdrop"), {6, 6});
       },
       true, false},
      {"press on the frame's padding",
       [](ControlsTest& t) {
         // The same offset inside the frame's surface falls on its padding, where there is no
         // control.
         tap(t.inDialog("dialog-surface"), {6, 6});
       },
       false, false},
      {"Escape", [](ControlsTest& t) { pressKey(t.inDialog("dialog-surface"), GDK_KEY_Escape); },
       true, false},
  };
  for (const Case& c : cases) {
    auto answer = watch(showConfirmDialog(*navigator_, "Reset", "Everything goes.", "Reset?"));
    inDialog("dialog-confirm");
    advance(500);  // the buttons' first cool-down
    c.close(*this);
    if (c.closed) {
      pumpUntil([&] { return answer->done; });
    } else {
      // There is no event to wait for when nothing should happen, so an unwanted close gets 50 ms
      // in which to show itself.
      pumpFor(milliseconds(50));
    }
    EXPECT_EQ(answer->done, c.closed) << c.name;
    if (c.closed) {
      EXPECT_EQ(answer->value, c.answer) << c.name;
    }
    // The dialog that stayed open is closed from the layer, which completes its future with false
    // and leaves the layer empty for the next case.
    if (!c.closed) {
      EXPECT_EQ(layer_->openCount(), 1u) << c.name;
      layer_->closeTop();
      pumpUntil([&] { return answer->done; });
      EXPECT_TRUE(answer->done) << c.name;
      EXPECT_FALSE(answer->value) << c.name << ": closed without a result";
    }
    EXPECT_EQ(layer_->openCount(), 0u) << c.name;
  }
}

// A double click whose first click opens a confirmation: its second click lands beside the
// frame and must not answer the question; a click of its own later does.
TEST_F(ControlsTest, TheSecondClickOfTheOpeningDoubleClickLeavesTheDialogOpen) {
  mountPages();
  std::shared_ptr<Answer<bool>> answer;
  // Stands in for a control that opens a dialog on a click: the question appears on the release of
  // the first click.
  layer_->signal_button_release_event().connect([&](GdkEventButton*) {
    // Later releases pass through here too and must not open a second dialog over the first.
    if (!answer)
      answer = watch(showConfirmDialog(*navigator_, "Reset", "Everything goes.", "Reset?"));
    return true;
  });
  Gtk::Widget& page = *navigator_->topRoute()->page();
  // The backdrop is tapped at the same offset below, so the two taps make a double click.
  tap(page, {6, 6});
  ASSERT_TRUE(answer);
  Gtk::Widget& backdrop = inDialog("dialog-backdrop");
  tap(backdrop, {6, 6});  // well within the double-click time
  pumpFor(milliseconds(50));
  EXPECT_FALSE(answer->done);
  // With the 50 ms above this makes half a second of real time, more than GTK's default
  // double-click time of 400 ms, so the next tap is a click of its own.
  pumpFor(milliseconds(450));
  tap(backdrop, {6, 6});
  EXPECT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_FALSE(answer->value);
}

TEST_F(ControlsTest, ConfirmAndMessageDialogsOverAPage) {
  mountPages();
  auto confirm = watch(showConfirmDialog(*navigator_, "Reset",
                                         "All settings go back to how they were at the start.",
                                         "Reset settings?"));
  // A cast to a reference throws if the widget is of another type, so this also checks that the
  // confirm button is a PrimaryButton.
  auto& button = dynamic_cast<PrimaryButton&>(inDialog("dialog-confirm"));
  EXPECT_TRUE(button.destructive()) << "the confirm button is red";
  EXPECT_EQ(button.label().get_text(), "Reset");
  const auto cancel = dynamic_cast<Gtk::Button&>(byName("dialog-cancel")).get_label();
  EXPECT_EQ(cancel, uiTextsForLocale(englishLocale())[UiTextEntry::dialogCancel]);
  EXPECT_EQ(findByName(window(), "dialog-close"), nullptr) << "no close button";

  auto* backdrop = dynamic_cast<BlurredBackdrop*>(&byName("dialog-backdrop"));
  ASSERT_NE(backdrop, nullptr);
  // The blurred picture may come later than the dialog itself, and a screenshot taken before it
  // would show other colours.
  EXPECT_TRUE(pumpUntil([&] { return static_cast<bool>(backdrop->picture()); }));
  settle(window());
  const Snapshot shot = Snapshot::ofScreen(window());
  shot.writePngIfAsked("dialog-confirm-over-page");
  // Beside the frame: the page blurred, desaturated and dimmed. Red (255, 0, 0) comes out
  // about (84, 17, 17), the light grey 204 as 0.58 of it.
  EXPECT_NEAR_COLOR(shot.at(780, 300), (Rgb{84, 17, 17}), 3);
  EXPECT_NEAR_COLOR(shot.at(20, 300), (Rgb{118, 118, 118}), 3);
  // Across the seam the blur mixes both sides.
  const Rgb seam = shot.at(400, 20);
  // Unmixed, the green channel is 17 on the red side and 118 on the grey side. A value well
  // between the two shows that the blur reached across the seam.
  EXPECT_GT(seam.g, 25);
  EXPECT_LT(seam.g, 110);
  // Opens the button's guard, which ignores taps in its first 500 ms on screen.
  advance(500);
  tap(button);
  pumpUntil([&] { return confirm->done; });
  EXPECT_TRUE(confirm->value);

  // The confirmation is closed by now, so the button search below sees the message dialog alone.
  auto message = watch(showMessageDialog(*navigator_, "The game was saved.", "Saved"));
  Gtk::Widget& ok = inDialog("dialog-ok");
  auto isPrimary = [](Gtk::Widget& w) { return dynamic_cast<PrimaryButton*>(&w) != nullptr; };
  EXPECT_EQ(findAll(window(), isPrimary).size(), 1u) << "one button";
  EXPECT_EQ(dynamic_cast<PrimaryButton&>(ok).label().get_text(),
            uiTextsForLocale(englishLocale())[UiTextEntry::dialogOk]);
  EXPECT_FALSE(dynamic_cast<PrimaryButton&>(ok).destructive());
  Snapshot::of(window()).writePngIfAsked("dialog-message-over-page");
  advance(500);
  tap(ok);
  pumpUntil([&] { return message->done; });
  EXPECT_TRUE(message->done);
}

// The confirm button is destructive: the keyboard starts on Cancel, so a Return answers no.
TEST_F(ControlsTest, AQuestionStartsOnItsCancelButton) {
  mountPages();
  auto answer = watch(showConfirmDialog(*navigator_, "Leave", "Leave the game?", "Leave"));
  Gtk::Widget& cancel = inDialog("dialog-cancel");
  // Focus can arrive after the widget is mapped, so it is waited for separately.
  ASSERT_TRUE(pumpUntil([&] { return holdsFocus(cancel); }));
  // The confirm button's guard is open now as well, so a Return that reached that button would
  // answer yes.
  advance(500);
  // Sent to the window and not to the button, so that the focus decides who gets it.
  pressKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
  EXPECT_FALSE(answer->value);
}

// The guard judges a tap by its press. The press comes at 450 ms, inside the first 500, and the
// release at 550, when the guard is open; the tap still does not count.
TEST_F(ControlsTest, ASlowDoubleClickDoesNotConfirmTheDialogItsFirstClickOpened) {
  mountPages();
  auto answer = watch(showConfirmDialog(*navigator_, "Leave", "Leave the game?", "Leave"));
  Gtk::Widget& confirm = inDialog("dialog-confirm");
  advance(450);
  press(confirm);
  advance(100);  // the guard opens while the button is held
  release(confirm);
  pumpFor(milliseconds(50));
  EXPECT_FALSE(answer->done);
  // The ignored press started no cool-down, so this tap counts without another advance.
  tap(confirm);
  pumpUntil([&] { return answer->done; });
  EXPECT_TRUE(answer->done);
  EXPECT_TRUE(answer->value);
}

// Builds the frame with each optional part left out in turn and checks both that the part is
// missing and that the others keep their distances.
TEST_F(ControlsTest, FrameVariants) {
  mountPages(480, 700);
  struct Case {
    const char* name;
    bool title;
    bool close;
    bool actions;
  };
  const Case cases[] = {
      {"everything", true, true, true},
      {"no title", false, true, true},
      {"no close button", true, false, true},
      {"no actions", true, true, false},
  };
  for (const Case& c : cases) {
    // Points into the dialog of this round and must not be used after closeTop() below, which lets
    // the frame go.
    AppDialogFrame* frame = nullptr;
    // The lambda is called on the spot: it builds the frame, keeps a pointer to it for the checks
    // and hands it to the backdrop. An absent title is passed as nullopt and an absent close
    // button as an empty function.
    auto result = layer_->show(std::make_shared<BlurredBackdrop>(*[&] {
      std::vector<Gtk::Widget*> actions;
      if (c.actions) actions.push_back(Gtk::make_managed<PrimaryButton>("OK", nullptr));
      frame = Gtk::make_managed<AppDialogFrame>(
          c.title ? std::optional<std::string>("Title") : std::nullopt,
          *Gtk::make_managed<DialogBodyText>("Body"), actions,
          c.close ? std::function<void()>([] {}) : nullptr);
      return frame;
    }()));
    inDialog("dialog-surface");
    EXPECT_EQ(frame->title() != nullptr, c.title) << c.name;
    EXPECT_EQ(frame->closeButton() != nullptr, c.close) << c.name;
    EXPECT_EQ(frame->actions() != nullptr, c.actions) << c.name;
    const auto surface = boundsInWindow(frame->surface());
    // At most 420 wide, and 28 from the sides of a narrow screen: 480 - 56 = 424.
    EXPECT_EQ(surface.get_width(), 420) << c.name;
    // Centred: (480 - 420) / 2.
    EXPECT_EQ(surface.get_x(), 30) << c.name;
    if (c.title) {
      EXPECT_EQ(frame->title()->get_margin_start(), c.close ? 26 : 0) << c.name;
      EXPECT_EQ(frame->title()->get_margin_bottom(), 16) << c.name;
    }
    if (c.close) {
      const auto button = boundsInWindow(*frame->closeButton());
      // The close button sticks out of the surface's top right corner by 8 each way: the surface
      // ends at 30 + 420 = 450 and the button at 458.
      EXPECT_EQ(button.get_x() + button.get_width(), surface.get_x() + surface.get_width() + 8)
          << c.name;
      EXPECT_EQ(button.get_y(), surface.get_y() - 8) << c.name;
    }
    if (c.actions) {
      const auto content = boundsInWindow(byName("dialog-content"));
      const auto actions = boundsInWindow(*frame->actions());
      EXPECT_EQ(actions.get_y() - (content.get_y() + content.get_height()), 18) << c.name;
    }
    layer_->closeTop();
    // Waits for the widgets to go as well as for the count. Otherwise inDialog() in the next round
    // could find the old surface by its name.
    pumpUntil([&] {
      return layer_->openCount() == 0 && findByName(window(), "dialog-surface") == nullptr;
    });
  }
}

// The text is far taller than the window, so the frame stops growing at the window's height less
// 40 above and 40 below, here 320.
TEST_F(ControlsTest, TallContentScrollsWithinFortyOfTheTopAndBottom) {
  mountPages(800, 400);
  std::string text;
  for (int i = 0; i < 80; ++i) text += "A long line of the rules that goes on. ";
  auto answer = watch(showMessageDialog(*navigator_, text, "Rules"));
  const auto surface = boundsInWindow(inDialog("dialog-surface"));
  EXPECT_EQ(surface.get_y(), 40);
  EXPECT_EQ(surface.get_height(), 400 - 80);
  layer_->closeTop();
  pumpUntil([&] { return answer->done; });
  EXPECT_TRUE(answer->done);
}

// Compares the buttons at rest and held down, by pixels and by sink(), then checks that quick taps
// and keys do not leave a face stuck down.
TEST_F(ControlsTest, ButtonsSinkWhenPressed) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  auto* menu = Gtk::make_managed<MenuListButton>("New game", []() -> Task<void> { co_return; });
  auto* primary = Gtk::make_managed<PrimaryButton>("Start", nullptr);
  auto* danger = Gtk::make_managed<PrimaryButton>("Delete", nullptr, true);
  int roundTaps = 0;
  auto* round = Gtk::make_managed<RoundIconButton>("help-about-symbolic", kAppTheme.darkFill,
                                                   "Help", [&] { ++roundTaps; });
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{menu, primary, danger, round})
    column->pack_start(*w, Gtk::PACK_SHRINK);
  mountInScope(*column, 360, 360);
  // Opens the guards of the menu and primary buttons; until then a press would not show.
  advance(500);
  EXPECT_EQ(primary->get_allocated_height(), 62);
  EXPECT_EQ(round->get_allocated_width(), 52);
  EXPECT_EQ(round->get_allocated_height(), 56);

  // How far below the button's top edge its face begins: the first row with the gradient's top
  // colour, or -1 if that colour is absent. The strip searched starts 20 in from the side, to stay
  // clear of the corners.
  auto faceTop = [](const Snapshot& shot, Gtk::Widget& button, const Rgb& top) {
    const auto b = boundsInWindow(button);
    auto face = shot.boundsWhere([&](const Rgb& c) { return colorNear(c, top, 4); },
                                 Gdk::Rectangle(b.get_x() + 20, b.get_y(), 10, b.get_height()));
    return face ? face->get_y() - b.get_y() : -1;
  };
  // The top colours of the two gradients; the red is (239, 122, 122).
  const Rgb gold{0xE0, 0xB1, 0x5C}, red{0xEF, 0x7A, 0x7A};
  const Snapshot rest = Snapshot::of(window());
  rest.writePngIfAsked("buttons-at-rest");
  EXPECT_EQ(faceTop(rest, *primary, gold), 0);
  EXPECT_EQ(faceTop(rest, *danger, red), 0);
  // The base shows below the face at rest: goldShade in the bottom 6.
  const auto pb = boundsInWindow(*primary);
  // Row 59 of 62 lies in the bottom 6, where the base is uncovered.
  EXPECT_NEAR_COLOR(rest.at(pb.get_x() + 40, pb.get_y() + 59), (Rgb{0x6B, 0x47, 0x15}), 3);
  EXPECT_NEAR_COLOR(
      rest.at(boundsInWindow(*danger).get_x() + 40, boundsInWindow(*danger).get_y() + 59),
      (Rgb{91, 46, 46}), 3);

  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{menu, primary, danger, round}) {
    press(*w);
    // Longer than the 60 ms sink, so the face has reached its full depth.
    advance(100);
    const Snapshot pressed = Snapshot::of(window());
    if (w == primary) {
      pressed.writePngIfAsked("buttons-primary-pressed");
      EXPECT_EQ(faceTop(pressed, *primary, gold), 6) << "the face sinks by 6";
      // The same pixel as at rest. With the face 6 lower it is about 53 down a face of 56, near
      // the gradient's bottom colour but not quite on it, so the tolerance is wider.
      EXPECT_NEAR_COLOR(pressed.at(pb.get_x() + 40, pb.get_y() + 59), (Rgb{0xA9, 0x76, 0x2B}), 8)
          << "and covers the base";
    }
    if (w == menu) pressed.writePngIfAsked("buttons-menu-pressed");
    if (w == danger) pressed.writePngIfAsked("buttons-destructive-pressed");
    if (w == round) {
      pressed.writePngIfAsked("buttons-round-pressed");
      // The round button is 56 high and sinks by 4, which leaves a face of 52 x 52.
      EXPECT_DOUBLE_EQ(round->sink(), 4);
    }
    release(*w);
    // Lets the face come up again before the next button is pressed.
    advance(100);
  }
  EXPECT_EQ(roundTaps, 1);
  // A round button has no guard: every tap counts.
  tap(*round);
  tap(*round);
  EXPECT_EQ(roundTaps, 3);

  // A press and its release in one instant (Return or Space, a quick click) leave the face up.
  advance(100);
  EXPECT_DOUBLE_EQ(round->sink(), 0) << "after quick taps";
  for (SinkingButton* b : std::initializer_list<SinkingButton*>{menu, primary, danger, round}) {
    // Past the 500 ms cool-down of the taps before, so the Return is accepted and really starts a
    // press.
    advance(600);
    b->grab_focus();
    pressKey(*b, GDK_KEY_Return);
    advance(600);
    EXPECT_DOUBLE_EQ(b->sink(), 0) << b->get_accessible()->get_name();
  }
  // One tap in the loop, two quick ones and one Return.
  EXPECT_EQ(roundTaps, 4);
}

// Sends taps, keys and real pointer input through one guard. `presses` grows just for those that
// come when the guard is open, and each accepted one closes it for another 500 ms.
TEST_F(ControlsTest, GuardKeysAccessibilityAndRealClicks) {
  int presses = 0;
  auto* button = Gtk::make_managed<PrimaryButton>("Play", [&] { ++presses; });
  mountInScope(*button, 300, 120);
  EXPECT_EQ(button->get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
  EXPECT_EQ(button->get_accessible()->get_name(), "Play");

  tap(*button);
  EXPECT_EQ(presses, 0) << "within its first 500 ms on screen";
  advance(500);
  button->grab_focus();
  pressKey(*button, GDK_KEY_Return);
  EXPECT_EQ(presses, 1);
  // No time has passed on the virtual clock since the Return, so the guard is still closed.
  pressKey(*button, GDK_KEY_space);
  EXPECT_EQ(presses, 1) << "keys go through the same guard";
  advance(500);
  pressKey(*button, GDK_KEY_space);
  EXPECT_EQ(presses, 2);

  // A release outside the button is a cancel.
  advance(500);
  press(*button);
  // Above and to the left of the button, as negative offsets count from its top left corner.
  moveTo(*button, {-30, -10});
  release(*button, {-30, -10});
  EXPECT_EQ(presses, 2);

  // The real clicks are sent through the X server's XTEST extension; without it the test stops
  // here.
  ASSERT_TRUE(hasXTest());
  // No advance comes first: the cancelled press started no cool-down, so this click counts.
  realClick(*button);
  EXPECT_TRUE(pumpUntil([&] { return presses == 3; })) << "a real click through the guard";
  realClick(*button);
  // Real events arrive through the X server some time later, so a wrongly counted click needs a
  // moment to show.
  pumpFor(milliseconds(100));
  EXPECT_EQ(presses, 3) << "the second real click falls in the cool-down";

  // Held past the double-click time, the press is still a click.
  advance(500);
  realPress(*button, centreOf(*button));
  pumpFor(milliseconds(700));
  realRelease();
  EXPECT_TRUE(pumpUntil([&] { return presses == 4; })) << "a slow real click";
}

// `gate` keeps the action waiting for as long as the test wants to look at the busy button;
// completing it lets the action go on and fail.
TEST_F(ControlsTest, BusyMenuButtonIsDimmedAndAFailedActionGoesToTheErrorGuard) {
  Completer<void> gate;
  int runs = 0;
  auto* button = Gtk::make_managed<MenuListButton>("Online", [&]() -> Task<void> {
    ++runs;
    co_await gate.future();
    throw StateError("no server");
  });
  std::vector<std::string> reported;
  // Collects what reaches the error guard. The handler refers to a local vector, so it is taken
  // off again at the end of the test.
  setUncaughtErrorHandler([&](std::exception_ptr e, const std::string& where) {
    reported.push_back(where + ": " + describeException(e));
  });
  mountInScope(*button, 300, 120);
  advance(500);
  tap(*button);
  EXPECT_TRUE(button->busy());
  EXPECT_NEAR(button->get_opacity(), 0.45, 0.005);
  EXPECT_TRUE(button->get_sensitive()) << "busy is not insensitive";
  // The tap guard has opened again, so being busy is the one thing that stops the next press.
  advance(500);
  press(*button);
  advance(100);
  EXPECT_DOUBLE_EQ(button->sink(), 0) << "no pressed look while busy";
  release(*button);
  EXPECT_EQ(runs, 1);

  // The action resumes, throws and is reported within this call: the checks that follow run no
  // main loop in between.
  gate.complete();
  EXPECT_FALSE(button->busy());
  EXPECT_DOUBLE_EQ(button->get_opacity(), 1.0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("no server"), std::string::npos) << reported[0];
  setUncaughtErrorHandler(nullptr);
}

TEST_F(ControlsTest, SectionsDividersAndHeaders) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto rows = [](int n) {
    std::vector<Gtk::Widget*> out;
    for (int i = 0; i < n; ++i)
      out.push_back(
          Gtk::make_managed<NavigationRow>("Row " + std::to_string(i), std::nullopt, [] {}));
    return out;
  };
  auto* one = Gtk::make_managed<SettingsSection>(rows(1), "One");
  auto* three = Gtk::make_managed<SettingsSection>(rows(3), "Правила");
  column->pack_start(*one, Gtk::PACK_SHRINK);
  column->pack_start(*three, Gtk::PACK_SHRINK);
  mountInScope(*column, 400, 520);
  auto isDivider = [](Gtk::Widget& w) { return dynamic_cast<RowDivider*>(&w) != nullptr; };
  // A divider stands between two rows, not around them: one row has none and three rows have two.
  EXPECT_EQ(findAll(*one, isDivider).size(), 0u);
  EXPECT_EQ(findAll(*three, isDivider).size(), 2u);
  // The header raises Cyrillic letters too, not just ASCII ones.
  EXPECT_EQ(three->header().title().get_text(), "ПРАВИЛА");
  // The screen gradient: centred 0.45 of the half height above the middle, (200, 143), with a
  // radius of 1.25 x the shorter side, 500; below the sections the colour is t of the way to
  // the rim at distance t x 500.
  const Snapshot shot = Snapshot::of(window());
  EXPECT_NEAR_COLOR(shot.at(200, 500), (Rgb{56, 22, 29}), 3);  // t = 0.714
  // This point is 198 to the left of the centre and 375 below it, a distance of about 424, and 424
  // / 500 = 0.848. The one before is straight below the centre: 500 - 143 = 357, and 357 / 500 =
  // 0.714.
  EXPECT_NEAR_COLOR(shot.at(2, 518), (Rgb{49, 19, 26}), 3);    // t = 0.848
  EXPECT_EQ(upperCase("mixed Case ёж"), "MIXED CASE ЁЖ");
}

// A row does not keep the user's change: it reports the wanted value through its callback and goes
// on showing the one it was given, until update() gives it another.
TEST_F(ControlsTest, RowsShowTheValueTheyAreGiven) {
  std::vector<bool> switched;
  std::vector<int> chosen;
  int navigations = 0;
  auto* sw = Gtk::make_managed<SwitchRow>("Sound", std::string("Effects and alerts"), false,
                                          [&](bool v) { switched.push_back(v); });
  // The options are their own row numbers here. The label map has no entry for 2, and that option
  // can be chosen all the same.
  auto* choice =
      Gtk::make_managed<ChoiceRow<int>>("Speed", std::nullopt, 1, std::vector<int>{0, 1, 2},
                                        std::map<int, std::string>{{0, "Slow"}, {1, "Normal"}},
                                        [&](const int& v) { chosen.push_back(v); });
  auto* nav = Gtk::make_managed<NavigationRow>("Agreements", std::nullopt, [&] { ++navigations; });
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*sw, Gtk::PACK_SHRINK);
  column->pack_start(*choice, Gtk::PACK_SHRINK);
  column->pack_start(*nav, Gtk::PACK_SHRINK);
  mountInScope(*column, 420, 300);

  tap(sw->control());
  pumpFor(milliseconds(30));
  EXPECT_EQ(switched, std::vector<bool>{true});
  EXPECT_FALSE(sw->control().get_active()) << "the switch shows the given value again";
  // A tap on the row beside the switch works like one on the switch. It reports true again because
  // the row still holds false.
  tap(*sw, {20, 10});
  EXPECT_EQ(switched, (std::vector<bool>{true, true}));
  sw->update("Sound", std::nullopt, true);
  EXPECT_TRUE(sw->control().get_active());
  EXPECT_EQ(switched.size(), 2u) << "a given value is no change";

  // Choosing what is already shown is no change and is not reported.
  choice->control().set_active(1);  // the current value
  EXPECT_TRUE(chosen.empty());
  choice->control().set_active(2);
  EXPECT_EQ(chosen, std::vector<int>{2});
  EXPECT_EQ(choice->control().get_active_row_number(), 1) << "still shows the current value";
  EXPECT_EQ(choice->control().get_active_text(), "Normal");
  // Row -1 is the combo box's "nothing selected". The row must not look up a value for it.
  choice->control().set_active(-1);
  EXPECT_EQ(chosen.size(), 1u) << "an empty choice calls nothing";
  // After the empty choice the control still works: the pick is reported and the given value comes
  // back.
  choice->control().set_active(2);
  EXPECT_EQ(choice->control().get_active_row_number(), 1);
  EXPECT_EQ(chosen.size(), 2u);

  tap(*nav);
  EXPECT_EQ(navigations, 1);
}

// Builds the same section in English and then in Russian, each time in a scope of its own.
TEST_F(ControlsTest, SettingsSectionInBothLanguages) {
  for (const Locale& locale : {englishLocale(), russianLocale()}) {
    const bool ru = locale.languageCode == "ru";
    // The first round uses the scope from SetUp; the end of that round drops it, so the second
    // makes a new one.
    if (!scope_) scope_ = std::make_unique<ScreenTestScope>();
    // Set before the section is mounted, so that the widgets come up in this language.
    scope_->locale_ = locale;
    std::vector<Gtk::Widget*> rows{
        Gtk::make_managed<SwitchRow>(ru ? "Звук" : "Sound",
                                     std::string(ru ? "Ходы и сигналы" : "Moves and alerts"), true,
                                     [](bool) {}),
        Gtk::make_managed<ChoiceRow<std::string>>(
            ru ? "Скорость анимации" : "Animation speed", std::nullopt, "normal",
            std::vector<std::string>{"slow", "normal", "fast"},
            std::map<std::string, std::string>{{"slow", ru ? "Медленно" : "Slow"},
                                               {"normal", ru ? "Обычно" : "Normal"},
                                               {"fast", ru ? "Быстро" : "Fast"}},
            [](const std::string&) {}),
        Gtk::make_managed<NavigationRow>(ru ? "Договорённости" : "Agreements",
                                         std::string(ru ? "Правила партии" : "House rules"), [] {}),
        Gtk::make_managed<NavigationRow>(
            ru ? "Сбросить настройки" : "Reset settings", std::nullopt, [] {},
            "edit-delete-symbolic", true),
    };
    auto* section = Gtk::make_managed<SettingsSection>(rows, ru ? "Игра" : "Gameplay");
    mountInScope(*section, 480, 480);
    const Snapshot shot = Snapshot::of(window());
    shot.writePngIfAsked(std::string("settings-section-") + (ru ? "ru" : "en"));
    // The header is upper case and gold; the switch is on, in gold.
    EXPECT_EQ(section->header().title().get_text(), ru ? "ИГРА" : "GAMEPLAY");
    EXPECT_TRUE(dynamic_cast<SwitchRow*>(rows[0])->control().get_active());
    // The window holds the scope, so it lets go of it before the scope is destroyed.
    window().remove();
    scope_.reset();
  }
}

// In a 330 wide window the label and the combo box do not fit side by side, so the row puts the
// control on a line of its own below the label.
TEST_F(ControlsTest, StackedLabeledRowAndCloseTooltip) {
  auto* label = Gtk::make_managed<Gtk::Label>("Hands between golden deals");
  label->get_style_context()->add_class("row-title");
  auto* control = Gtk::make_managed<Gtk::ComboBoxText>();
  control->append("Every fifth hand");
  control->set_active(0);
  auto* row = Gtk::make_managed<RenderLabeledRow>(*label, *control, LabeledRowAlignment::center,
                                                  LabeledRowOverflowAlignment::end);
  auto* panel = Gtk::make_managed<Panel>(*row, 16);
  // The close button takes its tooltip from the scope's locale, which the last check reads in
  // Russian.
  scope_->locale_ = russianLocale();
  auto* close = Gtk::make_managed<DialogCloseButton>([] {});
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->pack_start(*panel, Gtk::PACK_SHRINK);
  column->pack_start(*close, Gtk::PACK_SHRINK);
  close->set_halign(Gtk::ALIGN_START);
  mountInScope(*column, 330, 240);
  EXPECT_TRUE(row->geometry().stacked);
  const auto l = boundsInWindow(*label), c = boundsInWindow(*control), r = boundsInWindow(*row);
  // Stacked, the control starts 6 below the label's bottom edge.
  EXPECT_EQ(c.get_y(), l.get_y() + l.get_height() + 6);
  EXPECT_EQ(c.get_x() + c.get_width(), r.get_x() + r.get_width()) << "overflow end";
  Snapshot::of(window()).writePngIfAsked("labeled-row-stacked");
  // Right to left, overflow end is the left edge and the label keeps to the right.
  row->set_direction(Gtk::TEXT_DIR_RTL);
  settle(window());
  // The bounds are read again because the earlier ones are from the left-to-right layout. The
  // row's start and end have changed sides, so the control now touches its left edge and the label
  // its right one.
  const auto rl = boundsInWindow(*label), rc = boundsInWindow(*control);
  EXPECT_EQ(rc.get_x(), r.get_x());
  EXPECT_EQ(rl.get_x() + rl.get_width(), r.get_x() + r.get_width());
  EXPECT_EQ(close->get_tooltip_text(), "Закрыть");
}

TEST_F(ControlsTest, ScaffoldRebuildsOnNotificationAndItsBackArrowPops) {
  mountPages();
  auto page = navigator_->pushNamed("/options");
  pumpUntil([&] { return findByName(window(), "scaffold-back") != nullptr; });
  auto& back = byName("scaffold-back");
  pumpUntil([&] { return back.get_mapped(); });
  SettingsScaffold* scaffold = nullptr;
  // Walks up from the back arrow until a parent turns out to be the scaffold; if none is, the
  // pointer stays null and the assertion stops the test.
  for (Gtk::Widget* w = &back; w != nullptr && scaffold == nullptr; w = w->get_parent())
    scaffold = dynamic_cast<SettingsScaffold*>(w);
  ASSERT_NE(scaffold, nullptr);
  // Compared with a count taken here, so the test does not depend on how often the page was built
  // while it opened.
  const int builds = scaffold->buildCount();
  options_.notify();
  options_.notify();
  // The rebuild waits on the virtual clock. Both notifications came before this step, so they
  // share one rebuild.
  scope_->clock.advance(Millis(1));
  EXPECT_EQ(scaffold->buildCount(), builds + 1) << "one rebuild per loop turn";
  settle(window());
  tap(back);
  // The wait can end without the page having gone, so the depth is checked once more below.
  pumpUntil([&] { return navigator_->depth() == 1; });
  EXPECT_EQ(navigator_->depth(), 1u);
}

}  // namespace
}  // namespace vellisar
