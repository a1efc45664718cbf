#include "platform/web_socket.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "base/debug_log.h"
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

// libsoup reads and reports every frame the socket holds within one turn of the loop, so a
// burst handled inside its signal keeps clicks and drawing waiting until the last frame. The
// frames wait in a queue instead, handed on in slices below the priority of redrawing.
constexpr int kDeliveryPriority = G_PRIORITY_DEFAULT_IDLE;
constexpr gint64 kSliceMicros = 5000;
// Past this much waiting, frames are handed on as they are read again, so a server that sends
// faster than the handlers keep up meets the socket's own back pressure instead of our memory.
constexpr size_t kMaxQueuedBytes = 16 * 1024 * 1024;

struct QueuedText {
  std::string text;
};
struct QueuedBinary {
  std::vector<uint8_t> data;
};
struct QueuedEnd {
  std::optional<std::string> error;
};
using QueuedReport = std::variant<QueuedText, QueuedBinary, QueuedEnd>;

// What a report holds in the queue, so that a flood of tiny frames is counted too.
size_t queuedSize(const QueuedReport& report) {
  size_t size = sizeof(QueuedReport);
  if (const auto* text = std::get_if<QueuedText>(&report)) size += text->text.size();
  if (const auto* binary = std::get_if<QueuedBinary>(&report)) size += binary->data.size();
  return size;
}

// The size of a frame above the payload limit is known only to libsoup, which names it in a
// debug message just before it reports the error; the last such message of this thread.
struct OversizedFrame {
  uint64_t size = 0;
  uint64_t limit = 0;
};
thread_local std::optional<OversizedFrame> lastOversizedFrame;

void watchLibsoupDebug(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  constexpr std::string_view kClientFrame = "client is trying to frame of size ";
  if (message && std::string_view(message).starts_with(kClientFrame)) {
    unsigned long long size = 0, limit = 0;
    if (std::sscanf(message + kClientFrame.size(),
                    "%llu or greater, but max supported size is %llu", &size, &limit) == 2)
      lastOversizedFrame = OversizedFrame{size, limit};
  }
  g_log_default_handler(domain, level, message, nullptr);  // G_MESSAGES_DEBUG still shows it
}

std::string oversizedFrameText(size_t limit) {
  std::optional<OversizedFrame> frame = std::exchange(lastOversizedFrame, std::nullopt);
  if (frame && frame->limit == limit)
    return "an incoming frame of " + std::to_string(frame->size) + " bytes is above the limit of " +
           std::to_string(limit) + " bytes";
  return "an incoming frame is above the limit of " + std::to_string(limit) + " bytes";
}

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
  bool endQueued = false;
  std::deque<QueuedReport> queue;
  size_t queuedBytes = 0;
  guint deliverySource = 0;

  ~Core() {
    stopDelivery();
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
    stopDelivery();
    if (cancellable) g_cancellable_cancel(cancellable);
    if (connection && soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  }

  void stopDelivery() {
    queue.clear();
    queuedBytes = 0;
    if (deliverySource) g_source_remove(std::exchange(deliverySource, 0));
  }

  void enqueue(QueuedReport report) {
    if (ended || endQueued) return;
    endQueued = std::holds_alternative<QueuedEnd>(report);
    queuedBytes += queuedSize(report);
    queue.push_back(std::move(report));
    if (queuedBytes > kMaxQueuedBytes) {
      const auto self = shared_from_this();  // a handler may drop the socket
      while (queuedBytes > kMaxQueuedBytes && !queue.empty()) deliverNext();
    }
    if (!queue.empty() && !deliverySource)
      deliverySource = g_idle_add_full(kDeliveryPriority, &Core::deliverSlice, this, nullptr);
  }

  // Each report copies its handler first: the handler may close the socket.
  void deliverNext() {
    QueuedReport report = std::move(queue.front());
    queue.pop_front();
    queuedBytes -= queuedSize(report);
    if (auto* text = std::get_if<QueuedText>(&report)) {
      guardCallback("WebSocket message", [&] {
        auto onText = handlers.onText;
        if (onText) onText(std::move(text->text));
      });
    } else if (auto* binary = std::get_if<QueuedBinary>(&report)) {
      guardCallback("WebSocket message", [&] {
        auto onBinary = handlers.onBinary;
        if (onBinary) onBinary(std::move(binary->data));
      });
    } else {
      guardCallback("WebSocket closed",
                    [&] { reportEnd(std::move(std::get<QueuedEnd>(report).error)); });
    }
  }

  static gboolean deliverSlice(gpointer data) {
    DispatchScope scope;
    const auto core = static_cast<Core*>(data)->shared_from_this();
    const gint64 deadline = g_get_monotonic_time() + kSliceMicros;
    do {
      core->deliverNext();
    } while (!core->queue.empty() && g_get_monotonic_time() < deadline);
    if (!core->queue.empty()) return G_SOURCE_CONTINUE;
    core->deliverySource = 0;
    return G_SOURCE_REMOVE;
  }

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
        core->enqueue(QueuedText{std::string(bytes ? bytes : "", size)});
      } else {
        core->enqueue(QueuedBinary{std::vector<uint8_t>(bytes, bytes + size)});
      }
    });
  }

  static void onError(SoupWebsocketConnection*, GError* error, gpointer data) {
    DispatchScope scope;
    guardCallback("WebSocket error", [&] {
      auto* core = static_cast<Core*>(data);
      std::string text = error ? error->message : "WebSocket error";
      if (error && error->domain == SOUP_WEBSOCKET_ERROR &&
          error->code == SOUP_WEBSOCKET_CLOSE_TOO_BIG) {
        text = oversizedFrameText(core->options.maxIncomingPayload);
        debugLog("WebSocket: closing the connection: " + text);
      }
      core->enqueue(QueuedEnd{std::move(text)});
    });
  }

  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    DispatchScope scope;
    guardCallback("WebSocket closed",
                  [&] { static_cast<Core*>(data)->enqueue(QueuedEnd{std::nullopt}); });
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
  static std::once_flag watching;
  std::call_once(watching, [] {
    g_log_set_handler("libsoup", G_LOG_LEVEL_DEBUG, watchLibsoupDebug, nullptr);
  });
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
