/*
 * Checks firing order, cancelling and nested timers on virtual time, so no test waits for a real
 * clock.
 */
#include "base/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellisar {
namespace {

TEST(VirtualSchedulerTest, TimersFireInTimeOrderAndCancelledOnesNever) {
  VirtualScheduler s;
  std::vector<std::string> fired;
  s.after(Millis(30), [&] { fired.push_back("30"); });
  s.after(Millis(10), [&] { fired.push_back("10a"); });
  auto cancelled = s.after(Millis(20), [&] { fired.push_back("20"); });
  s.after(Millis(10), [&] { fired.push_back("10b"); });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isActive());

  s.advance(Millis(15));
  // Both timers at 10 fire in the order set; the one at 30 lies past the clock's 15.
  EXPECT_EQ(fired, (std::vector<std::string>{"10a", "10b"}));
  EXPECT_EQ(s.now(), Millis(15));
  s.advance(Millis(100));
  // The clock has reached 115, past 30, and the cancelled timer at 20 is still absent.
  EXPECT_EQ(fired, (std::vector<std::string>{"10a", "10b", "30"}));
}

TEST(VirtualSchedulerTest, TimersSetByCallbacksFireWithinTheSameAdvance) {
  VirtualScheduler s;
  std::vector<Millis> at;
  s.after(Millis(10), [&] {
    at.push_back(s.now());
    s.after(Millis(5), [&] { at.push_back(s.now()); });
    // Set at 10 and so due at 60, past the deadline of 20: this is the one left pending below.
    s.after(Millis(50), [&] { at.push_back(s.now()); });
  });
  s.advance(Millis(20));
  EXPECT_EQ(at, (std::vector<Millis>{Millis(10), Millis(15)}));
  EXPECT_EQ(s.pendingCount(), 1u);
  EXPECT_TRUE(s.runUntilIdle());
  EXPECT_EQ(at.back(), Millis(60));
}

TEST(VirtualSchedulerTest, HandleOfAFiredTimerIsInactiveAndCancelIsHarmless) {
  VirtualScheduler s;
  int count = 0;
  auto h = s.after(Millis(1), [&] { ++count; });
  EXPECT_TRUE(h.isActive());
  s.advance(Millis(1));
  EXPECT_FALSE(h.isActive());
  h.cancel();
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace vellisar
