/*
 * Runs loopback servers for tests on the GLib main loop of the calling thread, so connections and
 * frames are handled only while a test turns that loop, usually through pumpLoopUntil or
 * pumpLoopPending. In ScriptedGameServer a handshake first passes onEarly, which may refuse it,
 * and then onWebSocket, which keeps the connection. Text frames go from onMessage to check, which
 * records them and compares them with the table in clientForms. The send methods look for the
 * newest open connection in the list that onWebSocket fills. HangingServer only accepts TCP and
 * holds the sockets. Bad client frames and failed listens or sends become gtest failures, not
 * exceptions.
 */
#include "online/scripted_game_server.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "game/agreements.h"
#include "game/json_fields.h"

namespace vellisar::testing {

using Json = nlohmann::ordered_json;

bool pumpLoopUntil(const std::function<bool()>& done, Millis timeout) {
  GMainContext* context = g_main_context_get_thread_default();
  // The monotonic clock counts microseconds, hence the factor: the default of 5 seconds becomes
  // 5000 * 1000 = 5,000,000.
  const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
  // The condition is tested before the deadline, so a zero timeout still succeeds if it already
  // holds, and an event handled just past the deadline still counts.
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    // The iteration must not block, or an idle context would keep the deadline from being checked.
    // The 1 ms sleep keeps the idle wait from spinning.
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
  return true;
}

void pumpLoopPending(Millis limit) {
  GMainContext* context = g_main_context_get_thread_default();
  const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
  int idleTurns = 0;
  // Quiet means 20 idle turns in a row, roughly 20 ms with the sleeps. One dispatched event resets
  // the count, which gives replies still crossing the loopback time to arrive.
  while (g_get_monotonic_time() < deadline && idleTurns < 20) {
    if (g_main_context_iteration(context, FALSE))
      idleTurns = 0;
    else {
      ++idleTurns;
      g_usleep(1000);
    }
  }
}

namespace {

// The written form of each client message: its keys after "v" and "type", and a check per key.
using ValueCheck = std::function<bool(const Json&)>;

bool isInt(const Json& v) { return isInt64(v); }
bool isIntIn(const Json& v, int64_t lo, int64_t hi) {
  return isInt64(v) && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
}
bool isText(const Json& v) { return v.is_string(); }
bool isBool(const Json& v) { return v.is_boolean(); }
// Equality with the whole array: an empty list or a second entry fails.
bool isCaps(const Json& v) { return v == Json::array({"claim"}); }
bool isRules(const Json& v) {
  if (!v.is_object() || v.size() != 62) return false;
  // The expected keys come from the default agreements, and both objects are walked in step, so a
  // renamed or reordered key fails. Values are not looked at. The size test above has to come
  // first, because the loop advances both iterators but tests only one for its end.
  const Json defaults = kClassicAgreements.toJson();
  auto a = v.begin();
  for (auto b = defaults.begin(); b != defaults.end(); ++a, ++b)
    if (a.key() != b.key()) return false;
  return true;
}
bool isGifts(const Json& v) {
  if (!v.is_array()) return false;
  // The order of the tests matters: the key names are confirmed before the const lookups, which
  // require the key to exist. {"card":5,"toSeat":2} passes, the same pair in reverse order fails,
  // and an empty gift list passes.
  return std::all_of(v.begin(), v.end(), [](const Json& g) {
    return g.is_object() && g.size() == 2 && g.begin().key() == "card" &&
           isIntIn(g["card"], 0, 23) && std::next(g.begin()).key() == "toSeat" &&
           isIntIn(g["toSeat"], 0, 2);
  });
}

// Maps a message type to its remaining keys. The inner vector keeps them in written order, which
// check relies on; an empty vector, as for startGame, means that the frame holds only "v" and
// "type".
const std::map<std::string, std::vector<std::pair<std::string, ValueCheck>>>& clientForms() {
  // Allocated once and never freed, so the table stays usable while other statics are being
  // destroyed.
  static const auto* forms =
      new std::map<std::string, std::vector<std::pair<std::string, ValueCheck>>>{
          {"createRoom",
           {{"name", isText},
            {"aiSkill", [](const Json& v) { return isIntIn(v, 0, 3); }},
            {"rules", isRules},
            {"caps", isCaps}}},
          {"quickMatch",
           {{"name", isText},
            {"aiSkill", [](const Json& v) { return isIntIn(v, 0, 3); }},
            {"rules", isRules},
            {"caps", isCaps}}},
          {"joinRoom", {{"code", isText}, {"name", isText}, {"caps", isCaps}}},
          {"rejoin", {{"code", isText}, {"token", isText}, {"caps", isCaps}}},
          {"startGame", {}},
          {"leaveRoom", {}},
          {"bidAnswer", {{"id", isInt}, {"pass", isBool}, {"value", isInt}}},
          {"boolAnswer", {{"id", isInt}, {"value", isBool}}},
          {"discardAnswer", {{"id", isInt}, {"gifts", isGifts}}},
          {"raiseAnswer",
           {{"id", isInt}, {"value", [](const Json& v) { return v.is_null() || isInt(v); }}}},
          {"playAnswer",
           {{"id", isInt},
            {"card", [](const Json& v) { return isIntIn(v, 0, 23); }},
            {"declareMarriage", [](const Json& v) { return v.is_null() || isIntIn(v, 0, 3); }}}},
      };
  return *forms;
}

}  // namespace

namespace {

// Returns a new reference that the caller must release, or null if the directory, the openssl run
// or the loading fails.
GTlsCertificate* selfSignedCertificate() {
  char* dir = g_dir_make_tmp("vellisar-tls-XXXXXX", nullptr);
  if (!dir) return nullptr;
  const std::string cert = std::string(dir) + "/cert.pem";
  const std::string key = std::string(dir) + "/key.pem";
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  GTlsCertificate* certificate = nullptr;
  if (std::system(command.c_str()) == 0)
    certificate = g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), nullptr);
  // The certificate is already loaded into memory, so the files can go. They must go before
  // g_rmdir, which removes only an empty directory; removing a file that was never written does no
  // harm.
  std::remove(cert.c_str());
  std::remove(key.c_str());
  g_rmdir(dir);
  g_free(dir);
  return certificate;
}

}  // namespace

ScriptedGameServer::ScriptedGameServer(Transport transport) {
  GTlsCertificate* certificate = nullptr;
  if (transport == Transport::tlsSelfSigned) {
    certificate = selfSignedCertificate();
    // Leaves server_ null and url_ empty; the destructor tests for this state.
    if (!certificate) return;
    server_ = soup_server_new("tls-certificate", certificate, nullptr);
    // The server holds its own reference. From here on the pointer only tells TLS from plain.
    g_object_unref(certificate);
  } else {
    server_ = soup_server_new(nullptr, nullptr);
  }
  // The null path, origin and protocols accept a handshake on any path without further conditions.
  soup_server_add_websocket_handler(server_, nullptr, nullptr, nullptr, onWebSocket, this, nullptr);
  soup_server_add_early_handler(server_, nullptr, onEarly, this, nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free port, so parallel tests do not collide. The real number
  // is read back from the server's URIs below.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  const auto options = certificate ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0);
  const bool listening = soup_server_listen(server_, address, options, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    ADD_FAILURE() << "cannot listen: " << (error ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  GSList* uris = soup_server_get_uris(server_);
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  url_ = (certificate ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(port);
}

ScriptedGameServer::~ScriptedGameServer() {
  if (!server_) return;
  for (SoupWebsocketConnection* c : connections_) {
    // Handlers are disconnected before closing, so that no late frame reaches onMessage with a
    // pointer to a destroyed server.
    g_signal_handlers_disconnect_by_data(c, this);
    if (soup_websocket_connection_get_state(c) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(c, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    g_object_unref(c);
  }
  soup_server_disconnect(server_);
  g_object_unref(server_);
  // Lets the closes started above finish, so their leftovers do not run in the next test's loop.
  pumpLoopPending();
}

void ScriptedGameServer::onEarly(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                                 gpointer self) {
  auto* server = static_cast<ScriptedGameServer*>(self);
  // Leaving the status unset lets the handshake go on to onWebSocket. Setting one ends it here, so
  // a refused handshake raises refused_ but not accepted_. After refuseHandshakes(2) the third
  // attempt gets through.
  if (server->refusals_ <= 0) return;
  --server->refusals_;
  ++server->refused_;
  soup_server_message_set_status(message, server->refusalStatus_, nullptr);
}

void ScriptedGameServer::onWebSocket(SoupServer*, SoupServerMessage*, const char*,
                                     SoupWebsocketConnection* connection, gpointer self) {
  auto* server = static_cast<ScriptedGameServer*>(self);
  ++server->accepted_;
  // The extra reference keeps the connection alive after this callback. Entries are not removed
  // when a connection closes, so users of the list must check the state; the destructor releases
  // them.
  server->connections_.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)));
  g_signal_connect(connection, "message", G_CALLBACK(onMessage), self);
}

void ScriptedGameServer::onMessage(SoupWebsocketConnection*, gint type, GBytes* message,
                                   gpointer self) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
  if (type != SOUP_WEBSOCKET_DATA_TEXT) {
    ADD_FAILURE() << "the client sent a binary frame";
    return;
  }
  // An empty message may come with a null data pointer, which std::string must not be given. It
  // becomes "" and then fails as JSON.
  static_cast<ScriptedGameServer*>(self)->check(std::string(data ? data : "", size));
}

void ScriptedGameServer::check(const std::string& frame) {
  Json json;
  try {
    json = Json::parse(frame);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "client frame is not JSON: " << frame;
    return;
  }
  // Stored before the form checks, so a frame that parses but fails them still shows up in
  // received().
  received_.push_back(json);
  // Writing the parsed value back must give the same bytes. {"v": 1} fails because it is written
  // back as {"v":1}; checking still goes on after this failure.
  if (json.dump() != frame) ADD_FAILURE() << "client frame is not compact: " << frame;
  if (!json.is_object() || json.size() < 2 || json.begin().key() != "v" || json["v"] != 1 ||
      std::next(json.begin()).key() != "type" || !json["type"].is_string()) {
    ADD_FAILURE() << "client frame lacks its envelope: " << frame;
    return;
  }
  const auto form = clientForms().find(json["type"].get<std::string>());
  if (form == clientForms().end()) {
    ADD_FAILURE() << "unknown client message: " << frame;
    return;
  }
  // The 2 stands for "v" and "type": joinRoom lists three keys, so its frame needs five. Matching
  // sizes also keep the iterator below inside the object.
  if (json.size() != form->second.size() + 2) {
    ADD_FAILURE() << "client frame has other keys than its form: " << frame;
    return;
  }
  auto it = std::next(json.begin(), 2);
  for (const auto& [key, valid] : form->second) {
    if (it.key() != key || !valid(*it)) ADD_FAILURE() << "bad \"" << key << "\" in " << frame;
    ++it;
  }
}

int ScriptedGameServer::openConnections() const {
  return static_cast<int>(std::count_if(connections_.begin(), connections_.end(), [](auto* c) {
    return soup_websocket_connection_get_state(c) == SOUP_WEBSOCKET_STATE_OPEN;
  }));
}

std::vector<std::string> ScriptedGameServer::receivedTypes() const {
  std::vector<std::string> types;
  for (const Json& frame : received_) types.push_back(frame.value("type", std::string()));
  return types;
}

namespace {

// Connections are stored in order of acceptance, so the search runs from the back. If the last of
// three has closed, the second is returned; null means none is open.
SoupWebsocketConnection* newestOpen(const std::vector<SoupWebsocketConnection*>& connections) {
  for (auto it = connections.rbegin(); it != connections.rend(); ++it)
    if (soup_websocket_connection_get_state(*it) == SOUP_WEBSOCKET_STATE_OPEN) return *it;
  return nullptr;
}

}  // namespace

int ScriptedGameServer::newestExtensionCount() const {
  // Unlike the send methods, this looks at the connection accepted last, whether or not it is
  // still open.
  if (connections_.empty()) return 0;
  return static_cast<int>(
      g_list_length(soup_websocket_connection_get_extensions(connections_.back())));
}

void ScriptedGameServer::sendText(const std::string& frame) {
  SoupWebsocketConnection* c = newestOpen(connections_);
  if (!c) {
    ADD_FAILURE() << "no open connection to send to";
    return;
  }
  // The text goes out as given, without form checks, so a script can send malformed frames. It is
  // passed as a C string and would end at an embedded NUL.
  soup_websocket_connection_send_text(c, frame.c_str());
}

void ScriptedGameServer::sendJson(const Json& message) { sendText(message.dump()); }

void ScriptedGameServer::sendBinary(const std::vector<uint8_t>& data) {
  SoupWebsocketConnection* c = newestOpen(connections_);
  if (!c) {
    ADD_FAILURE() << "no open connection to send to";
    return;
  }
  soup_websocket_connection_send_binary(c, data.data(), data.size());
}

void ScriptedGameServer::dropConnections() {
  for (SoupWebsocketConnection* c : connections_)
    if (soup_websocket_connection_get_state(c) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(c, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
}

void ScriptedGameServer::stopListening() { soup_server_disconnect(server_); }

HangingServer::HangingServer() {
  service_ = g_socket_service_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* effective = nullptr;
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error)) {
    ADD_FAILURE() << "cannot listen: " << (error ? error->message : "?");
    g_clear_error(&error);
  } else {
    // The requested port was 0, so the usable one is found only in the effective address. If
    // listening failed, url_ stays empty.
    url_ = "ws://127.0.0.1:" +
           std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective)));
    g_object_unref(effective);
  }
  g_object_unref(address);
  g_object_unref(loopback);
  g_signal_connect(service_, "incoming", G_CALLBACK(onIncoming), this);
  g_socket_service_start(service_);
}

HangingServer::~HangingServer() {
  g_signal_handlers_disconnect_by_data(service_, this);
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  for (GSocketConnection* c : connections_) {
    g_io_stream_close(G_IO_STREAM(c), nullptr, nullptr);
    g_object_unref(c);
  }
  g_object_unref(service_);
  pumpLoopPending();
}

// Drains each socket and judges it by how reading ends: "would block" means the client is still
// there, while 0 bytes (end of stream) or another error means it is gone.
int HangingServer::liveConnections() {
  int live = 0;
  for (GSocketConnection* c : connections_) {
    GSocket* socket = g_socket_connection_get_socket(c);
    // Without this, reading from a silent but open client would wait forever.
    g_socket_set_blocking(socket, FALSE);
    char buffer[4096];
    gssize got = 0;
    GError* error = nullptr;
    while ((got = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &error)) > 0) {
    }
    const bool open = got < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_clear_error(&error);
    if (open) ++live;
  }
  return live;
}

gboolean HangingServer::onIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                                   gpointer self) {
  // The signal only lends the connection, so a reference is kept. That holds the socket open with
  // nobody answering.
  static_cast<HangingServer*>(self)->connections_.push_back(
      G_SOCKET_CONNECTION(g_object_ref(connection)));
  return TRUE;
}

// Builds a room of three with seat 2 played by the AI and seat 0 as host, under the keys that
// decodeRoomState reads. yourSeat is passed on unchecked, so scripts can send odd values.
Json roomStateFrame(const std::string& code, int64_t yourSeat) {
  Json seats = Json::array();
  for (int seat = 0; seat < 3; ++seat)
    seats.push_back({{"seat", seat},
                     {"name", "P" + std::to_string(seat)},
                     {"isAi", seat == 2},
                     {"connected", true}});
  return {{"v", 1},        {"type", "roomState"},  {"code", code},    {"seats", seats},
          {"hostSeat", 0}, {"yourSeat", yourSeat}, {"started", false}};
}

Json sessionTokenFrame(const std::string& token, int64_t seat) {
  return {{"v", 1}, {"type", "sessionToken"}, {"token", token}, {"seat", seat}};
}

}  // namespace vellisar::testing
