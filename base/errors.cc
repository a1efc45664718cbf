/*
 * Records a stack as raw addresses and turns it into text in a separate step. NamedException does
 * the first when constructed and the second on request; currentStackTrace() does both at once.
 */
#include "base/errors.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vellisar {

namespace {

std::vector<void*> callerFrames(int skipFrames) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  if (count <= skipFrames) return {};
  return std::vector<void*>(frames + skipFrames, frames + count);
}

std::string describeFrames(const std::vector<void*>& frames) {
  const int count = static_cast<int>(frames.size());
  // The strings and their array are one allocation, so a single free releases them; if it failed,
  // each frame prints as "?".
  std::unique_ptr<char*, decltype(&std::free)> symbols(
      count > 0 ? backtrace_symbols(frames.data(), count) : nullptr, &std::free);
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.append("#").append(std::to_string(i)).append(" ");
    out.append(symbols ? symbols.get()[i] : "?");
    out += '\n';
  }
  return out;
}

}  // namespace

// The initialisers run in declaration order, so what_ reads name_ and message_ after they are set.
NamedException::NamedException(std::string name, std::string message)
    : name_(std::move(name)),
      message_(std::move(message)),
      what_(name_ + ": " + message_),
      frames_(callerFrames(2)) {}

std::string NamedException::stackTrace() const { return describeFrames(frames_); }

std::string currentStackTrace(int skipFrames) {
  return describeFrames(callerFrames(skipFrames + 1));
}

}  // namespace vellisar
