#pragma once
#include <map>
#include <string>

#include "base/future.h"
#include "platform/plugin_service.h"

namespace vellisar {

// Opens a web address in the desktop's browser. The future completes once the desktop has
// started its handler, and fails when the address is refused (only http and https are
// opened) or no handler could be started.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual Future<void> launch(const std::string& url) = 0;
};

// The URL launcher of the launcher's native plug-in.
class PluginUrlLauncher : public UrlLauncher {
 public:
  // `service` may be null: every launch then fails.
  explicit PluginUrlLauncher(VlPluginService* service);

  Future<void> launch(const std::string& url) override;

 private:
  void onLaunched(const std::string& argument);

  PluginService service_;
  std::map<std::string, Completer<void>> pending_;
};

}  // namespace vellisar
