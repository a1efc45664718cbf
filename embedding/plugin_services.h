#pragma once
#include <glib.h>

G_BEGIN_DECLS

/* Where a service reports what happens after a call has returned (a late error, the end of
 * an asynchronous call). Always called on the main context. */
typedef void (*VlServiceEventSink)(gpointer user_data, const gchar* event, const gchar* argument);

/* A published plug-in service: a method call with a text argument and a text result, as a
 * native plug-in answers the application. The result is freed with g_free; on failure NULL is
 * returned and `error` set. `set_event_sink` (may be NULL for a service without events) names
 * the one receiver of the service's events; a NULL sink stops them. */
typedef struct {
  gpointer self;
  gchar* (*call)(gpointer self, const gchar* method, const gchar* argument, GError** error);
  void (*set_event_sink)(gpointer self, VlServiceEventSink sink, gpointer user_data);
} VlPluginService;

#define VL_PLUGIN_AUDIO_PLAYER "audio_player"
#define VL_PLUGIN_CRASH_REPORT "crash_report"
#define VL_PLUGIN_URL_LAUNCHER "url_launcher"

/* Service names the plug-ins publish. */
#define VL_SERVICE_AUDIO_PLAYER "vellisar/audio_player"
#define VL_SERVICE_URL_LAUNCHER "vellisar/url_launcher"

/* The audio player: "create_pool" {"file": path, "min": n, "max": m} -> pool id;
 * "play" and "dispose" with a pool id -> "". Event "error" with the message of a failure that
 * came after its call. */
/* The URL launcher: "launch" with an http(s) address -> request id; event "launched" with
 * {"request": id} or {"request": id, "error": message} once the desktop has answered. */

G_END_DECLS
