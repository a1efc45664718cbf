#pragma once
#include <string>

#include "base/errors.h"

namespace vellisar {

// A stored record that breaks its format beyond a card list: an unknown decision kind, a
// missing or mistyped key of the saved game.
class FormatException : public NamedException {
 public:
  explicit FormatException(std::string message)
      : NamedException("FormatException", std::move(message)) {}
};

}  // namespace vellisar
