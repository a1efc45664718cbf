/*
 * Runs an AnimationController on a VirtualScheduler, where advance() takes the place of waiting,
 * and reads value, status and pending timers between advances. Each test declares the scheduler
 * before the controller, which keeps a reference to it and cancels its timer on destruction.
 */
#include "toolkit/animation_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellisar {
namespace {

using Status = AnimationController::Status;

TEST(AnimationControllerTest, RunsForwardOverItsDurationOnTheScheduler) {
  VirtualScheduler scheduler;
  AnimationController controller(scheduler, Millis(600));
  std::vector<Status> statuses;
  controller.setStatusListener([&](Status s) { statuses.push_back(s); });
  int steps = 0;
  controller.addListener([&] { ++steps; });

  controller.forward();
  EXPECT_EQ(controller.status(), Status::forward);
  scheduler.advance(Millis(300));
  EXPECT_NEAR(controller.value(), 0.5, 0.03);
  scheduler.advance(Millis(299));
  EXPECT_LT(controller.value(), 1.0);
  // 599 ms have passed; 20 ms more is longer than one 16 ms frame, so a step past the end is
  // certain.
  scheduler.advance(Millis(20));
  EXPECT_DOUBLE_EQ(controller.value(), 1.0);
  EXPECT_EQ(statuses, (std::vector<Status>{Status::forward, Status::completed}));
  // 600 ms at 16 ms a frame makes about 37 steps.
  EXPECT_GT(steps, 30);  // a step per frame, not one jump
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(AnimationControllerTest, ReverseMidwayReturnsAtTheSamePace) {
  VirtualScheduler scheduler;
  AnimationController controller(scheduler, Millis(200));
  controller.forward();
  scheduler.advance(Millis(100));
  controller.reverse();
  scheduler.advance(Millis(50));
  // Half of the 200 ms run is undone at full pace: 0.5 - 50/200 = 0.25. Stretching the way back
  // over the whole duration would give about 0.375 here.
  EXPECT_NEAR(controller.value(), 0.25, 0.05);
  scheduler.advance(Millis(60));
  EXPECT_EQ(controller.value(), 0.0);
  EXPECT_EQ(controller.status(), Status::dismissed);
}

TEST(AnimationControllerTest, DestroyingItCancelsItsTimer) {
  VirtualScheduler scheduler;
  {
    AnimationController controller(scheduler, Millis(600));
    controller.forward();
    scheduler.advance(Millis(100));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
  }
  EXPECT_EQ(scheduler.pendingCount(), 0u);
  scheduler.advance(Millis(1000));  // nothing fires into the destroyed controller
}

}  // namespace
}  // namespace vellisar
