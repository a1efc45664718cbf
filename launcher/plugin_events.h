#pragma once
#include <glib.h>

#include <memory>
#include <string>

#include "embedding/plugin_services.h"

namespace vellisar {

// The receiver of a plug-in service's events, one per service for its whole life; a cleared
// sink drops events. Work that finishes after the service is gone holds only a weak reference,
// so its events are dropped instead of reaching freed memory.
struct PluginEventSink {
  VlServiceEventSink sink = nullptr;
  gpointer userData = nullptr;

  void send(const char* event, const std::string& argument) const {
    if (sink != nullptr) sink(userData, event, argument.c_str());
  }
};

// Sends an event from any thread: it is delivered on `context` (the service's main context).
void postPluginEvent(GMainContext* context, std::weak_ptr<PluginEventSink> sink, const char* event,
                     std::string argument);

}  // namespace vellisar
