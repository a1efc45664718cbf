#pragma once
// A socket that is open at once and keeps every frame sent, for the online client's tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/web_socket.h"

namespace vellisar::testing {

class FakeSocket : public WebSocket {
 public:
  explicit FakeSocket(std::vector<std::string>& sent) : sent_(sent) {}
  bool isOpen() const override { return open_; }
  void sendText(std::string_view text) override { sent_.emplace_back(text); }
  void close() override { open_ = false; }

 private:
  std::vector<std::string>& sent_;
  bool open_ = true;
};

}  // namespace vellisar::testing
