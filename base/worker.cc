/*
 * Carries messages between detached worker threads and GLib main contexts through ports, each a
 * mutex-guarded queue shared by its sending and receiving ends. A send to a main-context port
 * schedules an idle source that drains the queue there; a send to a worker port wakes the thread
 * blocked in receive(). A worker ends in one of two ways: kill() closes its ports and forgets its
 * listeners from outside, or the entry returns or throws and the worker thread itself posts the
 * notices.
 */
#include "base/worker.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/guard.h"

namespace vellisar {
namespace detail {

struct PortState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<WorkerMessage> queue;
  bool closed = false;
  // Main-context ports deliver through an idle callback; worker ports are pulled.
  GMainContext* context = nullptr;
  // True while an idle source is pending for this port, so that at most one is queued at a time.
  bool drainScheduled = false;
  ReceivePort::Handler handler;
  std::shared_ptr<WorkerState> owner;  // set for worker-side ports
};

struct WorkerState {
  std::mutex mutex;
  std::condition_variable exited;
  bool stop = false;
  bool done = false;
  std::vector<std::shared_ptr<PortState>> ports;
  std::vector<SendPort> exitListeners;
  std::vector<SendPort> errorListeners;
};

namespace {

// GLib hands the source data to the main thread with its own (uninstrumented) locks; this
// makes the handoff visible to thread checkers too.
std::mutex handoffMutex;

gboolean drainPort(gpointer data) {
  std::shared_ptr<PortState> state;
  {
    std::lock_guard handoff(handoffMutex);
    state = *static_cast<std::shared_ptr<PortState>*>(data);
  }
  std::deque<WorkerMessage> batch;
  ReceivePort::Handler handler;
  {
    std::lock_guard lock(state->mutex);
    // Cleared under the same lock that takes the queue: a message sent while the handlers run then
    // schedules the next drain instead of being stranded.
    state->drainScheduled = false;
    if (state->closed) return G_SOURCE_REMOVE;
    batch.swap(state->queue);
    handler = state->handler;
  }
  for (auto& message : batch) {
    {
      std::lock_guard lock(state->mutex);
      if (state->closed) break;  // a handler may close its own port
    }
    // Called with the lock released, since a handler may send to or close this very port and
    // std::mutex is not recursive.
    guardCallback("worker port", [&] { handler(std::move(message)); });
  }
  return G_SOURCE_REMOVE;
}

void freeDrain(gpointer data) {
  std::lock_guard handoff(handoffMutex);
  delete static_cast<std::shared_ptr<PortState>*>(data);
}

}  // namespace
}  // namespace detail

WorkerMessage WorkerMessage::ofPort(SendPort port) {
  WorkerMessage m;
  m.ports.push_back(std::move(port));
  return m;
}

void SendPort::send(WorkerMessage message) const {
  if (!state_) return;
  std::unique_lock lock(state_->mutex);
  if (state_->closed) return;
  state_->queue.push_back(std::move(message));
  if (state_->context == nullptr) {
    state_->arrived.notify_one();
    return;
  }
  // The pending drain takes everything queued by then: 50 sends before the loop turns cost one
  // source and arrive as one batch.
  if (state_->drainScheduled) return;
  state_->drainScheduled = true;
  GSource* source = g_idle_source_new();
  std::shared_ptr<detail::PortState>* data;
  {
    std::lock_guard handoff(detail::handoffMutex);
    data = new std::shared_ptr<detail::PortState>(state_);
  }
  // The source owns the heap copy. freeDrain deletes it when the source is destroyed, whether it
  // ran or not, so a pending drain keeps the port state alive.
  g_source_set_callback(source, detail::drainPort, data, detail::freeDrain);
  g_source_attach(source, state_->context);
  g_source_unref(source);
}

ReceivePort::ReceivePort(Handler handler, GMainContext* context)
    : state_(std::make_shared<detail::PortState>()) {
  state_->context = context != nullptr ? context : g_main_context_default();
  state_->handler = std::move(handler);
}

void ReceivePort::close() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->queue.clear();
}

bool WorkerContext::shouldStop() const {
  std::lock_guard lock(state_->mutex);
  return state_->stop;
}

SendPort WorkerContext::openPort() {
  auto port = std::make_shared<detail::PortState>();
  port->owner = state_;
  std::lock_guard lock(state_->mutex);
  // kill() sets stop and copies the port list in one locked step. A port opened later would miss
  // that sweep, so it starts closed and receive() returns none at once.
  if (state_->stop) port->closed = true;
  state_->ports.push_back(port);
  return SendPort(port);
}

std::optional<WorkerMessage> WorkerContext::receive(const SendPort& port) {
  auto& p = port.state_;
  // Main-context ports have no owner, so they fail this test as well.
  if (!p || p->owner != state_) throw StateError("receiving on a port of another thread");
  std::unique_lock lock(p->mutex);
  p->arrived.wait(lock, [&] { return p->closed || !p->queue.empty(); });
  if (p->closed) return std::nullopt;
  WorkerMessage m = std::move(p->queue.front());
  p->queue.pop_front();
  return m;
}

std::shared_ptr<Worker> Worker::start(std::string name, WorkerEntry entry, WorkerMessage start) {
  auto state = std::make_shared<detail::WorkerState>();
  // The thread holds its own reference to the state, so dropping the Worker handle neither stops
  // it nor frees what it uses.
  std::thread thread([state, name, entry = std::move(entry), start = std::move(start)]() mutable {
    // Linux takes at most 15 characters plus the terminator and refuses a longer name outright.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    WorkerContext context(state);
    std::optional<std::pair<std::string, std::string>> failure;
    try {
      entry(context, std::move(start));
    } catch (const NamedException& e) {
      failure.emplace(e.what(), e.stackTrace());
    } catch (const std::exception& e) {
      failure.emplace(e.what(), "");
    } catch (...) {
      failure.emplace("unknown error", "");
    }
    std::vector<SendPort> errorListeners, exitListeners;
    {
      // Setting done and copying the lists in one step gives an exit listener one notice: it is
      // either in the copy, or addExitListener() sees done and sends at once.
      std::lock_guard lock(state->mutex);
      state->done = true;
      errorListeners = state->errorListeners;
      exitListeners = state->exitListeners;
      // Breaks the reference cycle in which the worker state holds its ports and each port holds
      // its owner.
      state->ports.clear();
    }
    if (failure) {
      for (auto& l : errorListeners) {
        l.send(WorkerMessage::ofValue(nlohmann::json::array({failure->first, failure->second})));
      }
    }
    for (auto& l : exitListeners) l.send(WorkerMessage::ofValue(nullptr));
    state->exited.notify_all();
  });
  thread.detach();
  return std::shared_ptr<Worker>(new Worker(state));
}

Worker::~Worker() = default;

void Worker::addExitListener(SendPort port) {
  std::lock_guard lock(state_->mutex);
  if (state_->done) {
    port.send(WorkerMessage::ofValue(nullptr));
    return;
  }
  state_->exitListeners.push_back(std::move(port));
}

void Worker::addErrorListener(SendPort port) {
  std::lock_guard lock(state_->mutex);
  state_->errorListeners.push_back(std::move(port));
}

void Worker::kill() {
  std::vector<std::shared_ptr<detail::PortState>> ports;
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
    // Killed from outside: nobody is told of the exit, as the caller already knows.
    state_->exitListeners.clear();
    state_->errorListeners.clear();
    ports = state_->ports;
  }
  // Closing under each port's lock and then notifying wakes a blocked receive(), which returns
  // none.
  for (auto& p : ports) {
    std::lock_guard lock(p->mutex);
    p->closed = true;
    p->queue.clear();
    p->arrived.notify_all();
  }
}

// False on timeout. True means the entry has ended, though exit notices may still be on their way.
bool Worker::waitForExit(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->exited.wait_for(lock, limit, [&] { return state_->done; });
}

}  // namespace vellisar
