#pragma once
#include <exception>
#include <functional>
#include <string>

namespace vellisar {

// Where an exception that reached a C callback (GLib, GTK, libsoup) ends up. The default logs
// it; the app routes it to the crash reporter.
using UncaughtErrorHandler = std::function<void(std::exception_ptr, const std::string& where)>;
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(std::exception_ptr error, const std::string& where);

// Runs `fn` so that no exception leaves it: every entry point from C goes through here.
template <typename F>
void guardCallback(const char* where, F&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    reportUncaughtError(std::current_exception(), where);
  }
}

// "Name: message" of any exception, for log lines.
std::string describeException(std::exception_ptr error);

}  // namespace vellisar
