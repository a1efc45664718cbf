#pragma once
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/scheduler.h"

namespace vellisar::testing {

// Turns the thread-default GLib context until `done` holds or `timeout` of real time has passed.
// Returns whether it holds.
bool pumpLoopUntil(const std::function<bool()>& done, Millis timeout = std::chrono::seconds(5));
// Turns the context while it has something to do, for at most `limit`.
void pumpLoopPending(Millis limit = std::chrono::milliseconds(200));

// A game server on 127.0.0.1 (a free port) that the test scripts. Every frame a client sends
// must be one of the client messages in its exact written form; anything else fails the test.
class ScriptedGameServer {
 public:
  enum class Transport { plain, tlsSelfSigned };
  // With tlsSelfSigned the server speaks wss:// with a certificate that nobody trusts, made with
  // the openssl program (url() stays empty when that fails).
  explicit ScriptedGameServer(Transport transport = Transport::plain);
  ~ScriptedGameServer();
  ScriptedGameServer(const ScriptedGameServer&) = delete;
  ScriptedGameServer& operator=(const ScriptedGameServer&) = delete;

  // ws://127.0.0.1:port (or wss://), without a path.
  const std::string& url() const { return url_; }
  // Handshakes accepted so far, and sockets still open.
  int accepted() const { return accepted_; }
  int openConnections() const;
  // The client frames received, in order, over every connection.
  const std::vector<nlohmann::ordered_json>& received() const { return received_; }
  std::vector<std::string> receivedTypes() const;
  // The WebSocket extensions the newest connection agreed on.
  int newestExtensionCount() const;

  // To the newest open connection.
  void sendText(const std::string& frame);
  void sendJson(const nlohmann::ordered_json& message);
  void sendBinary(const std::vector<uint8_t>& data);
  // Closes every connection from the server's side.
  void dropConnections();
  // Stops accepting; later connects are refused.
  void stopListening();
  // Answers the next `count` handshakes with an HTTP error instead of the upgrade.
  void refuseHandshakes(int count, unsigned status = 503) {
    refusals_ = count;
    refusalStatus_ = status;
  }
  int refused() const { return refused_; }

 private:
  static void onWebSocket(SoupServer*, SoupServerMessage*, const char*,
                          SoupWebsocketConnection* connection, gpointer self);
  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer self);
  static void onEarly(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                      gpointer self);
  void check(const std::string& frame);

  SoupServer* server_ = nullptr;
  std::string url_;
  int accepted_ = 0;
  int refusals_ = 0;
  unsigned refusalStatus_ = 503;
  int refused_ = 0;
  std::vector<SoupWebsocketConnection*> connections_;
  std::vector<nlohmann::ordered_json> received_;
};

// Accepts TCP connections on 127.0.0.1 and never answers, so a WebSocket handshake hangs.
class HangingServer {
 public:
  HangingServer();
  ~HangingServer();
  HangingServer(const HangingServer&) = delete;
  HangingServer& operator=(const HangingServer&) = delete;

  const std::string& url() const { return url_; }
  int accepted() const { return static_cast<int>(connections_.size()); }
  // Connections whose client has not hung up (what it sent is read and thrown away).
  int liveConnections();

 private:
  static gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                             gpointer self);
  GSocketService* service_ = nullptr;
  std::string url_;
  std::vector<GSocketConnection*> connections_;
};

// Server frames for scripts.
nlohmann::ordered_json roomStateFrame(const std::string& code, int64_t yourSeat);
nlohmann::ordered_json sessionTokenFrame(const std::string& token, int64_t seat);

}  // namespace vellisar::testing
