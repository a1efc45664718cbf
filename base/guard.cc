/*
 * Keeps one handler for errors nobody caught, and falls back to the debug log when none is set or
 * the handler itself throws.
 */
#include "base/guard.h"

#include "base/debug_log.h"
#include "base/errors.h"

namespace vellisar {
namespace {
UncaughtErrorHandler& handler() {
  static UncaughtErrorHandler h;
  return h;
}
}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler h) { handler() = std::move(h); }

void reportUncaughtError(std::exception_ptr error, const std::string& where) {
  try {
    if (handler()) {
      handler()(error, where);
      return;
    }
  } catch (...) {
  }
  debugLog("Uncaught error in " + where + ": " + describeException(error));
}

std::string describeException(std::exception_ptr error) {
  try {
    // A null pointer must not be rethrown, so it gets a text of its own.
    if (error) std::rethrow_exception(error);
    return "no error";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace vellisar
