#pragma once
#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vellisar {

namespace detail {
struct PortState;
struct WorkerState;
}  // namespace detail

struct WorkerMessage;

// The sending end of a receiving port; copyable, and may travel inside messages. Sending to a
// closed port does nothing. Defined before WorkerMessage, whose inline members need it whole.
class SendPort {
 public:
  SendPort() = default;
  void send(WorkerMessage message) const;
  bool valid() const { return static_cast<bool>(state_); }

 private:
  friend class ReceivePort;
  friend class WorkerContext;
  explicit SendPort(std::shared_ptr<detail::PortState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::PortState> state_;
};

// What crosses between threads: a plain value (copied, never shared) and, where a message
// carries a port, the sending ends it hands over. A message that is "a port" has a null value
// and exactly one port.
struct WorkerMessage {
  nlohmann::json value;
  std::vector<SendPort> ports;

  static WorkerMessage ofValue(nlohmann::json v) { return WorkerMessage{std::move(v), {}}; }
  static WorkerMessage ofPort(SendPort port);
  bool isPort() const { return value.is_null() && ports.size() == 1; }
};

// A receiving port on a GLib main context: every message reaches the handler on that context's
// thread, in the order sent. After close() the handler is never called again.
class ReceivePort {
 public:
  using Handler = std::function<void(WorkerMessage)>;
  explicit ReceivePort(Handler handler, GMainContext* context = nullptr);
  ReceivePort(const ReceivePort&) = delete;
  ReceivePort& operator=(const ReceivePort&) = delete;
  ~ReceivePort() { close(); }

  SendPort sendPort() const { return SendPort(state_); }
  void close();

 private:
  std::shared_ptr<detail::PortState> state_;
};

// Inside the worker thread: its own ports, and whether it has been told to end.
class WorkerContext {
 public:
  // The worker has been ended from outside; long work checks this between steps.
  bool shouldStop() const;
  // A receiving port drained by receive().
  SendPort openPort();
  // The next message of a port opened here, in arrival order; none once the worker is ended.
  std::optional<WorkerMessage> receive(const SendPort& port);

 private:
  friend class Worker;
  explicit WorkerContext(std::shared_ptr<detail::WorkerState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::WorkerState> state_;
};

using WorkerEntry = std::function<void(WorkerContext&, WorkerMessage start)>;

// A background thread that shares nothing with the main thread but its ports. When the entry
// throws, the error listeners get [error text, stack]; when it ends in any way, the exit
// listeners get a null message.
class Worker {
 public:
  static std::shared_ptr<Worker> start(std::string name, WorkerEntry entry, WorkerMessage start);
  ~Worker();

  void addExitListener(SendPort port);
  void addErrorListener(SendPort port);
  // Takes effect at once for the caller: no message of the worker's ports is taken after it;
  // the thread itself stops at its next check.
  void kill();
  // For tests: waits until the thread has left its entry.
  bool waitForExit(std::chrono::milliseconds limit);

 private:
  explicit Worker(std::shared_ptr<detail::WorkerState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::WorkerState> state_;
};

}  // namespace vellisar
