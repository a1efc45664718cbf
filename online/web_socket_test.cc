/*
 * Runs the client socket against a scripted server and checks what its handlers report. Each test
 * opens a socket, pumps the main loop until an expected report arrives, then pumps what is still
 * pending so that surplus reports would show up. The cases cover the payload limit, delivery in
 * slices, throwing handlers, and silence after a close.
 */
#include "platform/web_socket.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"
#include "online/scripted_game_server.h"

namespace vellisar {
namespace {

using testing::pumpLoopPending;
using testing::pumpLoopUntil;
using testing::ScriptedGameServer;

// The handlers capture this, so a Reports must neither move nor die while its socket can still
// report. The tests declare it before the socket, which is then destroyed first.
struct Reports {
  bool ready = false;
  std::optional<std::string> openFailed;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> binaries;
  // A list and not a flag, so that a second end report would be noticed.
  std::vector<std::optional<std::string>> ends;

  WebSocketHandlers handlers() {
    WebSocketHandlers h;
    h.onReady = [this] { ready = true; };
    h.onOpenFailed = [this](const std::string& e) { openFailed = e; };
    h.onText = [this](std::string t) { texts.push_back(std::move(t)); };
    h.onBinary = [this](std::vector<uint8_t> d) { binaries.push_back(std::move(d)); };
    h.onClosed = [this](std::optional<std::string> e) { ends.push_back(std::move(e)); };
    return h;
  }
};

TEST(WebSocketTest, CarriesFramesUpToThePayloadLimitAndEndsOnceBeyondIt) {
  setDebugLogEcho(false);
  DebugLogCapture log;
  ScriptedGameServer server;
  Reports reports;
  auto socket = openWebSocket(server.url(), reports.handlers());
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.ready; }));
  EXPECT_TRUE(socket->isOpen());
  EXPECT_EQ(server.newestExtensionCount(), 0);

  // Exactly 1048576 bytes, the largest payload accepted; the frame sent later with one more "y"
  // has 1048577.
  const std::string big(1024 * 1024, 'x');  // libsoup's own default would refuse it
  server.sendText(big);
  server.sendBinary({7, 8});
  // The binary frame was sent last, so its arrival shows that the large text before it has been
  // dealt with.
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.binaries.size() == 1; }));
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0].size(), big.size());
  EXPECT_EQ(reports.binaries[0], (std::vector<uint8_t>{7, 8}));

  server.sendText(big + "y");
  ASSERT_TRUE(pumpLoopUntil([&] { return !reports.ends.empty(); }));
  // Gives a second end report the chance to arrive before the count is checked.
  pumpLoopPending();
  setDebugLogEcho(true);
  const std::string why = "an incoming frame of 1048577 bytes is above the limit of 1048576 bytes";
  EXPECT_EQ(log.lines(), std::vector<std::string>{"WebSocket: closing the connection: " + why});
  ASSERT_EQ(reports.ends.size(), 1u);
  EXPECT_EQ(reports.ends[0], why);
  EXPECT_EQ(reports.texts.size(), 1u);
  EXPECT_FALSE(socket->isOpen());
  EXPECT_THROW(socket->sendText("{}"), StateError);
  // Closing stays allowed after the connection has ended, and repeatedly, although sending now
  // throws.
  socket->close();
  socket->close();
}

// A burst waits for the handlers in a queue and reaches them a slice at a time: a redraw, set
// off by a timer as the frame clock does, gets its turns in the middle of the burst, every frame
// arrives once and in order (the large ones too, which overflow the queue), and the end of the
// stream comes after the last of them.
TEST(WebSocketTest, ABurstArrivesInOrderInSlicesThatLetTheWindowRedraw) {
  ScriptedGameServer server;
  Reports reports;
  WebSocketHandlers handlers = reports.handlers();
  handlers.onText = [&](std::string text) {
    // The 60 small frames take at least 60 ms together, long enough for the 1 ms timer to fire
    // many times within the burst. The frames of a million bytes skip the wait.
    if (text.size() < 100) g_usleep(1000);  // a handler that takes its time
    reports.texts.push_back(std::move(text));
  };
  // Captured inside onClosed, since a count taken after pumping could not show whether texts
  // arrived after the end.
  size_t textsAtTheEnd = 0;
  handlers.onClosed = [&](std::optional<std::string> error) {
    textsAtTheEnd = reports.texts.size();
    reports.ends.push_back(std::move(error));
  };
  auto socket = openWebSocket(server.url(), handlers);
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.ready; }));

  struct Redraws {
    const Reports* reports;
    std::vector<size_t> textsSeen;
  } redraws{&reports, {}};
  const guint timer = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        // GLib runs lower numbers first: this idle has priority 120, behind default sources at 0.
        // It gets a turn only when nothing more urgent is ready, so a socket that kept the loop
        // busy would starve it.
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE + 20,  // GDK's redraw
            [](gpointer d) -> gboolean {
              auto* r = static_cast<Redraws*>(d);
              r->textsSeen.push_back(r->reports->texts.size());
              return G_SOURCE_REMOVE;
            },
            data, nullptr);
        return G_SOURCE_CONTINUE;
      },
      &redraws);

  std::vector<std::string> sent;
  for (int i = 0; i < 60; ++i) sent.push_back("small " + std::to_string(i));
  for (const auto& frame : sent) server.sendText(frame);
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.texts.size() == sent.size(); }));
  // Idles already queued still run during later pumps, so redraws has to outlive them.
  g_source_remove(timer);
  // Only redraws that saw 1 to 59 texts count; 0 is before the burst and 60 after it.
  const auto midBurst = std::count_if(redraws.textsSeen.begin(), redraws.textsSeen.end(),
                                      [&](size_t n) { return n > 0 && n < sent.size(); });
  EXPECT_GE(midBurst, 2) << "the frames went through without a redraw between them";

  // Each frame is 1000001 or 1000002 bytes, below the limit of 1048576, about 20 MB in all.
  for (int i = 0; i < 20; ++i) sent.push_back(std::to_string(i) + std::string(1000 * 1000, 'x'));
  sent.push_back("last");
  for (size_t i = 60; i < sent.size(); ++i) server.sendText(sent[i]);
  // Dropped with no pumping in between, so the end of the stream competes with frames not yet
  // delivered.
  server.dropConnections();
  ASSERT_TRUE(pumpLoopUntil([&] { return !reports.ends.empty(); }));
  pumpLoopPending();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print the huge strings on a failure.
  EXPECT_TRUE(reports.texts == sent) << reports.texts.size() << " frames";
  EXPECT_EQ(textsAtTheEnd, sent.size());
  EXPECT_EQ(reports.ends.size(), 1u);
}

TEST(WebSocketTest, AThrowingHandlerReachesTheUncaughtErrorHandlerAndTheSocketStays) {
  ScriptedGameServer server;
  std::vector<std::string> uncaught;
  setUncaughtErrorHandler(
      [&](std::exception_ptr e, const std::string&) { uncaught.push_back(describeException(e)); });
  Reports reports;
  WebSocketHandlers handlers = reports.handlers();
  handlers.onText = [&](std::string text) {
    reports.texts.push_back(text);
    if (text == "throw") throw std::logic_error("handler broke");
  };
  auto socket = openWebSocket(server.url(), handlers);
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.ready; }));
  server.sendText("throw");
  // Its arrival shows that the exception cost neither the connection nor the frames behind it.
  server.sendText("after");
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.texts.size() == 2; }));
  // The installed handler refers to the local list, so it is removed before that goes out of
  // scope.
  setUncaughtErrorHandler({});
  EXPECT_EQ(uncaught, (std::vector<std::string>{"handler broke"}));
  EXPECT_TRUE(socket->isOpen());
  EXPECT_TRUE(reports.ends.empty());
}

TEST(WebSocketTest, ClosingOrDroppingSilencesEveryHandler) {
  ScriptedGameServer server;
  Reports reports;
  auto socket = openWebSocket(server.url(), reports.handlers());
  socket->close();  // during the handshake
  pumpLoopPending();
  EXPECT_FALSE(reports.ready);
  EXPECT_FALSE(reports.openFailed);
  EXPECT_FALSE(socket->isOpen());

  Reports second;
  socket = openWebSocket(server.url(), second.handlers());
  ASSERT_TRUE(pumpLoopUntil([&] { return second.ready; }));
  server.sendText("late");
  socket.reset();  // with a frame in flight
  pumpLoopPending();
  EXPECT_TRUE(second.texts.empty());
  EXPECT_TRUE(second.ends.empty());

  // Bad arguments throw from the call itself and are not reported through onOpenFailed, so
  // handlers of a temporary Reports are enough here.
  EXPECT_THROW(openWebSocket("https://127.0.0.1:1", Reports().handlers()), std::invalid_argument);
  EXPECT_THROW(openWebSocket(server.url(), Reports().handlers(), {.maxIncomingPayload = 0}),
               std::invalid_argument);
}

}  // namespace
}  // namespace vellisar
