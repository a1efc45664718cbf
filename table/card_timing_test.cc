/*
 * Pins the timing numbers for the four speeds, then checks that a pace read from the settings
 * store follows both the speed and the fast-forward flag.
 */
#include "table/card_timing.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

// The hold columns follow from the step: at slow, 6 * 550 = 3300 ms when the card is seen and 2 *
// 550 = 1100 ms when it is not.
TEST(CardTimingTest, EachSpeedAndFastForward) {
  struct Case {
    const char* name;
    MotionPace pace;
    double factor, move, flip;
    int step, holdSeen, holdUnseen;
  };
  const Case cases[] = {
      {"slow", {AnimationSpeed::slow, false}, 1.6, 0.448, 0.32, 550, 3300, 1100},
      {"normal", {AnimationSpeed::normal, false}, 1, 0.28, 0.2, 350, 2100, 700},
      {"fast", {AnimationSpeed::fast, false}, 0.5, 0.14, 0.1, 150, 900, 300},
      {"instant", {AnimationSpeed::instant, false}, 0.05, 0.014, 0.01, 80, 480, 160},
      {"fast-forward wins over slow", {AnimationSpeed::slow, true}, 0.005, 0.0014, 0.001, 0, 0, 0},
      {"fast-forward wins over instant",
       {AnimationSpeed::instant, true},
       0.005,
       0.0014,
       0.001,
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(moveSpeedFactor(c.pace), c.factor) << c.name;
    // The durations are products of decimal fractions, such as 1.6 * 0.28, whose last bits may
    // differ from the literal, hence the tolerance.
    EXPECT_NEAR(moveDuration(c.pace), c.move, 1e-12) << c.name;
    EXPECT_NEAR(flipDuration(c.pace), c.flip, 1e-12) << c.name;
    EXPECT_EQ(animationStepDelay(c.pace), Millis(c.step)) << c.name;
    EXPECT_EQ(giftHoldDelay(c.pace, true), Millis(c.holdSeen)) << c.name;
    EXPECT_EQ(giftHoldDelay(c.pace, false), Millis(c.holdUnseen)) << c.name;
  }
}

TEST(CardTimingTest, PaceFollowsTheSettingsAndTheRunTimeFlag) {
  testing::MemoryKeyValueStore memory;
  SettingsStore settings(memory);
  settings.setAnimationSpeed(AnimationSpeed::slow);
  EXPECT_EQ(animationStepDelay(motionPace(settings)), Millis(550));
  // The speed stays slow here, so the zero pause can come only from the flag. The pace is a
  // snapshot and has to be read again after each change.
  settings.setFastForward(true);
  EXPECT_EQ(animationStepDelay(motionPace(settings)), Millis(0));
  EXPECT_DOUBLE_EQ(moveSpeedFactor(motionPace(settings)), 0.005);
}

}  // namespace
}  // namespace vellisar
