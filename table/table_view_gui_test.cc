/*
 * Deals, plays one full trick and collects it in a real GTK window, so the motions advance on the
 * widget's own frames instead of stepped ones. A coroutine awaits the motions in turn while `spin`
 * turns the main context. A flag or a stored exception tells the test that the coroutine has
 * ended.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "engine2d/game_view.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

// Never blocks: with FALSE an iteration returns at once when nothing is pending, so the deadline
// is still checked. The result is the condition's last value, which is how a timeout reads as
// false.
bool spin(int ms, const std::function<bool()>& done) {
  // The monotonic clock counts microseconds, so 5000 ms becomes 5,000,000.
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end && !done()) g_main_context_iteration(nullptr, FALSE);
  return done();
}

TEST(TableViewGuiTest, DealsAndCollectsATrickOnRealFrames) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // GTK was initialised through its C function, so the C++ wrappers need their own setup before
  // the first gtkmm object.
  Gtk::Main::init_gtkmm_internals();
  CardArtStore& art = testing::tableArt();
  testing::MemoryKeyValueStore memory;
  SettingsStore settings(memory);
  settings.setAnimationSpeed(AnimationSpeed::fast);
  GlibScheduler scheduler;
  auto game = std::make_shared<testing::TableTestGame>(settings, art);
  TableView& view = game->view();

  Gtk::Window window;
  window.set_default_size(1024, 640);
  auto* gameView = Gtk::make_managed<GameView>(game, scheduler);
  window.add(*gameView);
  window.show_all();
  ASSERT_TRUE(spin(5000, [&] { return view.isMounted() && gameView->framesDrawn() > 0; }));
  EXPECT_EQ(view.viewSize(), (Vec2{1024, 640}));

  // The steps a presenter awaits, one after another.
  bool finished = false;
  std::exception_ptr error;
  auto play = [&]() -> Task<void> {
    // Named first: gcc 12 destroys braced temporaries inside a co_await twice.
    const std::array<std::vector<Card>, 3> hands{cards("AS 9C QD KH 10S JD 9H"),
                                                 cards("9S QS KC AC 10D AD QH"),
                                                 cards("JS KS JC 10C 9D KD JH")};
    const std::vector<Card> widow = cards("QC 10H AH");
    co_await view.dealCards(hands, widow);
    co_await view.playCardToTrick(card("AS"), 0);
    co_await view.playCardToTrick(card("9S"), 1);
    co_await view.playCardToTrick(card("JS"), 2);
    co_await view.collectTrick(0);
    finished = true;
  };
  TaskScope scope;
  // An exception in the coroutine leaves `finished` false, so the wait below ends on either one.
  scope.spawn(play(), [&](std::exception_ptr e) { error = e; });
  const int before = gameView->framesDrawn();
  ASSERT_TRUE(spin(10000, [&] { return finished || error; }));
  if (error) std::rethrow_exception(error);
  // A frame at least for each of the five motions; a loaded machine drops the rest.
  EXPECT_GE(gameView->framesDrawn() - before, 5) << "the moves ran on frames";
  for (const char* c : {"AS", "9S", "JS"}) {
    EXPECT_EQ(view.spriteOf(card(c))->zone, kZoneCollected) << c;
  }
  EXPECT_EQ(view.spriteOf(card("9H"))->zone, 0);
  window.remove();
  // The shared pointer keeps the game alive past its widget, so its detached state can still be
  // read.
  delete gameView;
  EXPECT_FALSE(game->isAttached());
}

}  // namespace
}  // namespace vellisar
