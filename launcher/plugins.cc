/*
 * Connects the launcher's native plug-ins to the view's registry. Each registrar is fetched by
 * plug-in name and handed to that plug-in's register function, which may publish a service through
 * it.
 */
#include "launcher/plugins.h"

#include "embedding/plugin_services.h"
#include "launcher/audio_player_plugin.h"
#include "launcher/url_launcher_plugin.h"

void vellisar_register_plugins(VlPluginRegistry* registry) {
  // The g_autoptr variables drop their registrar references when the function returns, so the
  // published services must not depend on them.
  g_autoptr(VlPluginRegistrar) audio_player_registrar =
      vl_plugin_registry_get_registrar_for_plugin(registry, VL_PLUGIN_AUDIO_PLAYER);
  audio_player_plugin_register_with_registrar(audio_player_registrar);
  g_autoptr(VlPluginRegistrar) crash_report_registrar =
      vl_plugin_registry_get_registrar_for_plugin(registry, VL_PLUGIN_CRASH_REPORT);
  crash_report_plugin_register_with_registrar(crash_report_registrar);
  g_autoptr(VlPluginRegistrar) url_launcher_registrar =
      vl_plugin_registry_get_registrar_for_plugin(registry, VL_PLUGIN_URL_LAUNCHER);
  url_launcher_plugin_register_with_registrar(url_launcher_registrar);
}

// The service is published together with its matching free function, so whoever holds the table
// can release it without knowing its type.
void audio_player_plugin_register_with_registrar(VlPluginRegistrar* registrar) {
  vl_plugin_registrar_publish_service(registrar, VL_SERVICE_AUDIO_PLAYER,
                                      vellisar::newAudioPlayerService(),
                                      vellisar::freeAudioPlayerService);
}

// No service is published under this plug-in; it only takes its place in the order.
void crash_report_plugin_register_with_registrar(VlPluginRegistrar*) {}

void url_launcher_plugin_register_with_registrar(VlPluginRegistrar* registrar) {
  vl_plugin_registrar_publish_service(registrar, VL_SERVICE_URL_LAUNCHER,
                                      vellisar::newUrlLauncherService(),
                                      vellisar::freeUrlLauncherService);
}
