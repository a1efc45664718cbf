#pragma once
#include <string>

#include "base/errors.h"

namespace vellisar {

// A stored or received value that breaks its format: a card list in a saved game or the decision
// log, a frame from the game server.
class ProtocolException : public NamedException {
 public:
  explicit ProtocolException(std::string message)
      : NamedException("ProtocolException", std::move(message)) {}
};

}  // namespace vellisar
