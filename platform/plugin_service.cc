/*
 * Wraps a plug-in's C function table. Calls go out as text and failures come back as exceptions,
 * while events return through deliver(), which receives this object as a raw pointer. The sink
 * must therefore be cleared before the object dies.
 */
#include "platform/plugin_service.h"

#include "base/guard.h"

namespace vellisar {

PluginService::PluginService(VlPluginService* service, std::string name)
    : service_(service), name_(std::move(name)) {}

PluginService::~PluginService() {
  if (service_ != nullptr && service_->set_event_sink != nullptr && listener_) {
    service_->set_event_sink(service_->self, nullptr, nullptr);
  }
}

std::string PluginService::call(std::string_view method, const std::string& argument) const {
  if (service_ == nullptr) throw PluginServiceError(name_ + ": service not available");
  GError* error = nullptr;
  const std::string methodText(method);
  gchar* result = service_->call(service_->self, methodText.c_str(), argument.c_str(), &error);
  // A null result alone marks failure; the error may still be unset, and then a message is built
  // from the names.
  if (result == nullptr) {
    std::string message = error != nullptr ? error->message : name_ + ": " + methodText + " failed";
    if (error != nullptr) g_error_free(error);
    throw PluginServiceError(message);
  }
  std::string text(result);
  // The result belongs to the caller and is freed once copied.
  g_free(result);
  return text;
}

void PluginService::setEventListener(EventListener listener) {
  listener_ = std::move(listener);
  if (service_ == nullptr || service_->set_event_sink == nullptr) return;
  if (listener_) {
    service_->set_event_sink(service_->self, &PluginService::deliver, this);
  } else {
    service_->set_event_sink(service_->self, nullptr, nullptr);
  }
}

void PluginService::deliver(gpointer self, const gchar* event, const gchar* argument) {
  guardCallback("plug-in service event", [&] {
    auto* service = static_cast<PluginService*>(self);
    // Null texts become empty strings, because std::string cannot be built from null.
    if (service->listener_)
      service->listener_(event != nullptr ? event : "", argument != nullptr ? argument : "");
  });
}

}  // namespace vellisar
