#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellisar {

// What a socket reports, on the main loop. Once the socket is closed by its owner, none of them
// runs again; after an error or the end of the stream (onClosed) nothing more arrives either.
struct WebSocketHandlers {
  std::function<void()> onReady;
  std::function<void(const std::string& error)> onOpenFailed;
  std::function<void(std::string text)> onText;
  std::function<void(std::vector<uint8_t> data)> onBinary;
  // The error text, or none when the stream simply ended.
  std::function<void(std::optional<std::string> error)> onClosed;
};

struct WebSocketOptions {
  // Larger incoming payloads end the connection; never 0 (which would mean no limit).
  size_t maxIncomingPayload = 1024 * 1024;
};

// One client connection. The handshake starts when it is made and ends in onReady or
// onOpenFailed.
class WebSocket {
 public:
  virtual ~WebSocket() = default;
  virtual bool isOpen() const = 0;
  // Raises StateError when the socket is not open.
  virtual void sendText(std::string_view text) = 0;
  // Cancels a pending handshake or closes an open socket; any number of times.
  virtual void close() = 0;
};

using WebSocketFactory =
    std::function<std::unique_ptr<WebSocket>(const std::string& url, WebSocketHandlers handlers)>;

// A socket over libsoup for a ws:// or wss:// address (certificates checked, no redirects).
// Raises std::invalid_argument for anything else.
std::unique_ptr<WebSocket> openWebSocket(const std::string& url, WebSocketHandlers handlers,
                                         WebSocketOptions options = {});

}  // namespace vellisar
