/*
 * Checks that listeners may leave during a notification and that an observable stays quiet when
 * set to the value it holds.
 */
#include "base/notifier.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellisar {
namespace {

TEST(NotifierTest, ListenerRemovingItselfDoesNotUpsetTheOthers) {
  Notifier n;
  std::vector<int> calls;
  // Captured by reference, because the id is known only after addListener has taken the lambda.
  ListenerId self = 0;
  n.addListener([&] { calls.push_back(1); });
  self = n.addListener([&] {
    calls.push_back(2);
    n.removeListener(self);
  });
  n.addListener([&] { calls.push_back(3); });
  n.notify();
  n.notify();
  // Listener 2 left during the first round, so the second has only 1 and 3.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST(NotifierTest, ListenerRemovedDuringNotifyIsNotCalledLater) {
  Notifier n;
  std::vector<int> calls;
  ListenerId victim = 0;
  n.addListener([&] {
    calls.push_back(1);
    n.removeListener(victim);
  });
  victim = n.addListener([&] { calls.push_back(2); });
  n.notify();
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST(ObservableTest, AnnouncesOnlyRealChanges) {
  Observable<int> value(1);
  int notified = 0;
  value.addListener([&] { ++notified; });
  value.set(1);
  value.set(2);
  value.set(2);
  // Only the step from 1 to 2 counts.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(value.value(), 2);
}

}  // namespace
}  // namespace vellisar
