#include "launcher/plugins.h"

#include <gio/gio.h>

#include "embedding/plugin_services.h"

void vellisar_register_plugins(VlPluginRegistry* registry) {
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

namespace {

VlPluginService* newService(gchar* (*call)(gpointer, const gchar*, const gchar*, GError**)) {
  auto* service = g_new0(VlPluginService, 1);
  service->call = call;
  return service;
}

// Sound is played by the application itself; the native side only acknowledges for now.
gchar* audioPlayerCall(gpointer, const gchar* method, const gchar* argument, GError**) {
  g_message("audio_player: %s %s", method, argument != nullptr ? argument : "");
  return g_strdup("");
}

gchar* urlLauncherCall(gpointer, const gchar* method, const gchar* argument, GError** error) {
  if (g_strcmp0(method, "launch") != 0 || argument == nullptr) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "url_launcher: unknown call %s",
                method);
    return nullptr;
  }
  // Only web pages: anything else could make the desktop run a local program.
  if (!g_str_has_prefix(argument, "https://") && !g_str_has_prefix(argument, "http://")) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT,
                "url_launcher: refusing a link that is not a web page");
    return nullptr;
  }
  if (!g_app_info_launch_default_for_uri(argument, nullptr, error)) return nullptr;
  return g_strdup("true");
}

}  // namespace

void audio_player_plugin_register_with_registrar(VlPluginRegistrar* registrar) {
  vl_plugin_registrar_publish_service(registrar, VL_SERVICE_AUDIO_PLAYER,
                                      newService(audioPlayerCall), g_free);
}

void crash_report_plugin_register_with_registrar(VlPluginRegistrar*) {}

void url_launcher_plugin_register_with_registrar(VlPluginRegistrar* registrar) {
  vl_plugin_registrar_publish_service(registrar, VL_SERVICE_URL_LAUNCHER,
                                      newService(urlLauncherCall), g_free);
}
