/*
 * Runs delayed callbacks from GLib timeouts or from a queue on a clock that moves only when told.
 * Each timer shares a state with its handle: cancel() marks it and runs onCancel, which takes the
 * timer out of GLib or the queue. Firing clears onCancel before the callback runs, so a late
 * cancel has nothing to undo.
 */
#include "base/scheduler.h"

#include <glib.h>

#include "base/guard.h"

namespace vellisar {

void TimerHandle::cancel() {
  if (!isActive()) return;
  state_->cancelled = true;
  // Moved to a local first, because removing the timer destroys its callback, which may own the
  // last handle to this state.
  if (auto onCancel = std::move(state_->onCancel)) onCancel();
}

Millis GlibScheduler::now() const { return Millis(g_get_monotonic_time() / 1000); }

namespace {

struct GlibTimer {
  std::shared_ptr<TimerHandle::State> state;
  std::function<void()> callback;
};

gboolean fireGlibTimer(gpointer data) {
  auto* timer = static_cast<GlibTimer*>(data);
  if (!timer->state->cancelled) {
    timer->state->fired = true;
    timer->state->onCancel = nullptr;
    auto callback = std::move(timer->callback);
    guardCallback("timer", callback);
  }
  // Ends the one-shot source, upon which GLib calls freeGlibTimer to delete the timer.
  return G_SOURCE_REMOVE;
}

void freeGlibTimer(gpointer data) { delete static_cast<GlibTimer*>(data); }

}  // namespace

TimerHandle GlibScheduler::after(Millis delay, std::function<void()> callback) {
  auto state = std::make_shared<TimerHandle::State>();
  auto* timer = new GlibTimer{state, std::move(callback)};
  const auto ms = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
  const guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, fireGlibTimer, timer, freeGlibTimer);
  state->onCancel = [id] { g_source_remove(id); };
  return TimerHandle(state);
}

TimerHandle VirtualScheduler::after(Millis delay, std::function<void()> callback) {
  auto state = std::make_shared<TimerHandle::State>();
  const Millis due = now_ + (delay.count() < 0 ? Millis(0) : delay);
  // The sequence number orders timers due together and makes the key unique, so a cancel erases
  // exactly this one.
  const auto key = std::make_pair(due, nextSeq_++);
  queue_.emplace(key, Entry{state, std::move(callback)});
  state->onCancel = [this, key] { queue_.erase(key); };
  return TimerHandle(state);
}

bool VirtualScheduler::fireNext(Millis deadline) {
  if (queue_.empty() || queue_.begin()->first.first > deadline) return false;
  // Taken out before the call, so the callback may set or cancel timers while its own entry stays
  // alive in the node.
  auto node = queue_.extract(queue_.begin());
  if (node.key().first > now_) now_ = node.key().first;
  Entry& e = node.mapped();
  e.state->fired = true;
  e.state->onCancel = nullptr;
  e.callback();
  return true;
}

void VirtualScheduler::advance(Millis delta) {
  const Millis deadline = now_ + delta;
  while (fireNext(deadline)) {
  }
  now_ = deadline;
}

bool VirtualScheduler::runUntilIdle(Millis limit) {
  const Millis deadline = now_ + limit;
  while (fireNext(deadline)) {
  }
  // Unlike advance(), this leaves the clock at the last timer fired, not at the deadline.
  return queue_.empty();
}

size_t VirtualScheduler::pendingCount() const { return queue_.size(); }

}  // namespace vellisar
