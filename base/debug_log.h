#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellisar {

// The developer log: one line per call, to stderr. Safe from any thread.
void debugLog(std::string_view line);

// While alive, every logged line is also appended to lines() (tests read what was logged).
class DebugLogCapture {
 public:
  DebugLogCapture();
  ~DebugLogCapture();
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

 private:
  int id_;
};

// Silences stderr output of the log (captures still see every line); tests use it to keep
// expected failures out of their output.
void setDebugLogEcho(bool echo);

}  // namespace vellisar
