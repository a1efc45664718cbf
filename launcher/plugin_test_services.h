#pragma once
#include "embedding/plugin_registry.h"
#include "embedding/plugin_services.h"
#include "launcher/plugins.h"

namespace vellisar::testing {

// The launcher's plug-ins registered into a service table of their own, as the view does.
// Freeing it frees the services (the audio device closes).
class PublishedPluginServices {
 public:
  PublishedPluginServices() {
    registerOne(VL_PLUGIN_AUDIO_PLAYER, audio_player_plugin_register_with_registrar);
    registerOne(VL_PLUGIN_URL_LAUNCHER, url_launcher_plugin_register_with_registrar);
  }
  ~PublishedPluginServices() { vl_service_table_free(table_); }
  PublishedPluginServices(const PublishedPluginServices&) = delete;
  PublishedPluginServices& operator=(const PublishedPluginServices&) = delete;

  VlPluginService* service(const char* name) {
    return static_cast<VlPluginService*>(vl_service_table_lookup(table_, name));
  }

 private:
  void registerOne(const char* plugin, void (*registerWith)(VlPluginRegistrar*)) {
    VlPluginRegistrar* registrar = vl_plugin_registrar_new(table_, plugin);
    registerWith(registrar);
    g_object_unref(registrar);
  }

  VlServiceTable* table_ = vl_service_table_new();
};

}  // namespace vellisar::testing
