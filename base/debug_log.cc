/*
 * Hands each line to the live captures and, with echo on, to stderr, under one mutex that also
 * guards the capture registry. A DebugLogCapture holds only an id into that registry, entered on
 * construction and erased on destruction.
 */
#include "base/debug_log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace vellisar {
namespace {

struct LogState {
  std::mutex mutex;
  bool echo = true;
  int nextId = 1;
  std::map<int, std::vector<std::string>> captures;
};

LogState& state() {
  static LogState* s = new LogState();  // never destroyed: threads may log during exit
  return *s;
}

}  // namespace

void debugLog(std::string_view line) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& [id, lines] : s.captures) lines.emplace_back(line);
  if (s.echo) {
    // A string_view need not end in a null character, so its length goes in as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
  }
}

void setDebugLogEcho(bool echo) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

DebugLogCapture::DebugLogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  id_ = s.nextId++;
  s.captures[id_];
}

DebugLogCapture::~DebugLogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.captures.erase(id_);
}

std::vector<std::string> DebugLogCapture::lines() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.captures.at(id_);
}

bool DebugLogCapture::contains(std::string_view fragment) const {
  // lines() returns a copy taken under the lock, so the search itself does not hold up logging
  // threads.
  for (const auto& line : lines()) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vellisar
