#include "app/tap_debounce.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

// A tap is a press and a release at given times after the guard was created.
struct Tap {
  int pressAt;
  int releaseAt;
};

std::vector<bool> runTaps(const std::vector<Tap>& taps) {
  VirtualScheduler clock;
  TapDebounce guard(clock);
  std::vector<bool> accepted;
  for (const Tap& t : taps) {
    clock.advance(Millis(t.pressAt) - clock.now());
    guard.press();
    clock.advance(Millis(t.releaseAt) - clock.now());
    accepted.push_back(guard.release());
  }
  return accepted;
}

TEST(TapDebounceTest, TapsCountOnlyOutsideTheCoolDown) {
  struct Case {
    const char* name;
    std::vector<Tap> taps;
    std::vector<bool> accepted;
  };
  const Case cases[] = {
      {"at 499 ms after appearing", {{499, 499}}, {false}},
      {"at 500 ms after appearing", {{500, 500}}, {true}},
      {"499 ms after an accepted tap", {{600, 600}, {1099, 1099}}, {true, false}},
      {"500 ms after an accepted tap", {{600, 600}, {1100, 1100}}, {true, true}},
      {"an ignored tap does not restart the cool-down",
       {{600, 600}, {900, 900}, {1100, 1100}},
       {true, false, true}},
      // The first click of a slow double click opened the dialog; its second press fell in the
      // guard, so releasing it after the guard opened must not confirm.
      {"press at 450, release at 550", {{450, 550}}, {false}},
      {"held across the next cool-down", {{600, 700}, {1050, 1150}}, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(runTaps(c.taps), c.accepted) << c.name;
}

TEST(TapDebounceTest, PressShowsOnlyWhenEnabledAndCancelClearsIt) {
  VirtualScheduler clock;
  int changes = 0;
  TapDebounce guard(clock, [&] { ++changes; });
  guard.press();
  EXPECT_FALSE(guard.pressed()) << "no sinking face during the first cool-down";
  clock.advance(Millis(500));
  EXPECT_TRUE(guard.tapEnabled());
  EXPECT_EQ(changes, 1);
  guard.press();
  EXPECT_TRUE(guard.pressed());
  guard.cancel();
  EXPECT_FALSE(guard.pressed());
  EXPECT_FALSE(guard.release()) << "a cancelled press is no tap";
  EXPECT_TRUE(guard.tapEnabled());
}

TEST(TapDebounceTest, DestroyedGuardCancelsItsTimer) {
  VirtualScheduler clock;
  int changes = 0;
  {
    TapDebounce guard(clock, [&] { ++changes; });
  }
  clock.advance(Millis(1000));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
}  // namespace vellisar
