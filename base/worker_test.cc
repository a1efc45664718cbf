/*
 * Runs a small doubling worker against ports on the default GLib main context to check message
 * order, failure and exit notices, kill() and closed ports. The harness hands the worker a reply
 * port; the worker's first reply carries its own port, which requestPort() waits for. Handlers run
 * only while the test itself spins the context, so results are awaited with spinUntil() before
 * they are checked.
 */
#include "base/worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vellisar {
namespace {

using nlohmann::json;

// Spins the default main context until `done` or a few seconds have passed.
template <typename F>
bool spinUntil(F done, gint64 limitMs = 5000) {
  // The GLib clock counts microseconds: 5000 ms becomes 5,000,000.
  const gint64 end = g_get_monotonic_time() + limitMs * 1000;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Announces its port, then doubles every number it is sent until told "stop".
void doubler(WorkerContext& ctx, WorkerMessage start) {
  SendPort reply = start.ports.at(0);
  SendPort mine = ctx.openPort();
  reply.send(WorkerMessage::ofPort(mine));
  while (auto m = ctx.receive(mine)) {
    if (m->value == "stop") return;
    if (m->value == "fail") throw std::runtime_error("asked to fail");
    reply.send(WorkerMessage::ofValue(m->value.get<int>() * 2));
  }
}

// The vectors come before the ports, so they are destroyed after them and no handler can write to
// a dead vector.
struct Harness {
  std::vector<WorkerMessage> replies;
  std::vector<json> exits, errors;
  ReceivePort replyPort{[this](WorkerMessage m) { replies.push_back(std::move(m)); }};
  ReceivePort exitPort{[this](WorkerMessage m) { exits.push_back(m.value); }};
  ReceivePort errorPort{[this](WorkerMessage m) { errors.push_back(m.value); }};
  std::shared_ptr<Worker> worker;

  Harness() {
    worker = Worker::start("test-worker", doubler, WorkerMessage::ofPort(replyPort.sendPort()));
    worker->addExitListener(exitPort.sendPort());
    worker->addErrorListener(errorPort.sendPort());
  }
  SendPort requestPort() {
    EXPECT_TRUE(spinUntil([&] { return !replies.empty(); }));
    EXPECT_TRUE(replies.at(0).isPort());
    return replies.at(0).ports.at(0);
  }
};

TEST(WorkerTest, PortsTravelInMessagesAndRepliesKeepTheirOrder) {
  Harness h;
  SendPort requests = h.requestPort();
  for (int i = 1; i <= 50; ++i) requests.send(WorkerMessage::ofValue(i));
  // 51 is the port announcement plus 50 answers, which puts the answer to i at index i: replies[3]
  // holds 6.
  ASSERT_TRUE(spinUntil([&] { return h.replies.size() == 51; }));
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(h.replies[i].value, 2 * i);

  requests.send(WorkerMessage::ofValue("stop"));
  ASSERT_TRUE(spinUntil([&] { return h.exits.size() == 1; }));
  EXPECT_TRUE(h.exits[0].is_null());
  EXPECT_TRUE(h.errors.empty());
}

TEST(WorkerTest, AFailureReachesTheErrorAndExitListeners) {
  Harness h;
  h.requestPort().send(WorkerMessage::ofValue("fail"));
  ASSERT_TRUE(spinUntil([&] { return h.exits.size() == 1 && h.errors.size() == 1; }));
  EXPECT_EQ(h.errors[0].at(0), "asked to fail");
}

TEST(WorkerTest, KillTakesEffectAtOnceAndEndsTheThread) {
  Harness h;
  SendPort requests = h.requestPort();
  h.worker->kill();
  // The port is already closed, so send() drops the 4; an 8 among the replies would betray it.
  requests.send(WorkerMessage::ofValue(4));
  EXPECT_TRUE(h.worker->waitForExit(std::chrono::seconds(5)));
  spinUntil([] { return false; }, 200);  // nothing more may arrive
  EXPECT_EQ(h.replies.size(), 1u);
  EXPECT_TRUE(h.exits.empty()) << "a killed worker tells nobody";
}

TEST(WorkerTest, AClosedPortNeverCallsItsHandler) {
  Harness h;
  SendPort requests = h.requestPort();
  requests.send(WorkerMessage::ofValue(1));
  // The answer to 1 may be queued by now or still to come: close() clears the first and send()
  // refuses the second.
  h.replyPort.close();
  requests.send(WorkerMessage::ofValue("stop"));
  ASSERT_TRUE(spinUntil([&] { return h.exits.size() == 1; }));
  // Runs whatever is still ready, so that a stray reply would show in the count.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(h.replies.size(), 1u);
}

}  // namespace
}  // namespace vellisar
