/*
 * Checks the grain's bytes and size, the gradient's geometry, and when cloths build, share or
 * abandon the grain. The fixture runs on virtual time, so the tests step the rebuild delay to the
 * millisecond and choose when a decode may finish. The grain state belongs to the process, so it
 * is reset around each fixture test and build counts start from zero.
 */
#include "table/felt.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "engine2d/game.h"
#include "engine2d/headless_host.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

// Passes the host's size on to the cloth, so mounting the game in a host is enough to start the
// first build.
class FeltGame : public Game {
 public:
  FeltGame(SettingsStore& settings, Scheduler& scheduler)
      : felt(std::make_shared<FeltBackground>(settings, scheduler)) {
    add(felt);
  }
  void onGameResize(Vec2 size) override { felt->setSize(size); }
  std::shared_ptr<FeltBackground> felt;
};

class FeltTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFeltNoiseForTests(); }
  void TearDown() override {
    // Pending decodes run out while the scheduler they wait on is still alive; the members are
    // destroyed only after TearDown.
    scheduler_.runUntilIdle(Millis(5000));
    resetFeltNoiseForTests();
  }
  // Declaration order matters: settings_ is constructed from kv_.
  testing::MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
  VirtualScheduler scheduler_;
};

TEST(FeltNoise, TextureSizeAndBytes) {
  EXPECT_EQ(feltNoiseSize({2560, 1440}), std::make_pair(1600, 1440));
  EXPECT_EQ(feltNoiseSize({0.4, 0.4}), std::make_pair(1, 1));
  EXPECT_EQ(feltNoiseSize({800.5, 599.4}), std::make_pair(801, 599));
  const std::vector<std::uint8_t> bytes = feltNoiseBytes(64, 32);
  ASSERT_EQ(bytes.size(), 64u * 32u * 4u);
  // A running hash folds all 8192 bytes into one number, so a change to the generator, the draw
  // order or the byte layout shows up here.
  uint32_t hash = 2166136261u;
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  EXPECT_EQ(hash, 483183004u);
  const std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 2, 5, 5, 5, 5}));
  EXPECT_EQ(feltNoiseBytes(64, 32), bytes);
}

TEST(FeltPainter, GradientAndRepaint) {
  const FeltColours green = feltColours(TableFelt::green);
  EXPECT_EQ(green.centre, Color::rgb(0x0DB24A));
  EXPECT_EQ(feltColours(TableFelt::charcoal).edge, Color::rgb(0x202327));
  EXPECT_TRUE(FeltPainter(green).shouldRepaint(FeltPainter(feltColours(TableFelt::blue))));
  EXPECT_FALSE(FeltPainter(green).shouldRepaint(FeltPainter(green)));
  // The radius never falls below 600: a narrow area still shows the centre colour 500 below.
  for (double width : {100.0, 1020.0, 3000.0}) {
    cairo_pattern_t* p = createFeltGradient(width, green);
    double x0, y0, r0, x1, y1, r1;
    cairo_pattern_get_radial_circles(p, &x0, &y0, &r0, &x1, &y1, &r1);
    EXPECT_DOUBLE_EQ(x1, width / 2);
    EXPECT_DOUBLE_EQ(y1, 200);
    EXPECT_DOUBLE_EQ(r1, std::max(width / 1.7, 600.0));
    cairo_pattern_destroy(p);
  }
}

TEST_F(FeltTest, AResizeStormBuildsOnceAfterTheLastChange) {
  HeadlessHost host(scheduler_, 800, 600);
  auto& game = host.mount<FeltGame>(settings_, scheduler_);
  // With no texture yet, the first size builds at once instead of waiting for the timer.
  host.runFrame();
  EXPECT_EQ(feltNoise().builds, 1);
  scheduler_.runDue();
  EXPECT_EQ(feltNoise().width, 800);
  ASSERT_FALSE(feltNoise().image.empty());
  // Ten sizes from 810 to 900, 100 ms apart, each restart the 220 ms timer before it can fire.
  for (int i = 1; i <= 10; ++i) {
    game.felt->setSize({800.0 + 10 * i, 600});
    scheduler_.advance(Millis(100));
  }
  EXPECT_EQ(feltNoise().builds, 1);
  // The loop already let 100 ms pass after the last size, so this reaches 219 ms and the next step
  // exactly 220.
  scheduler_.advance(Millis(119));
  EXPECT_EQ(feltNoise().builds, 1);
  scheduler_.advance(Millis(1));
  EXPECT_EQ(feltNoise().builds, 2);
  scheduler_.runDue();
  EXPECT_EQ(feltNoise().width, 900);
  // The size already built again: no timer, no build.
  game.felt->setSize({900, 600});
  EXPECT_FALSE(game.felt->rebuildPending());
  EXPECT_EQ(host.snapshot().at(450, 300).a, 255);
}

TEST_F(FeltTest, ASecondTableDuringABuildBuildsNothing) {
  FeltBackground first(settings_, scheduler_);
  FeltBackground second(settings_, scheduler_);
  first.setSize({640, 480});
  EXPECT_TRUE(feltNoise().building);
  // The running build turns this size away without arming a timer, and its callback goes to the
  // first table alone, so the texture stays 640 wide.
  second.setSize({1000, 700});
  scheduler_.advance(Millis(300));
  EXPECT_EQ(feltNoise().builds, 1);
  EXPECT_EQ(feltNoise().width, 640);
  // Same size as built: reused.
  FeltBackground third(settings_, scheduler_);
  third.setSize({640, 480});
  scheduler_.advance(Millis(300));
  EXPECT_EQ(feltNoise().builds, 1);
}

TEST_F(FeltTest, AGoneFeltLeavesNoTimerAndADecodeTouchesNothing) {
  {
    // Destroyed with its decode still under way: the picture is stored all the same, but the
    // callback is skipped.
    FeltBackground felt(settings_, scheduler_);
    felt.setSize({300, 200});
  }
  scheduler_.runDue();
  EXPECT_FALSE(feltNoise().building);
  EXPECT_FALSE(feltNoise().image.empty());
  {
    FeltBackground felt(settings_, scheduler_);
    // A texture exists now, so the new size only arms the timer, which the destructor must cancel.
    felt.setSize({310, 200});
    EXPECT_TRUE(felt.rebuildPending());
  }
  scheduler_.advance(Millis(300));
  EXPECT_EQ(feltNoise().builds, 1);
}

TEST_F(FeltTest, TheColourIsTakenAtEachResize) {
  FeltBackground felt(settings_, scheduler_);
  felt.setSize({300, 200});
  settings_.setTableFelt(TableFelt::crimson);
  // A changed setting alone does not recolour the cloth; the next setSize reads it.
  EXPECT_EQ(felt.colours(), feltColours(TableFelt::green));
  felt.setSize({320, 200});
  EXPECT_EQ(felt.colours(), feltColours(TableFelt::crimson));
}

}  // namespace
}  // namespace vellisar
