/*
 * Tests tasks and futures together: values and exceptions crossing nested awaits, cancellation
 * through a handle or a scope, and the order in which waiters wake. No thread or real time is
 * involved. A spawned task runs at once up to its first suspension, timers move only with the
 * virtual scheduler, and completing a Completer resumes its waiters before the call returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

Task<int> failDeep() {
  throw std::runtime_error("deep failure");
  // Never reached, but the co_return makes this function a coroutine, so the exception is thrown
  // inside the task and not by the plain call to failDeep().
  co_return 0;
}
Task<int> middle() { co_return co_await failDeep() + 1; }
Task<int> outer() { co_return co_await middle() + 1; }

TEST(TaskTest, ExceptionCrossesNestedAwaitsToTheAwaiter) {
  VirtualScheduler s;
  try {
    testing::runTask(outer(), s);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "deep failure");
  }
}

Task<int> addAfter(Scheduler& s, int a, int b) {
  co_await sleepFor(s, Millis(10));
  co_return a + b;
}

TEST(TaskTest, ValuesFlowThroughAwaitsAndTimers) {
  VirtualScheduler s;
  auto sum = [](Scheduler& s) -> Task<int> {
    int total = 0;
    for (int i = 0; i < 3; ++i) total += co_await addAfter(s, i, 1);
    co_return total;
  };
  // The awaits yield 0+1, 1+1 and 2+1, which is 6; the three 10 ms sleeps run one after another,
  // so the clock ends at 30 ms.
  EXPECT_EQ(testing::runTask(sum(s), s), 6);
  EXPECT_EQ(s.now(), Millis(30));
}

// Counts live frames through an object that sits in the frame.
struct Tracker {
  std::shared_ptr<int> live;
  explicit Tracker(std::shared_ptr<int> l) : live(std::move(l)) { ++*live; }
  Tracker(const Tracker&) = delete;
  ~Tracker() { --*live; }
};

Task<void> waitForever(Future<int> f, std::shared_ptr<int> live, bool* resumed) {
  Tracker t(live);
  co_await f;
  *resumed = true;
}

// Adds a second frame around waitForever, so that cancelling the outer task has to free the inner
// one too.
Task<void> waitNested(Future<int> f, std::shared_ptr<int> live, bool* resumed) {
  Tracker t(live);
  co_await waitForever(f, live, resumed);
  *resumed = true;
}

TEST(TaskTest, DestroyingAnUnfinishedTaskFreesItsFramesAndNeverResumes) {
  auto live = std::make_shared<int>(0);
  bool resumed = false;
  Completer<int> c;
  {
    auto handle = spawn(waitNested(c.future(), live, &resumed));
    // Both coroutines have run up to the await on c, each with its own Tracker alive.
    EXPECT_EQ(*live, 2);
    handle.cancel();
    EXPECT_EQ(*live, 0);
    EXPECT_FALSE(handle.isRunning());
  }
  c.complete(1);  // the cancelled awaiter has left the waiting list
  EXPECT_FALSE(resumed);

  {
    Task<void> never = waitNested(c.future(), live, &resumed);  // never started
  }
  EXPECT_EQ(*live, 0);
}

TEST(TaskTest, TaskScopeCancelsWhatIsStillRunning) {
  auto live = std::make_shared<int>(0);
  bool resumed = false;
  Completer<int> c;
  {
    TaskScope scope;
    scope.spawn(waitForever(c.future(), live, &resumed));
    scope.spawn(waitForever(c.future(), live, &resumed));
    EXPECT_EQ(*live, 2);
  }
  // Leaving the block destroyed both suspended frames and took their waiters off the list, so the
  // completion below finds nobody to resume.
  EXPECT_EQ(*live, 0);
  c.complete(0);
  EXPECT_FALSE(resumed);
}

TEST(TaskTest, CancelledSleepNeverFiresItsTimer) {
  VirtualScheduler s;
  bool woke = false;
  auto sleeper = [](Scheduler& s, bool* woke) -> Task<void> {
    co_await sleepFor(s, Millis(100));
    *woke = true;
  };
  auto handle = spawn(sleeper(s, &woke));
  EXPECT_EQ(s.pendingCount(), 1u);
  handle.cancel();
  // Destroying the sleeping frame must also withdraw its timer, or the advance past 100 ms would
  // call back into a freed coroutine.
  EXPECT_EQ(s.pendingCount(), 0u);
  s.advance(Millis(200));
  EXPECT_FALSE(woke);
}

TEST(SpawnTest, FailureReachesTheErrorCallback) {
  std::string seen;
  auto failing = []() -> Task<void> {
    throw StateError("broken");
    co_return;
  };
  auto handle = spawn(failing(), [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const StateError& err) {
      seen = err.what();
    }
  });
  // The task threw before it ever suspended, so the callback had already run when spawn returned.
  EXPECT_EQ(seen, "broken");
  EXPECT_FALSE(handle.isRunning());
}

TEST(FutureTest, CompletingTwiceIsAStateError) {
  Completer<int> c;
  c.complete(1);
  EXPECT_THROW(c.complete(2), StateError);
  // An error is a completion as well, so it is refused after a value just as a second value is.
  EXPECT_THROW(c.completeError(std::make_exception_ptr(std::runtime_error("x"))), StateError);

  Completer<void> v;
  v.complete();
  EXPECT_THROW(v.complete(), StateError);
}

TEST(FutureTest, EveryAwaiterGetsTheValueInOrderOfWaiting) {
  Completer<std::string> c;
  std::vector<std::string> seen;
  auto waiter = [](Future<std::string> f, std::vector<std::string>* seen,
                   std::string tag) -> Task<void> { seen->push_back(tag + co_await f); };
  auto a = spawn(waiter(c.future(), &seen, "a:"));
  auto b = spawn(waiter(c.future(), &seen, "b:"));
  EXPECT_TRUE(seen.empty());
  c.complete("x");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:x", "b:x"}));

  // An already completed future does not suspend.
  auto late = spawn(waiter(c.future(), &seen, "c:"));
  EXPECT_EQ(seen.back(), "c:x");
}

TEST(FutureTest, ErrorReachesEveryAwaiter) {
  Completer<int> c;
  int failures = 0;
  auto waiter = [](Future<int> f) -> Task<void> { co_await f; };
  auto onError = [&](std::exception_ptr) { ++failures; };
  auto a = spawn(waiter(c.future()), onError);
  auto b = spawn(waiter(c.future()), onError);
  c.completeError(std::make_exception_ptr(std::runtime_error("gone")));
  // Each waiter rethrows the one stored exception, and as neither catches it, it ends in that
  // task's own callback.
  EXPECT_EQ(failures, 2);
}

TEST(FutureTest, AResumedAwaiterMayCancelAnotherWaiter) {
  Completer<int> c;
  SpawnHandle second;
  bool secondResumed = false;
  auto first = [](Future<int> f, SpawnHandle* other) -> Task<void> {
    co_await f;
    other->cancel();
  };
  auto waiter = [](Future<int> f, bool* resumed) -> Task<void> {
    co_await f;
    *resumed = true;
  };
  auto a = spawn(first(c.future(), &second));
  // The first task got the address of this handle while it was still empty. It reads the handle
  // only on resuming, when it stands for the waiter behind it in the list.
  second = spawn(waiter(c.future(), &secondResumed));
  c.complete(1);
  // The cancel removed the second waiter while the completion was still working through the list.
  EXPECT_FALSE(secondResumed);
}

}  // namespace
}  // namespace vellisar
