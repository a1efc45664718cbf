#include "base/errors.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace vellisar {

NamedException::NamedException(std::string name, std::string message)
    : name_(std::move(name)),
      message_(std::move(message)),
      what_(name_ + ": " + message_),
      stackTrace_(currentStackTrace(2)) {}

std::string currentStackTrace(int skipFrames) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                       &std::free);
  std::string out;
  for (int i = skipFrames; i < count; ++i) {
    out.append("#").append(std::to_string(i - skipFrames)).append(" ");
    out.append(symbols ? symbols.get()[i] : "?");
    out += '\n';
  }
  return out;
}

}  // namespace vellisar
