#include "platform/web_socket.h"

#include <libsoup/soup.h>

#include <stdexcept>

#include "base/errors.h"
#include "base/guard.h"

namespace vellisar {
namespace {

// libsoup goes on using a connection after the signal handler that made us drop it returns, so
// a reference dropped from inside one of our handlers is released on a later loop turn.
int dispatchDepth = 0;

struct DispatchScope {
  DispatchScope() { ++dispatchDepth; }
  ~DispatchScope() { --dispatchDepth; }
};

void releaseObject(gpointer object) {
  if (!object) return;
  if (dispatchDepth > 0) {
    g_idle_add(
        [](gpointer o) -> gboolean {
          g_object_unref(o);
          return G_SOURCE_REMOVE;
        },
        object);
  } else {
    g_object_unref(object);
  }
}

class SoupWebSocket;

void releaseWhenClosed(SoupWebsocketConnection* connection, gpointer) {
  g_idle_add(
      [](gpointer o) -> gboolean {
        g_object_unref(o);
        return G_SOURCE_REMOVE;
      },
      connection);
}

// What the asynchronous handshake may still reach after the socket is gone.
struct Core : std::enable_shared_from_this<Core> {
  WebSocketHandlers handlers;
  WebSocketOptions options;
  SoupSession* session = nullptr;
  GCancellable* cancellable = nullptr;
  SoupWebsocketConnection* connection = nullptr;
  bool ended = false;

  ~Core() {
    if (connection) {
      g_signal_handlers_disconnect_by_data(connection, this);
      if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN)
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_CLOSING) {
        // The frames sent last go out before the close; libsoup bounds the wait for the peer.
        g_signal_connect(connection, "closed", G_CALLBACK(releaseWhenClosed), nullptr);
      } else {
        releaseObject(connection);
      }
    }
    if (cancellable) {
      g_cancellable_cancel(cancellable);
      g_object_unref(cancellable);
    }
    releaseObject(session);
  }

  void shutDown() {
    handlers = {};
    ended = true;
    if (cancellable) g_cancellable_cancel(cancellable);
    if (connection && soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  }

  // Each report copies its handler first: the handler may destroy this object.
  void reportEnd(std::optional<std::string> error) {
    if (ended) return;
    ended = true;
    auto onClosed = std::move(handlers.onClosed);
    handlers = {};
    if (onClosed) onClosed(std::move(error));
  }

  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    DispatchScope scope;
    guardCallback("WebSocket message", [&] {
      auto* core = static_cast<Core*>(data);
      gsize size = 0;
      const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
      if (type == SOUP_WEBSOCKET_DATA_TEXT) {
        auto onText = core->handlers.onText;
        if (onText) onText(std::string(bytes ? bytes : "", size));
      } else {
        auto onBinary = core->handlers.onBinary;
        if (onBinary) onBinary(std::vector<uint8_t>(bytes, bytes + size));
      }
    });
  }

  static void onError(SoupWebsocketConnection*, GError* error, gpointer data) {
    DispatchScope scope;
    guardCallback("WebSocket error", [&] {
      static_cast<Core*>(data)->reportEnd(error ? error->message : "WebSocket error");
    });
  }

  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    DispatchScope scope;
    guardCallback("WebSocket closed", [&] { static_cast<Core*>(data)->reportEnd(std::nullopt); });
  }

  static void onConnected(GObject* source, GAsyncResult* result, gpointer data) {
    DispatchScope scope;
    std::unique_ptr<std::weak_ptr<Core>> weak(static_cast<std::weak_ptr<Core>*>(data));
    GError* error = nullptr;
    SoupWebsocketConnection* connection =
        soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    const std::string message = error ? error->message : "";
    g_clear_error(&error);
    const auto core = weak->lock();
    if (!core || core->ended) {
      if (connection) {
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
        releaseObject(connection);
      }
      return;
    }
    guardCallback("WebSocket handshake", [&] {
      if (!connection) {
        core->ended = true;
        auto onOpenFailed = std::move(core->handlers.onOpenFailed);
        core->handlers = {};
        if (onOpenFailed) onOpenFailed(message);
        return;
      }
      core->connection = connection;
      soup_websocket_connection_set_max_incoming_payload_size(connection,
                                                              core->options.maxIncomingPayload);
      g_signal_connect(connection, "message", G_CALLBACK(onMessage), core.get());
      g_signal_connect(connection, "error", G_CALLBACK(onError), core.get());
      g_signal_connect(connection, "closed", G_CALLBACK(onClosed), core.get());
      auto onReady = core->handlers.onReady;
      if (onReady) onReady();
    });
  }
};

class SoupWebSocket final : public WebSocket {
 public:
  explicit SoupWebSocket(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  ~SoupWebSocket() override { core_->shutDown(); }

  bool isOpen() const override {
    return !core_->ended && core_->connection &&
           soup_websocket_connection_get_state(core_->connection) == SOUP_WEBSOCKET_STATE_OPEN;
  }

  void sendText(std::string_view text) override {
    // libsoup only warns about a send on a socket that is not open.
    if (!isOpen()) throw StateError("the socket is not open");
    const std::string copy(text);
    soup_websocket_connection_send_text(core_->connection, copy.c_str());
  }

  void close() override { core_->shutDown(); }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace

std::unique_ptr<WebSocket> openWebSocket(const std::string& url, WebSocketHandlers handlers,
                                         WebSocketOptions options) {
  if (!(url.starts_with("ws://") || url.starts_with("wss://")))
    throw std::invalid_argument("not a WebSocket address");
  if (options.maxIncomingPayload == 0)
    throw std::invalid_argument("a WebSocket payload limit of 0 would mean no limit");
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (!message) throw std::invalid_argument("not a WebSocket address");
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);

  auto core = std::make_shared<Core>();
  core->handlers = std::move(handlers);
  core->options = options;
  core->session = soup_session_new();
  // The protocol uses no extension: permessage-deflate is not offered.
  soup_session_remove_feature_by_type(core->session, SOUP_TYPE_WEBSOCKET_EXTENSION_MANAGER);
  core->cancellable = g_cancellable_new();
  soup_session_websocket_connect_async(core->session, message, nullptr, nullptr, G_PRIORITY_DEFAULT,
                                       core->cancellable, Core::onConnected,
                                       new std::weak_ptr<Core>(core));
  g_object_unref(message);
  return std::make_unique<SoupWebSocket>(std::move(core));
}

}  // namespace vellisar
