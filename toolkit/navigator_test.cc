/*
 * Drives a Navigator inside a GTK window and checks which routes stay on its stack, what a push's
 * future answers and when page widgets are freed. The fixture builds the route table and shows the
 * window; the tests push pages, follow their futures through Outcome records and then pop, replace
 * or remove. Pages are logged by weak pointer, so an expired entry proves that nothing holds the
 * page any more. Animations stay off, except in the last test, which turns them on for itself.
 */
#include "toolkit/navigator.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "toolkit/test_support.h"

namespace vellisar {
namespace {

using namespace toolkit_testing;

// Pages whose life the test can watch.
struct PageLog {
  // Building a name again overwrites its entry, so expired() speaks of the latest page of that
  // name.
  std::map<std::string, std::weak_ptr<Gtk::Widget>> built;
};

Navigator::RouteTable routes(PageLog& log) {
  Navigator::RouteTable table;
  for (const char* name : {"/", "/options", "/rules", "/agreements"}) {
    // `log` is held by reference and must outlive the navigator that uses the table; `name` is a
    // copied pointer to a string literal, valid beyond the loop.
    table[name] = [&log, name] {
      auto page = std::make_shared<Gtk::Label>(name);
      page->set_name(std::string("page") + name);
      log.built[name] = page;
      return page;
    };
  }
  return table;
}

class NavigatorTest : public GtkTest {
 protected:
  void SetUp() override {
    initGtk();
    navigator_ = std::make_unique<Navigator>(routes(log_), "/");
    window_.add(*navigator_);
    window_.set_default_size(400, 300);
    window_.show_all();
    pump();
  }
  void TearDown() override {
    // A test may have run both steps itself already, which leaves nothing to do here.
    window_.remove();
    navigator_.reset();
  }

  // Declared before the navigator, whose route builders write into it, so it is destroyed later.
  PageLog log_;
  Gtk::Window window_;
  std::unique_ptr<Navigator> navigator_;
};

TEST_F(NavigatorTest, APoppedPageAnswersItsValueAndEveryOtherRemovalAnswersNone) {
  struct Case {
    const char* name;
    std::function<void(Navigator&)> remove;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"pop with a value", [](Navigator& n) { n.pop(std::string("chosen")); }, "chosen"},
      {"pop without a value", [](Navigator& n) { n.pop(); }, std::nullopt},
      {"pop to the first", [](Navigator& n) { n.popToFirst(); }, std::nullopt},
      {"replaced above the first",
       [](Navigator& n) { (void)n.pushNamedReplacingAboveFirst("/rules"); }, std::nullopt},
  };
  for (const auto& c : cases) {
    auto outcome = watch(navigator_->pushNamed<std::string>("/options"));
    pump();
    // The future must stay open while the page is on the stack, even after the loop has run.
    EXPECT_FALSE(outcome->done) << c.name;
    c.remove(*navigator_);
    pump();
    EXPECT_TRUE(outcome->done) << c.name;
    EXPECT_EQ(outcome->value, c.expected) << c.name;
    EXPECT_TRUE(log_.built["/options"].expired()) << c.name << ": the page is gone";
    // The replacing case leaves "/rules" above "/", so each round goes back to the first page
    // before the next push.
    navigator_->popToFirst();
    pump();
  }
}

// No pump() stands between popToFirst() and the checks, so both answers must arrive during the
// call itself.
TEST_F(NavigatorTest, PagesBeneathAnswerNoneOnceWhenPoppedToTheFirst) {
  auto options = watch(navigator_->pushNamed<int>("/options"));
  auto rules = watch(navigator_->pushNamed<int>("/rules"));
  EXPECT_EQ(navigator_->routeNames(), (std::vector<std::string>{"/", "/options", "/rules"}));
  EXPECT_EQ(navigator_->get_visible_child(), log_.built["/rules"].lock().get());
  navigator_->popToFirst();
  EXPECT_TRUE(options->done && !options->value);
  EXPECT_TRUE(rules->done && !rules->value);
  EXPECT_EQ(navigator_->depth(), 1u);
  navigator_->pop();  // the first page stays
  EXPECT_EQ(navigator_->depth(), 1u);
  EXPECT_FALSE(log_.built["/"].expired());
}

TEST_F(NavigatorTest, APageRemovedFromTheMiddleAnswersNoneAndTheTopStays) {
  auto options = watch(navigator_->pushNamed<int>("/options"));
  auto rules = watch(navigator_->pushNamed<int>("/rules"));
  // The shared_ptr from lock() lives to the end of this statement, so the reference stays valid
  // while the page is removed.
  navigator_->removePageOf(*log_.built["/options"].lock());
  EXPECT_TRUE(options->done && !options->value);
  EXPECT_FALSE(rules->done);
  EXPECT_EQ(navigator_->routeNames(), (std::vector<std::string>{"/", "/rules"}));
  navigator_->pop(7);
  EXPECT_EQ(rules->value, 7);
}

// pop(1) resumes the coroutine, which notes the route names and pushes "/rules" from inside that
// pop. `seen` holding only "/" shows that the page left the stack before its future was completed.
TEST_F(NavigatorTest, TheResultArrivesAfterTheStackChangedSoTheAwaiterMayNavigate) {
  Navigator& nav = *navigator_;
  std::vector<std::string> seen;
  // The lambda captures nothing and takes references as parameters, because the coroutine may
  // resume after the lambda object is gone.
  spawn([](Navigator& n, std::vector<std::string>& seen) -> Task<void> {
    auto first = co_await n.pushNamed<int>("/options");
    seen = n.routeNames();
    (void)first;
    (void)n.pushNamed("/rules");
  }(nav, seen));
  nav.pop(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"/"}));
  EXPECT_EQ(nav.routeNames(), (std::vector<std::string>{"/", "/rules"}));
}

TEST_F(NavigatorTest, DestroyingTheNavigatorAnswersNoneAndAValueOfAnotherTypeIsRefused) {
  auto wrong = watch(navigator_->pushNamed<int>("/options"));
  // A string does not fit the int slot: pop() throws, yet the page still leaves the stack and its
  // future ends with none.
  EXPECT_THROW(navigator_->pop(std::string("text")), StateError);
  EXPECT_TRUE(wrong->done && !wrong->value);
  EXPECT_EQ(navigator_->depth(), 1u);

  auto open = watch(navigator_->pushNamed<int>("/rules"));
  window_.remove();
  navigator_.reset();
  EXPECT_TRUE(open->done && !open->value);
  EXPECT_TRUE(log_.built["/rules"].expired());
}

// A refused name leaves the depth at 1. The signal passes the old top first and the new one
// second.
TEST_F(NavigatorTest, UnknownNamesAreRefusedAndTopChangesAreAnnounced) {
  EXPECT_THROW(navigator_->pushNamed("/nowhere"), StateError);
  EXPECT_EQ(navigator_->depth(), 1u);
  std::vector<std::string> changes;
  navigator_->signalTopChanged().connect(
      [&](const std::string& from, const std::string& to) { changes.push_back(from + ">" + to); });
  (void)navigator_->pushNamed("/options");
  navigator_->pop();
  EXPECT_EQ(changes, (std::vector<std::string>{"/>/options", "/options>/"}));
}

TEST_F(NavigatorTest, ARouteObjectCarriesItsOwnTransitionAndResultType) {
  PageTransition slide{Gtk::STACK_TRANSITION_TYPE_OVER_RIGHT, Gtk::STACK_TRANSITION_TYPE_UNDER_LEFT,
                       Millis(220), Millis(260)};
  // The duration read back is 220 ms after the push and 260 ms after the pop, so each direction
  // must use its own value.
  auto route = std::make_unique<PageRoute<bool>>(
      "menu", [] { return std::make_shared<Gtk::Label>("menu"); }, slide);
  auto outcome = watch(navigator_->push(std::move(route)));
  EXPECT_EQ(navigator_->topRoute()->transition().outDuration, Millis(260));
  EXPECT_EQ(navigator_->get_transition_duration(), 220u);
  navigator_->pop(true);
  EXPECT_EQ(navigator_->get_transition_duration(), 260u);
  EXPECT_EQ(outcome->value, true);
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

TEST_F(NavigatorTest, APoppedPageStaysUntilItsWayOutHasBeenDrawnThenGoes) {
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
  auto route = std::make_unique<PageRoute<>>(
      "/options",
      [this] {
        auto page = std::make_shared<Gtk::Label>("options");
        // This route does not come from the table, so its builder has to log the page itself.
        log_.built["/options"] = page;
        return page;
      },
      PageTransition{Gtk::STACK_TRANSITION_TYPE_OVER_LEFT, Gtk::STACK_TRANSITION_TYPE_UNDER_RIGHT,
                     Millis(80), Millis(80)});
  (void)navigator_->push(std::move(route));
  // The way in must be over first, or its transition would be taken for the way out.
  pumpUntil([&] { return !navigator_->get_transition_running(); });
  navigator_->pop();
  // The pop need not animate: a page still moving out must be alive, otherwise it must be gone
  // already.
  const bool animated = navigator_->get_transition_running();
  EXPECT_EQ(log_.built["/options"].expired(), !animated);
  EXPECT_TRUE(pumpUntil([&] { return log_.built["/options"].expired(); }));
  // initGtk() turns animations off just once per program, so the setting is put back for later
  // tests.
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
}

}  // namespace
}  // namespace vellisar
