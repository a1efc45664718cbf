#pragma once
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/notifier.h"
#include "base/scheduler.h"

namespace vellisar {

// Ties a widget's refresh() to the notifiers it shows: any number of notifications within one
// main-loop turn lead to one refresh on the next turn. Owned by the widget, so it listens
// exactly while the widget lives; each notifier must outlive it.
class RefreshBinding {
 public:
  RefreshBinding(Scheduler& scheduler, std::function<void()> refresh);
  RefreshBinding(const RefreshBinding&) = delete;
  RefreshBinding& operator=(const RefreshBinding&) = delete;
  ~RefreshBinding();

  void listenTo(Notifier& notifier);
  // Asks for a refresh on the next loop turn; asking again before it ran changes nothing.
  void scheduleRefresh();
  // Runs a pending refresh now (and cancels the scheduled one).
  void flush();
  bool refreshPending() const { return pending_.isActive(); }

 private:
  Scheduler& scheduler_;
  std::function<void()> refresh_;
  std::vector<std::pair<Notifier*, ListenerId>> listening_;
  TimerHandle pending_;
};

// Blocks signal connections for its lifetime, so that a refresh setting a control's value is
// not taken for the player's change.
class ScopedSignalBlock {
 public:
  template <typename... Connections>
  explicit ScopedSignalBlock(Connections&... connections) : connections_{&connections...} {
    for (auto* c : connections_) c->block();
  }
  ScopedSignalBlock(const ScopedSignalBlock&) = delete;
  ScopedSignalBlock& operator=(const ScopedSignalBlock&) = delete;
  ~ScopedSignalBlock() {
    for (auto* c : connections_) c->unblock();
  }

 private:
  std::vector<sigc::connection*> connections_;
};

}  // namespace vellisar
