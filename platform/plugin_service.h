#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "embedding/plugin_services.h"

namespace vellisar {

// A call that a native plug-in service refused or could not carry out, or a service that the
// launcher did not publish.
class PluginServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A published plug-in service as the application sees it: text calls and the events that
// the service sends later. Use on the main loop only.
class PluginService {
 public:
  using EventListener = std::function<void(const std::string& event, const std::string& argument)>;

  // `service` may be null (no such plug-in): every call then fails. `name` is for messages.
  PluginService(VlPluginService* service, std::string name);
  ~PluginService();
  PluginService(const PluginService&) = delete;
  PluginService& operator=(const PluginService&) = delete;

  // The call's result; throws PluginServiceError with the service's message.
  std::string call(std::string_view method, const std::string& argument) const;
  // The one receiver of the service's events; replaces an earlier one.
  void setEventListener(EventListener listener);

 private:
  static void deliver(gpointer self, const gchar* event, const gchar* argument);

  VlPluginService* service_;
  std::string name_;
  EventListener listener_;
};

}  // namespace vellisar
