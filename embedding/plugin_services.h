#pragma once
#include <glib.h>

G_BEGIN_DECLS

/* A published plug-in service: a method call with a text argument and a text result, as a
 * native plug-in answers the application. The result is freed with g_free; on failure NULL is
 * returned and `error` set. */
typedef struct {
  gpointer self;
  gchar* (*call)(gpointer self, const gchar* method, const gchar* argument, GError** error);
} VlPluginService;

#define VL_PLUGIN_AUDIO_PLAYER "audio_player"
#define VL_PLUGIN_CRASH_REPORT "crash_report"
#define VL_PLUGIN_URL_LAUNCHER "url_launcher"

/* Service names the plug-ins publish. */
#define VL_SERVICE_AUDIO_PLAYER "vellisar/audio_player"
#define VL_SERVICE_URL_LAUNCHER "vellisar/url_launcher"

G_END_DECLS
