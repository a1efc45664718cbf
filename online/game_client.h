#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/enum_names.h"
#include "base/future.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"
#include "online/client_messages.h"
#include "online/message_stream.h"
#include "online/server_messages.h"
#include "platform/web_socket.h"

namespace vellisar {

enum class ConnStatus { idle, connecting, reconnecting, connected, disconnected };

inline constexpr EnumNames<ConnStatus, 5> kConnStatusNames{
    {"idle", "connecting", "reconnecting", "connected", "disconnected"}};

// The game server's endpoint, fixed when the game is built.
inline constexpr std::string_view kGameServerEndpoint = VELLISAR_GAME_SERVER;

// The one connection to the game server. It publishes every decoded server message, sends
// client messages, keeps the session that the server hands out (in memory only) and rejoins the
// room after a drop, retrying with a growing delay on the scheduler.
class GameClient {
 public:
  explicit GameClient(Scheduler& scheduler, WebSocketFactory factory = defaultFactory());
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;
  // Dispose first; destroying the client also ends whatever it still runs.
  ~GameClient();

  Observable<ConnStatus>& status() { return status_; }
  BroadcastStream<ServerMessage>& messages() { return messages_; }

  // Completes once the open has succeeded or failed; read status() afterwards. A socket that is
  // still open is closed first; the session stays.
  Task<void> connect(std::string url);
  Task<void> open();
  // Fire and forget: a failure is logged and the message is lost.
  void send(const ClientMessage& message);
  // One incoming text frame.
  void onData(std::string_view frame);
  // Ends the connection and forgets the session; the client may connect again.
  void close();
  Task<void> dispose();
  void forgetSession();

  const std::optional<std::string>& roomCode() const { return roomCode_; }
  bool hasSessionToken() const { return sessionToken_.has_value(); }
  int64_t attempts() const { return attempts_; }
  bool reconnectPending() const { return reconnectTimer_.isActive(); }
  bool hasSocket() const { return socket_ != nullptr; }

  static WebSocketFactory defaultFactory();
  // 500 ms x 2^n, at most 10 s.
  static Millis reconnectDelay(int64_t attempt);

 private:
  WebSocketHandlers handlersFor(uint64_t generation);
  // Closes the current socket (its handlers never run again) and hands back the handshake an
  // open may still await, for the caller to settle once its own state is in place.
  std::optional<Completer<bool>> retireSocket();
  static void settle(std::optional<Completer<bool>> handshake);
  void settleHandshake(uint64_t generation, bool ready);
  void handleOpenFailure();
  void handleSocketClosed();
  void scheduleReconnect();
  void shutDown();

  Scheduler& scheduler_;
  WebSocketFactory factory_;
  Observable<ConnStatus> status_{ConnStatus::idle};
  BroadcastStream<ServerMessage> messages_;
  std::unique_ptr<WebSocket> socket_;
  bool listening_ = false;
  std::optional<std::string> url_;
  std::optional<std::string> roomCode_;
  std::optional<std::string> sessionToken_;
  bool closed_ = false;
  bool disposed_ = false;
  int64_t attempts_ = 0;
  TimerHandle reconnectTimer_;
  // Every open has its own generation; a socket's reports count only for the latest.
  uint64_t generation_ = 0;
  std::optional<Completer<bool>> handshake_;
  TaskScope reconnects_;
};

}  // namespace vellisar
