#pragma once
#include <optional>
#include <string>

namespace vellisar {

// The value the test writer saves in its n-th write: large enough that a kill often lands
// inside a write, and checkable on its own.
inline std::string testWriterPayload(int n) {
  return std::to_string(n) + ":" + std::string(200000 + n % 1000, static_cast<char>('a' + n % 26));
}

// The n of a payload, or none when the text is no whole payload.
inline std::optional<int> testWriterPayloadNumber(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  int n = 0;
  try {
    n = std::stoi(text.substr(0, colon));
  } catch (...) {
    return std::nullopt;
  }
  if (text != testWriterPayload(n)) return std::nullopt;
  return n;
}

}  // namespace vellisar
