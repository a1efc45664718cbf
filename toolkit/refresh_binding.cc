/*
 * Turns notifications into at most one pending refresh: listeners only post, and the callback runs
 * later from the scheduler or at once through flush().
 */
#include "toolkit/refresh_binding.h"

namespace vellisar {

RefreshBinding::RefreshBinding(Scheduler& scheduler, std::function<void()> refresh)
    : scheduler_(scheduler), refresh_(std::move(refresh)) {}

RefreshBinding::~RefreshBinding() {
  // The posted lambda and the listeners hold `this`, so both must go before the binding does.
  pending_.cancel();
  for (auto [notifier, id] : listening_) notifier->removeListener(id);
}

void RefreshBinding::listenTo(Notifier& notifier) {
  listening_.emplace_back(&notifier, notifier.addListener([this] { scheduleRefresh(); }));
}

void RefreshBinding::scheduleRefresh() {
  if (pending_.isActive()) return;
  pending_ = scheduler_.post([this] { refresh_(); });
}

void RefreshBinding::flush() {
  if (!pending_.isActive()) return;
  pending_.cancel();
  refresh_();
}

}  // namespace vellisar
