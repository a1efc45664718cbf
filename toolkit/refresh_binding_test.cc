/*
 * Checks on a virtual scheduler that notifications merge into one refresh, that a destroyed
 * binding leaves no listener or pending refresh behind, and that a refresh may notify its own
 * source. Posted work waits for runDue(), which lets the tests count refreshes exactly.
 */
#include "toolkit/refresh_binding.h"

#include <gtest/gtest.h>

#include <optional>

namespace vellisar {
namespace {

TEST(RefreshBindingTest, NotificationsOfOneTurnCoalesceIntoOneRefresh) {
  VirtualScheduler scheduler;
  Notifier settings, table;
  int refreshes = 0;
  RefreshBinding binding(scheduler, [&] { ++refreshes; });
  binding.listenTo(settings);
  binding.listenTo(table);

  settings.notify();
  table.notify();
  settings.notify();
  EXPECT_EQ(refreshes, 0);  // never inside the notifying call
  scheduler.runDue();
  EXPECT_EQ(refreshes, 1);
  table.notify();
  scheduler.runDue();
  EXPECT_EQ(refreshes, 2);
}

TEST(RefreshBindingTest, AGoneWidgetNeitherListensNorRefreshes) {
  VirtualScheduler scheduler;
  Notifier settings;
  int refreshes = 0;
  // Optional, so that the binding can end while the notifier and scheduler live on.
  std::optional<RefreshBinding> binding;
  binding.emplace(scheduler, [&] { ++refreshes; });
  binding->listenTo(settings);
  settings.notify();  // a refresh is pending when the widget goes
  binding.reset();
  EXPECT_FALSE(settings.hasListeners());
  scheduler.runDue();
  settings.notify();
  scheduler.runDue();
  EXPECT_EQ(refreshes, 0);
}

TEST(RefreshBindingTest, ARefreshThatNotifiesAgainRunsOnceMoreNextTurnNotForever) {
  VirtualScheduler scheduler;
  Notifier model;
  int refreshes = 0;
  RefreshBinding binding(scheduler, [&] {
    // Only the first run notifies, so the count settles at 2; the single runDue() below performs
    // both refreshes.
    if (++refreshes == 1) model.notify();
  });
  binding.listenTo(model);
  model.notify();
  scheduler.runDue();
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace vellisar
