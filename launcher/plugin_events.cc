/*
 * Carries a plug-in event to the thread running the given main context, by wrapping it in a
 * one-shot idle source. The weak sink is locked only at delivery.
 */
#include "launcher/plugin_events.h"

#include "base/guard.h"

namespace vellisar {
namespace {

struct PostedEvent {
  std::weak_ptr<PluginEventSink> sink;
  // Only the pointer is kept, so the text must outlive delivery, as a string literal does.
  const char* event;
  std::string argument;
};

gboolean deliverPosted(gpointer data) {
  guardCallback("plug-in event", [data] {
    auto* posted = static_cast<PostedEvent*>(data);
    if (auto sink = posted->sink.lock()) sink->send(posted->event, posted->argument);
  });
  return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<PostedEvent*>(data); }

}  // namespace

void postPluginEvent(GMainContext* context, std::weak_ptr<PluginEventSink> sink, const char* event,
                     std::string argument) {
  auto* posted = new PostedEvent{std::move(sink), event, std::move(argument)};
  GSource* source = g_idle_source_new();
  // GLib calls freePosted when the source is destroyed, even if it never ran.
  g_source_set_callback(source, deliverPosted, posted, freePosted);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace vellisar
