/*
 * Runs a GameView in a real window on the real main loop, so it needs a display. One test follows
 * a game through attaching, animating, going idle, being hidden and losing its view.
 */
#include "engine2d/game_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "base/spawn.h"
#include "engine2d/shapes.h"

namespace vellisar {
namespace {

class GameViewTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Gtk::Main::init_gtkmm_internals();
  }

  // Runs the main loop until `done` holds or `ms` have passed.
  static bool spin(int ms, const std::function<bool()>& done) {
    // The clock counts microseconds, so 300 ms becomes 300,000. Iterations do not block, which
    // keeps the deadline exact even when no event arrives.
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end && !done()) g_main_context_iteration(nullptr, FALSE);
    return done();
  }
};

TEST_F(GameViewTest, EndsAMoveOnRealFramesAndDisposesTheGameOnlyWithTheView) {
  GlibScheduler scheduler;
  auto game = std::make_shared<Game>();
  auto& box = game->add(std::make_shared<RectangleComponent>(Color::rgb(0xFF0000)));
  box.setSize({20, 20});
  Gtk::Window window;
  window.set_default_size(320, 200);
  auto* view = Gtk::make_managed<GameView>(game, scheduler);
  window.add(*view);
  window.show_all();
  ASSERT_TRUE(spin(5000, [&] { return game->isAttached() && view->framesDrawn() > 0; }));
  EXPECT_EQ(game->size(), (Vec2{320, 200}));

  auto& move = box.addEffect(std::make_unique<MoveEffect>(Vec2{200, 100}, 0.25));
  bool arrived = false;
  auto wait = [](Future<void> f, bool& out) -> Task<void> {
    co_await f;
    out = true;
  };
  spawn(wait(move.arrival(), arrived));
  const int before = view->framesDrawn();
  ASSERT_TRUE(spin(5000, [&] { return arrived; }));
  EXPECT_EQ(box.position(), (Vec2{200, 100}));
  // A quarter of a second spans about 15 frames at 60 Hz; more than 3 shows that the move was
  // animated and did not jump.
  EXPECT_GT(view->framesDrawn() - before, 3);
  // Idle: the ticks stop.
  spin(300, [] { return false; });
  // The first wait lets trailing frames out, so the second one must add none.
  const int idle = view->framesDrawn();
  spin(300, [] { return false; });
  EXPECT_EQ(view->framesDrawn(), idle);

  // Covered (unmapped), the game stays; destroyed, it goes.
  view->hide();
  spin(100, [] { return false; });
  EXPECT_TRUE(game->isAttached());
  view->show();
  window.remove();
  delete view;
  // The test's own shared pointer keeps the game alive, so its state can still be read after the
  // view is gone.
  EXPECT_FALSE(game->isAttached());
  EXPECT_TRUE(game->children().empty());
}

}  // namespace
}  // namespace vellisar
