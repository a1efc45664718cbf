/*
 * Exercises DialogLayer in a real 600 by 400 GTK window with synthesized clicks and keys. Most
 * tests open a dialog, wait until it is laid out, act on it, and then read the outcome that
 * watch() records from the returned future. Between them they cover what closes a dialog, which
 * page owns it, where the focus goes, how a sheet's height is limited and what a waiting coroutine
 * finds when its page is gone. The fixture owns the navigator and the layer separately, so a test
 * can destroy either one midway.
 */
#include "toolkit/dialog_layer.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "toolkit/test_support.h"
#include "toolkit/widget_bounds.h"

namespace vellisar {
namespace {

using namespace toolkit_testing;

// A page painted one colour, so the picture beneath can be probed.
class ColourPage : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(0x5A / 255.0, 0x25 / 255.0, 0x30 / 255.0);
    cr->paint();
    return true;
  }
};

Navigator::RouteTable pages() {
  Navigator::RouteTable table;
  table["/"] = [] { return std::make_shared<ColourPage>(); };
  table["/options"] = [] { return std::make_shared<Gtk::Label>("options"); };
  return table;
}

std::shared_ptr<Gtk::Widget> dialogBox() {
  auto box = std::make_shared<Gtk::EventBox>();
  box->set_size_request(200, 120);
  box->set_name("dialog");
  return box;
}

// A widget that has not been allocated yet reports a placeholder position and a width of 1, so
// being mapped is not enough: clicks and bounds mean something only once the real allocation is
// there.
void waitForLayout(Gtk::Widget& content) {
  pumpUntil([&] {
    auto bounds = boundsInWindow(content);
    return content.get_mapped() && bounds && bounds->x >= 0 && bounds->width > 1;
  });
}

class DialogLayerTest : public GtkTest {
 public:
  void SetUp() override {
    initGtk();
    navigator_ = std::make_unique<Navigator>(pages(), "/");
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    window_.add(*layer_);
    window_.set_default_size(600, 400);
    window_.show_all();
    // The layer must have its full width first, because the tests rely on positions and heights
    // worked out from 600 by 400.
    pumpUntil([&] { return layer_->get_allocated_width() == 600; });
  }
  // The layer leaves the window before it is destroyed, and goes before the navigator, which it
  // refers to and still uses in its destructor.
  void TearDown() override {
    window_.remove();
    layer_.reset();
    navigator_.reset();
  }
  // The barrier of the top dialog: overlays come after the main child in the order they were
  // added. With no dialog open the last child is the navigator instead, so call this only while
  // one is up.
  Gtk::Widget& barrier() {
    auto children = layer_->get_children();
    return *children.back();
  }

  Gtk::Window window_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> layer_;
};

TEST_F(DialogLayerTest, PressesAndKeysCloseOrNotByWhereTheyLand) {
  struct Case {
    const char* name;
    bool dismissible;
    std::function<void(DialogLayerTest&, Gtk::Widget& content)> act;
    bool closed;
  };
  const Case cases[] = {
      {"a click on the barrier", true,
       [](DialogLayerTest& t, Gtk::Widget&) { sendClick(t.barrier(), 5, 5); }, true},
      {"a click inside the dialog", true,
       [](DialogLayerTest&, Gtk::Widget& content) { sendClick(content, 100, 60); }, false},
      {"a click on a barrier that is not dismissible", false,
       [](DialogLayerTest& t, Gtk::Widget&) { sendClick(t.barrier(), 5, 5); }, false},
      // The rest of the double click whose first click opened the dialog.
      {"the second click of a double click", true,
       [](DialogLayerTest& t, Gtk::Widget&) {
         sendButtonEvent(t.barrier(), 5, 5, GDK_BUTTON_PRESS);
         // This event reaches the same press handler as the plain press before it and sets
         // barrierPressed back to false, so the release that follows does not count as a click.
         sendButtonEvent(t.barrier(), 5, 5, GDK_2BUTTON_PRESS);
         sendButtonEvent(t.barrier(), 5, 5, GDK_BUTTON_RELEASE);
       },
       false},
      {"the release of a press made before the dialog opened", true,
       [](DialogLayerTest& t, Gtk::Widget&) { sendButton(t.barrier(), 5, 5, false); }, false},
      {"a press in the dialog released on the barrier", true,
       [](DialogLayerTest& t, Gtk::Widget& content) {
         // The press bubbles up from the content to the barrier's handler, but its event widget is
         // not the barrier, so barrierPressed stays false and the release closes nothing.
         sendButton(content, 100, 60, true);
         sendButton(t.barrier(), 5, 5, false);
       },
       false},
      {"Escape", true, [](DialogLayerTest& t, Gtk::Widget&) { sendKey(t.window_, GDK_KEY_Escape); },
       true},
      {"another key", true,
       [](DialogLayerTest& t, Gtk::Widget&) { sendKey(t.window_, GDK_KEY_Return); }, false},
  };
  for (const auto& c : cases) {
    auto content = dialogBox();
    DialogOptions options;
    options.barrierDismissible = c.dismissible;
    auto outcome = watch(layer_->show<int>(content, options));
    waitForLayout(*content);
    c.act(*this, *content);
    pump();
    EXPECT_EQ(outcome->done, c.closed) << c.name;
    if (outcome->done) {
      EXPECT_FALSE(outcome->value) << c.name;
    }
    // Clears away a dialog that the case left open, so the next row starts with none; if it is
    // closed already, this does nothing.
    layer_->closeTop();
    pump();
    EXPECT_EQ(layer_->openCount(), 0u) << c.name;
  }
}

// A double click whose first click opens the dialog: the second click lands on the barrier
// within the double-click time and leaves the dialog open; a click after it closes it.
TEST_F(DialogLayerTest, TheClickThatOpenedADialogDoesNotCloseIt) {
  std::shared_ptr<Outcome<int>> outcome;
  std::shared_ptr<Gtk::Widget> content;
  Gtk::Widget& page = *navigator_->topRoute()->page();
  // The page's release bubbles up to the layer, so the dialog opens while that event is being
  // handled and takes t0 + 60 as its opening time. The check on outcome keeps later releases from
  // opening another.
  layer_->signal_button_release_event().connect([&](GdkEventButton*) {
    if (!outcome) outcome = watch(layer_->show<int>(content = dialogBox()));
    return true;
  });
  const guint32 t0 = 100000;
  sendButtonEvent(page, 5, 5, GDK_BUTTON_PRESS, t0);
  sendButtonEvent(page, 5, 5, GDK_BUTTON_RELEASE, t0 + 60);
  ASSERT_TRUE(outcome);
  waitForLayout(*content);
  // Sent as a plain press, so only its time can rule it out: 200 - 60 = 140 ms after the opening,
  // within GTK's default double-click time of 400 ms. The press at t0 + 1200 comes 1140 ms after
  // it and counts.
  sendButtonEvent(barrier(), 5, 5, GDK_BUTTON_PRESS, t0 + 200);
  sendButtonEvent(barrier(), 5, 5, GDK_BUTTON_RELEASE, t0 + 260);
  pump();
  EXPECT_FALSE(outcome->done) << "the second click of the double click";
  sendButtonEvent(barrier(), 5, 5, GDK_BUTTON_PRESS, t0 + 1200);
  sendButtonEvent(barrier(), 5, 5, GDK_BUTTON_RELEASE, t0 + 1260);
  pump();
  EXPECT_TRUE(outcome->done) << "a click of its own";
}

TEST_F(DialogLayerTest, ADialogAnswersWhatItIsClosedWithAndTheCoveredPageTakesNoPress) {
  auto content = dialogBox();
  auto outcome = watch(layer_->show<int>(content));
  waitForLayout(*content);
  auto bounds = boundsInWindow(*content);
  ASSERT_TRUE(bounds);
  // Half of the space the 200 by 120 box leaves: (600 - 200) / 2 = 200 across and (400 - 120) / 2
  // = 140 down.
  EXPECT_EQ(bounds->x, 200);  // centred in 600 x 400
  EXPECT_EQ(bounds->y, 140);
  layer_->close(*content, 4);
  // No pump is needed: closeDialog finishes the slot before it returns, and only the destruction
  // of the dialog's widgets waits for an idle turn.
  EXPECT_EQ(outcome->value, 4);
  layer_->close(*content, 5);  // closed once
  EXPECT_EQ(outcome->value, 4);
  // The test still holds the content, so closing has to take it out of the barrier rather than
  // count on its destruction.
  EXPECT_EQ(content->get_parent(), nullptr);
}

TEST_F(DialogLayerTest, DialogsOfARemovedPageAnswerNoneOnceAndOthersStay) {
  // Opened while "/" is on top, so that route owns it; the two dialogs opened after the push
  // belong to "/options" and go with it.
  auto underFirst = watch(layer_->show<int>(dialogBox()));
  (void)navigator_->pushNamed("/options");
  auto content = dialogBox();
  auto overOptions = watch(layer_->show<int>(content));
  auto second = watch(layer_->show<int>(dialogBox()));
  navigator_->pop();
  EXPECT_TRUE(overOptions->done && !overOptions->value);
  EXPECT_TRUE(second->done && !second->value);
  EXPECT_FALSE(underFirst->done);
  EXPECT_EQ(layer_->openCount(), 1u);
  layer_->close(*content, 9);  // no longer open: nothing
  EXPECT_FALSE(overOptions->value);

  // The dialog that survived the pop gets its empty answer from the layer's destructor.
  window_.remove();
  layer_.reset();
  EXPECT_TRUE(underFirst->done && !underFirst->value);
}

TEST_F(DialogLayerTest, ThePictureBeneathIsThePageAtTheScaleFactor) {
  pump();
  auto picture = layer_->pictureBeneath();
  ASSERT_TRUE(picture);
  const int scale = layer_->get_scale_factor();
  EXPECT_EQ(picture->get_width(), 600 * scale);
  EXPECT_EQ(picture->get_height(), 400 * scale);
  // Row 200, column 300, at four bytes a pixel. These are device pixels: the centre at scale 1 and
  // still inside the page at a larger scale, where the colour is the same.
  const unsigned char* px = picture->get_data() + 200 * picture->get_stride() + 300 * 4;
  EXPECT_EQ(px[2], 0x5A);  // ARGB32 is B, G, R, A in memory on little-endian machines
  EXPECT_EQ(px[1], 0x25);
  EXPECT_EQ(px[0], 0x30);
}

// Tab and Shift+Tab go round the top dialog's controls and never reach what lies beneath; a
// dialog without controls keeps the focus on its barrier, so that Escape still closes it.
TEST_F(DialogLayerTest, TabGoesRoundTheTopDialogsControlsOnly) {
  auto withButtons = [](std::vector<const char*> names) {
    auto box = std::make_shared<Gtk::Box>();
    for (const char* name : names) {
      auto* button = Gtk::make_managed<Gtk::Button>(name);
      button->set_name(name);
      box->pack_start(*button);
    }
    box->show_all();
    return box;
  };
  auto focusName = [&] { return window_.get_focus() ? window_.get_focus()->get_name() : ""; };
  // The window as the active one: only then does a focused button count as having the focus.
  GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
  focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
  focusIn->focus_change.send_event = TRUE;
  focusIn->focus_change.in = TRUE;
  gtk_main_do_event(focusIn);
  gdk_event_free(focusIn);
  auto lower = withButtons({"beneath"});
  auto lowerOutcome = watch(layer_->show<int>(lower));
  waitForLayout(*lower);
  auto top = withButtons({"first", "second"});
  auto topOutcome = watch(layer_->show<int>(top));
  waitForLayout(*top);
  // The barrier holds the focus until the next paint, and only then does it move to the first
  // control, so this has to be waited for.
  ASSERT_TRUE(pumpUntil([&] { return focusName() == "first"; }));
  // The second Tab is the wrap: child_focus finds nothing after "second", on_focus returns false
  // because the dialog still holds the focus, and the window starts again from "first". A leak to
  // the lower dialog would show up as "beneath".
  for (const char* expected : {"second", "first", "second"}) {
    sendKey(window_, GDK_KEY_Tab);
    EXPECT_EQ(focusName(), expected);
  }
  sendKey(window_, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(focusName(), "first");
  sendKey(window_, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(focusName(), "second");

  auto bare = dialogBox();
  auto bareOutcome = watch(layer_->show<int>(bare));
  waitForLayout(*bare);
  pump();
  sendKey(window_, GDK_KEY_Tab);
  // The box has no control to take the focus, so on_focus gives it to the barrier.
  EXPECT_EQ(window_.get_focus(), &barrier());
  sendKey(window_, GDK_KEY_Escape);
  pump();
  EXPECT_TRUE(bareOutcome->done);
  // Escape closes just the topmost dialog; the two below it are closed by the closeTop calls.
  EXPECT_FALSE(topOutcome->done);
  layer_->closeTop();
  layer_->closeTop();
  pump();
}

TEST_F(DialogLayerTest, ASheetDraggedBelowItsLeastHeightCloses) {
  auto content = dialogBox();
  SheetOptions options{0.5, 0.3, 0.8, {}};
  auto outcome = watch(layer_->showSheet<int>(content, options));
  waitForLayout(*content);
  pump();
  // The content's parent is the box that also holds the drag handle, and the fraction applies to
  // that whole box: 0.5 of 400 is 200, ending at the layer's bottom edge. The 120 high content and
  // the 24 high handle fit within it, so their minimum does not raise the height.
  auto* sheet = content->get_parent();
  auto bounds = boundsInWindow(*sheet);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->height, 200);
  EXPECT_EQ(bounds->bottom(), 400);

  layer_->setSheetFraction(*content, 0.95);
  EXPECT_EQ(layer_->sheetFraction(*content), 0.8);  // the largest
  // Setting the fraction enforces only the upper limit. The least height, 0.3, is tested when the
  // drag ends, so 0.31 stays open and 0.29 closes.
  layer_->setSheetFraction(*content, 0.31);
  layer_->endSheetDrag(*content);
  EXPECT_FALSE(outcome->done);
  layer_->setSheetFraction(*content, 0.29);
  layer_->endSheetDrag(*content);
  EXPECT_TRUE(outcome->done && !outcome->value);
}

}  // namespace
}  // namespace vellisar

#include "toolkit/page_state.h"

namespace vellisar {
namespace {

struct Answers {
  std::vector<int> values;
};

// A screen whose coroutine asks a question in a dialog and stores the answer in its state.
class AskingScreen : public Gtk::Box, public PageState<Answers> {
 public:
  // Both flags are references into the caller's frame, so the coroutine has to finish before they
  // go out of scope.
  Task<void> ask(bool& resumed, bool& touched) {
    // Taken before the wait, because the screen may be destroyed during it; after resuming, the
    // state is reached through this weak reference and no member is touched.
    auto self = weak();
    auto content = std::make_shared<Gtk::Label>("question");
    Future<std::optional<int>> asked = DialogLayer::of(*this)->show<int>(content);
    const std::optional<int> answer = co_await asked;
    resumed = true;
    auto state = self.lock();
    if (!state) co_return;  // the page was closed while the dialog was up
    touched = true;
    state->values.push_back(answer.value_or(-1));
  }
};

TEST_F(DialogLayerTest, ARemovedScreensCoroutineResumesToFindItsStateGone) {
  struct Case {
    const char* name;
    std::function<void(DialogLayerTest&)> act;
    bool touched;
  };
  const Case cases[] = {
      {"answered", [](DialogLayerTest& t) { t.layer_->closeTop(5); }, true},
      {"page popped", [](DialogLayerTest& t) { t.navigator_->pop(); }, false},
      {"popped to the first", [](DialogLayerTest& t) { t.navigator_->popToFirst(); }, false},
      {"layer destroyed",
       [](DialogLayerTest& t) {
         t.window_.remove();
         t.layer_.reset();
       },
       false},
      {"layer and navigator destroyed",
       [](DialogLayerTest& t) {
         t.window_.remove();
         t.layer_.reset();
         t.navigator_.reset();
       },
       false},
  };
  for (const auto& c : cases) {
    // An earlier case may have destroyed the layer, or the navigator too; whichever is gone is
    // built again, the navigator first because the layer refers to it.
    if (!layer_) {
      if (!navigator_) navigator_ = std::make_unique<Navigator>(pages(), "/");
      layer_ = std::make_unique<DialogLayer>(*navigator_);
      window_.add(*layer_);
      window_.show_all();
    }
    // Held weakly so that the test itself does not keep the screen alive, which would hide the
    // very removal it checks.
    std::weak_ptr<Gtk::Widget> page;
    auto route = std::make_unique<PageRoute<>>("asking", [&page] {
      auto screen = std::make_shared<AskingScreen>();
      page = screen;
      return screen;
    });
    (void)navigator_->push(std::move(route));
    auto* screen = dynamic_cast<AskingScreen*>(page.lock().get());
    ASSERT_NE(screen, nullptr);
    bool resumed = false, touched = false;
    spawn(screen->ask(resumed, touched));
    // Follows spawn without a pump, so the coroutine must by now have opened its dialog and be
    // waiting on the answer.
    c.act(*this);
    // True in every case: a dialog whose page or layer goes away still answers, so the coroutine
    // is not left suspended.
    EXPECT_TRUE(resumed) << c.name;
    EXPECT_EQ(touched, c.touched) << c.name;
    // The raw screen pointer is used only where the page is still there; in the other cases it has
    // been destroyed.
    if (c.touched) {
      EXPECT_EQ(screen->state()->values, std::vector<int>{5}) << c.name;
    }
    if (navigator_) navigator_->popToFirst();
    pump();
    // Nothing may keep the screen alive once its page is gone, neither the finished coroutine nor
    // the closed dialog.
    EXPECT_TRUE(page.expired()) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
