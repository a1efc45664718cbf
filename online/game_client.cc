/*
 * Runs one WebSocket connection with coroutines and callbacks on the event loop. An open retires
 * the previous socket, asks the factory for a new one and waits on a handshake that the socket's
 * handlers settle; after that, text frames are decoded and published. A generation number lets
 * reports from replaced sockets and resumed older opens be ignored. The session token and room
 * code together decide whether a drop or a failed open is retried and whether a new connection
 * starts with a rejoin.
 */
#include "online/game_client.h"

#include <algorithm>

#include "base/debug_log.h"
#include "base/guard.h"
#include "game/protocol_exception.h"

namespace vellisar {

GameClient::GameClient(Scheduler& scheduler, WebSocketFactory factory)
    : scheduler_(scheduler), factory_(std::move(factory)) {}

GameClient::~GameClient() { shutDown(); }

WebSocketFactory GameClient::defaultFactory() {
  return [](const std::string& url, WebSocketHandlers handlers) {
    return openWebSocket(url, std::move(handlers));
  };
}

Millis GameClient::reconnectDelay(int64_t attempt) {
  if (attempt >= 5) return Millis(10000);
  // Attempts 0 to 4 give 500, 1000, 2000, 4000 and 8000 ms. The early return above also keeps a
  // huge count from shifting past the width of the integer, and a negative count is treated as 0.
  return Millis(500LL << std::max<int64_t>(attempt, 0));
}

Task<void> GameClient::connect(std::string url) {
  url_ = std::move(url);
  closed_ = false;
  attempts_ = 0;
  reconnectTimer_.cancel();  // a pending retry would replace the socket this opens
  co_await open();
}

Task<void> GameClient::open() {
  if (closed_ || !url_) co_return;
  const uint64_t generation = ++generation_;
  settle(retireSocket());  // an earlier open still waiting sees it is stale and stops
  status_.set(sessionToken_ ? ConnStatus::reconnecting : ConnStatus::connecting);
  // A status listener may have closed the client or opened again.
  if (closed_ || generation != generation_) co_return;
  // The handlers complete the member, while this local copy can still be awaited after the member
  // is cleared.
  Completer<bool> handshake;
  handshake_ = handshake;
  try {
    socket_ = factory_(*url_, handlersFor(generation));
  } catch (...) {
    handshake_.reset();
    handleOpenFailure();
    co_return;
  }
  const bool ready = co_await handshake.future();
  if (generation != generation_) co_return;  // a newer open or a close owns the socket now
  // close() does not raise the generation, so a close during the handshake is caught by this flag.
  if (closed_) {
    settle(retireSocket());
    co_return;
  }
  if (!ready) {
    handleOpenFailure();
    co_return;
  }
  attempts_ = 0;
  listening_ = true;  // no frame can arrive before this returns to the loop
  status_.set(ConnStatus::connected);
  if (closed_ || generation != generation_) co_return;
  if (sessionToken_ && roomCode_) send(RejoinMessage(*roomCode_, *sessionToken_));
}

WebSocketHandlers GameClient::handlersFor(uint64_t generation) {
  WebSocketHandlers handlers;
  handlers.onReady = [this, generation] { settleHandshake(generation, true); };
  handlers.onOpenFailed = [this, generation](const std::string&) {
    settleHandshake(generation, false);
  };
  handlers.onText = [this, generation](std::string text) {
    if (generation == generation_ && listening_) onData(text);
  };
  handlers.onBinary = [](std::vector<uint8_t>) {};  // the protocol has no binary frames
  handlers.onClosed = [this, generation](std::optional<std::string>) {
    if (generation == generation_ && listening_) handleSocketClosed();
  };
  return handlers;
}

void GameClient::settleHandshake(uint64_t generation, bool ready) {
  if (generation != generation_ || !handshake_) return;
  // Taken out first because completing can resume open() at once, and code that runs from there
  // may install a new handshake.
  auto handshake = std::move(*handshake_);
  handshake_.reset();
  handshake.complete(ready);
}

std::optional<Completer<bool>> GameClient::retireSocket() {
  // Cleared before the close so that an end reported from inside close() is not taken for a drop.
  listening_ = false;
  if (socket_) {
    socket_->close();
    socket_.reset();
  }
  auto pending = std::move(handshake_);
  handshake_.reset();
  return pending;
}

void GameClient::settle(std::optional<Completer<bool>> handshake) {
  if (handshake && !handshake->isCompleted()) handshake->complete(false);
}

void GameClient::handleOpenFailure() {
  if (closed_) return;
  if (!sessionToken_ || !roomCode_) {
    status_.set(ConnStatus::disconnected);  // a first connection that fails is not retried
    return;
  }
  scheduleReconnect();
}

void GameClient::handleSocketClosed() {
  listening_ = false;
  if (closed_) return;
  status_.set(ConnStatus::disconnected);
  if (sessionToken_ && roomCode_) scheduleReconnect();
}

void GameClient::scheduleReconnect() {
  if (closed_) return;
  status_.set(ConnStatus::reconnecting);
  // The first retry uses 0 and waits 500 ms; the count returns to 0 on a successful handshake or a
  // new connect().
  const int64_t attempt = attempts_++;
  reconnectTimer_.cancel();
  reconnectTimer_ =
      scheduler_.after(reconnectDelay(attempt), [this] { reconnects_.spawn(open()); });
}

void GameClient::onData(std::string_view frame) {
  ServerMessage message;
  try {
    message = decodeServerMessage(frame);
  } catch (const ProtocolException& e) {
    debugLog("GameClient: dropping bad frame: " + e.message());
    return;
  } catch (...) {
    // Whatever else the readers raise still means only this frame was bad.
    debugLog("GameClient: dropping bad frame: " + describeException(std::current_exception()));
    return;
  }
  // Stored before publishing, so a listener that reads roomCode() sees the state that belongs to
  // its message.
  if (const auto* token = std::get_if<SessionTokenMessage>(&message)) sessionToken_ = token->token;
  if (const auto* room = std::get_if<RoomStateMessage>(&message)) roomCode_ = room->code;
  messages_.add(message);
}

void GameClient::send(const ClientMessage& message) {
  if (!socket_) return;
  try {
    socket_->sendText(encodeEnvelope(message));
  } catch (...) {
    debugLog("GameClient: send failed: " + describeException(std::current_exception()));
  }
}

void GameClient::close() {
  closed_ = true;
  reconnectTimer_.cancel();
  auto pending = retireSocket();
  sessionToken_.reset();
  roomCode_.reset();
  // Set before the handshake is settled, so a caller whose connect() completes here already reads
  // idle.
  status_.set(ConnStatus::idle);
  settle(std::move(pending));
}

void GameClient::forgetSession() {
  sessionToken_.reset();
  roomCode_.reset();
}

Task<void> GameClient::dispose() {
  shutDown();
  co_return;
}

void GameClient::shutDown() {
  if (disposed_) return;
  disposed_ = true;
  closed_ = true;
  reconnectTimer_.cancel();
  auto pending = retireSocket();
  messages_.close();
  // A waiting open resumes here, sees closed_ and finishes while the members it touches still
  // exist; remaining retries are cancelled after it.
  settle(std::move(pending));
  reconnects_.cancelAll();
}

}  // namespace vellisar
