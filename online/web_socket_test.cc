#include "platform/web_socket.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/guard.h"
#include "online/scripted_game_server.h"

namespace vellisar {
namespace {

using testing::pumpLoopPending;
using testing::pumpLoopUntil;
using testing::ScriptedGameServer;

struct Reports {
  bool ready = false;
  std::optional<std::string> openFailed;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> binaries;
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
  ScriptedGameServer server;
  Reports reports;
  auto socket = openWebSocket(server.url(), reports.handlers());
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.ready; }));
  EXPECT_TRUE(socket->isOpen());
  EXPECT_EQ(server.newestExtensionCount(), 0);

  const std::string big(1024 * 1024, 'x');  // libsoup's own default would refuse it
  server.sendText(big);
  server.sendBinary({7, 8});
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.binaries.size() == 1; }));
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0].size(), big.size());
  EXPECT_EQ(reports.binaries[0], (std::vector<uint8_t>{7, 8}));

  server.sendText(big + "y");
  ASSERT_TRUE(pumpLoopUntil([&] { return !reports.ends.empty(); }));
  pumpLoopPending();
  EXPECT_EQ(reports.ends.size(), 1u);
  EXPECT_EQ(reports.texts.size(), 1u);
  EXPECT_FALSE(socket->isOpen());
  EXPECT_THROW(socket->sendText("{}"), StateError);
  socket->close();
  socket->close();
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
  server.sendText("after");
  ASSERT_TRUE(pumpLoopUntil([&] { return reports.texts.size() == 2; }));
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

  EXPECT_THROW(openWebSocket("https://127.0.0.1:1", Reports().handlers()), std::invalid_argument);
  EXPECT_THROW(openWebSocket(server.url(), Reports().handlers(), {.maxIncomingPayload = 0}),
               std::invalid_argument);
}

}  // namespace
}  // namespace vellisar
