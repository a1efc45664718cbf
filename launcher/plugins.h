#pragma once
#include "embedding/plugin_registry.h"

G_BEGIN_DECLS

// Registers the native plug-ins in the order audio player, crash report, URL launcher.
void vellisar_register_plugins(VlPluginRegistry* registry);

void audio_player_plugin_register_with_registrar(VlPluginRegistrar* registrar);
void crash_report_plugin_register_with_registrar(VlPluginRegistrar* registrar);
void url_launcher_plugin_register_with_registrar(VlPluginRegistrar* registrar);

G_END_DECLS
