/*
 * Hands web addresses to the desktop through GIO. A "launch" call returns a request number at
 * once, and the outcome follows as a "launched" event carrying the same number. A PendingLaunch
 * links the two and holds the sink weakly, so the service can be freed while a launch is still
 * running.
 */
#include "launcher/url_launcher_plugin.h"

#include <gio/gio.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/guard.h"
#include "launcher/plugin_events.h"

namespace vellisar {
namespace {

struct UrlLauncherPlugin {
  // The plug-in holds the lasting strong reference, so deleting it makes the weak ones in pending
  // launches expire.
  std::shared_ptr<PluginEventSink> sink = std::make_shared<PluginEventSink>();
  long nextRequest = 1;
};

struct PendingLaunch {
  std::weak_ptr<PluginEventSink> sink;
  long request;
};

void launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes over the object allocated in callUrlLauncher, so it is freed on each way out.
  std::unique_ptr<PendingLaunch> pending(static_cast<PendingLaunch*>(data));
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri_finish(result, &error);
  guardCallback("URL launcher answer", [&] {
    nlohmann::json answer = {{"request", pending->request}};
    // Only a failure has the "error" key; a successful request 3 is answered with {"request":3}.
    if (!ok) answer["error"] = error != nullptr ? error->message : "the link could not be opened";
    if (auto sink = pending->sink.lock()) {
      // An error message may hold invalid UTF-8, on which dump would throw by default; the replace
      // handler substitutes those bytes.
      sink->send("launched", answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  });
  if (error != nullptr) g_error_free(error);
}

bool isWebAddress(const char* url) {
  g_autofree gchar* scheme = g_uri_parse_scheme(url);
  return scheme != nullptr &&
         (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0);
}

gchar* callUrlLauncher(gpointer self, const gchar* method, const gchar* argument, GError** error) {
  auto* plugin = static_cast<UrlLauncherPlugin*>(self);
  if (g_strcmp0(method, "launch") != 0 || argument == nullptr) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "url_launcher: unknown call %s",
                method);
    return nullptr;
  }
  if (!isWebAddress(argument)) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT,
                "url_launcher: refusing a link that is not a web page");
    return nullptr;
  }
  // Numbers are used up only by accepted links, so the first one gets "1" even after refusals.
  const long request = plugin->nextRequest++;
  g_app_info_launch_default_for_uri_async(argument, nullptr, nullptr, launched,
                                          new PendingLaunch{plugin->sink, request});
  return g_strdup_printf("%ld", request);
}

// Overwrites the shared object instead of replacing the pointer, so launches already pending
// report to the new sink.
void setUrlLauncherSink(gpointer self, VlServiceEventSink sink, gpointer userData) {
  *static_cast<UrlLauncherPlugin*>(self)->sink = PluginEventSink{sink, userData};
}

}  // namespace

VlPluginService* newUrlLauncherService() {
  auto* service = g_new0(VlPluginService, 1);
  service->self = new UrlLauncherPlugin();
  service->call = callUrlLauncher;
  service->set_event_sink = setUrlLauncherSink;
  return service;
}

void freeUrlLauncherService(gpointer data) {
  auto* service = static_cast<VlPluginService*>(data);
  // The plug-in came from new and the service from g_new0, so each needs its own way of freeing.
  delete static_cast<UrlLauncherPlugin*>(service->self);
  g_free(service);
}

}  // namespace vellisar
