#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/url_launcher.h"

namespace vellisar::testing {

// Records the addresses it is asked to open; every launch succeeds at once unless `fail` is set.
class FakeUrlLauncher : public UrlLauncher {
 public:
  Future<void> launch(const std::string& url) override {
    launched.push_back(url);
    Completer<void> done;
    if (fail) {
      done.completeError(std::make_exception_ptr(std::runtime_error("no browser")));
    } else {
      done.complete();
    }
    return done.future();
  }

  std::vector<std::string> launched;
  bool fail = false;
};

}  // namespace vellisar::testing
