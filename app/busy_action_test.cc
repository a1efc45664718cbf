/*
 * Drives a button's action through a gate that the test opens by hand, so the busy state can be
 * checked while the action waits. Completing the gate resumes the action at once, so the checks
 * right after it already see the outcome.
 */
#include "app/busy_action.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/future.h"

namespace vellisar {
namespace {

TEST(BusyActionTest, IgnoresRunsWhileBusyAndAFailureFreesIt) {
  Completer<void> gate;
  int started = 0, changes = 0;
  std::vector<std::string> failures;
  bool fail = false;
  BusyAction action(
      [&]() -> Task<void> {
        ++started;
        co_await gate.future();
        if (fail) throw std::runtime_error("menu action broke");
      },
      [&] { ++changes; },
      [&](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          failures.push_back(ex.what());
        }
      });

  EXPECT_TRUE(action.run());
  EXPECT_TRUE(action.busy());
  EXPECT_FALSE(action.run()) << "a busy button ignores taps";
  EXPECT_EQ(started, 1);
  gate.complete();
  EXPECT_FALSE(action.busy());
  // One change when the run starts and one when it ends.
  EXPECT_EQ(changes, 2);

  // The action holds the gate by reference, so the next run waits on this new one.
  gate = Completer<void>();
  fail = true;
  EXPECT_TRUE(action.run());
  gate.complete();
  EXPECT_FALSE(action.busy()) << "a failed action frees the button";
  EXPECT_EQ(failures, std::vector<std::string>{"menu action broke"});
  EXPECT_TRUE(action.run());
  EXPECT_EQ(started, 3);
}

TEST(BusyActionTest, DisposedWhileRunningCallsNothingLater) {
  Completer<void> gate;
  int changes = 0;
  {
    BusyAction action([&]() -> Task<void> { co_await gate.future(); }, [&] { ++changes; }, {});
    action.run();
  }
  // The waiting run went away with its scope, so this must not reach setBusy(false).
  gate.complete();
  EXPECT_EQ(changes, 1) << "only the start of the run";
}

}  // namespace
}  // namespace vellisar
