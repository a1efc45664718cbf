/*
 * Runs an application library inside a GTK widget and reports when its first frame is done.
 * Realizing the view queues an idle load, which opens the library, fills the host table and calls
 * the entry point; the application calls back through that table to set its root widget, hold the
 * first frame or wait for a frame. A timer ticks frames while the view is unmapped and the frame
 * clock does so once it is mapped, and both go through frame_done. The view's fields are shared
 * without locks, so all of this belongs on the GTK main thread.
 */
#include "embedding/view.h"

#include <dlfcn.h>

#include <cstdlib>

#include "embedding/app_entry.h"

namespace {
// Until the window is shown it has no frame clock, so the view ticks frames itself.
constexpr guint kOwnFrameIntervalMs = 16;

struct PostFrameCallback {
  VlFrameCallback callback;
  gpointer user_data;
};
}  // namespace

struct _VlView {
  GtkBin parent_instance;
  VlProject* project;
  GdkRGBA background;
  VlServiceTable* services;
  // Kept in the view, not on the stack, so the pointer given to the entry point outlives that
  // call.
  VlAppHost host;
  void* library;
  // In this id and the next two, 0 means nothing is scheduled; they are tested before scheduling
  // so that no source is added twice.
  guint load_source;
  guint frame_source;
  guint tick_id;
  int holds;
  gboolean entry_ran;
  gboolean first_frame_emitted;
  GArray* post_frame;  // PostFrameCallback
};

enum { SIGNAL_FIRST_FRAME, SIGNAL_COUNT };
static guint view_signals[SIGNAL_COUNT];

static void vl_view_registry_iface_init(VlPluginRegistryInterface* iface);

G_DEFINE_TYPE_WITH_CODE(VlView, vl_view, GTK_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(VL_TYPE_PLUGIN_REGISTRY, vl_view_registry_iface_init))

static VlPluginRegistrar* vl_view_get_registrar(VlPluginRegistry* registry, const gchar* name) {
  // Each registrar gets the view's one service table, which is also where vl_view_lookup_service
  // searches.
  return vl_plugin_registrar_new(VL_VIEW(registry)->services, name);
}

static void vl_view_registry_iface_init(VlPluginRegistryInterface* iface) {
  iface->get_registrar_for_plugin = vl_view_get_registrar;
}

static void run_post_frame_callbacks(VlView* self) {
  if (self->post_frame->len == 0) return;
  // The list is swapped out before the loop, so a callback that asks for another frame lands in
  // the new array and waits for the next tick instead of growing the array being walked.
  GArray* due = self->post_frame;
  self->post_frame = g_array_new(FALSE, FALSE, sizeof(PostFrameCallback));
  for (guint i = 0; i < due->len; ++i) {
    auto& cb = g_array_index(due, PostFrameCallback, i);
    cb.callback(cb.user_data);
  }
  g_array_free(due, TRUE);
}

// One frame has been produced: report the first one, then run what waits for a frame.
static void frame_done(VlView* self) {
  // The flag is set before the signal goes out, so a handler that causes another frame can't emit
  // it again.
  if (!self->first_frame_emitted && self->entry_ran && self->holds == 0) {
    self->first_frame_emitted = TRUE;
    g_signal_emit(self, view_signals[SIGNAL_FIRST_FRAME], 0);
  }
  run_post_frame_callbacks(self);
}

static gboolean needs_frames(VlView* self) {
  return (self->entry_ran && !self->first_frame_emitted && self->holds == 0) ||
         self->post_frame->len > 0;
}

static gboolean own_frame_tick(gpointer data);
static gboolean clock_tick(GtkWidget* widget, GdkFrameClock*, gpointer);

// Frames come from the frame clock once the view is mapped, else from the view's own timer;
// either runs only while something waits for a frame.
static void schedule_frames(VlView* self) {
  if (!needs_frames(self)) return;
  if (gtk_widget_get_mapped(GTK_WIDGET(self))) {
    // tick_id stays set while clock_tick runs, so a callback that asks for a frame adds no second
    // tick callback.
    if (self->tick_id == 0) {
      self->tick_id = gtk_widget_add_tick_callback(GTK_WIDGET(self), clock_tick, nullptr, nullptr);
    }
  } else if (self->frame_source == 0) {
    self->frame_source = g_timeout_add(kOwnFrameIntervalMs, own_frame_tick, self);
  }
}

static gboolean own_frame_tick(gpointer data) {
  auto* self = VL_VIEW(data);
  // Cleared first, so that callbacks run by frame_done can start a new timer or map the view
  // without removing this source, which ends itself through its return value.
  self->frame_source = 0;
  // A handler may drop the last outside reference; this one keeps the view alive until
  // schedule_frames is done.
  g_object_ref(self);
  frame_done(self);
  schedule_frames(self);
  g_object_unref(self);
  return G_SOURCE_REMOVE;
}

static gboolean clock_tick(GtkWidget* widget, GdkFrameClock*, gpointer) {
  auto* self = VL_VIEW(widget);
  frame_done(self);
  if (needs_frames(self)) return G_SOURCE_CONTINUE;
  self->tick_id = 0;
  return G_SOURCE_REMOVE;
}

static void host_hold(gpointer view) { vl_view_hold_first_frame(VL_VIEW(view)); }
static void host_release(gpointer view) { vl_view_release_first_frame(VL_VIEW(view)); }
static gpointer host_lookup(gpointer view, const char* name) {
  return vl_view_lookup_service(VL_VIEW(view), name);
}
static void host_set_root(gpointer view, GtkWidget* widget) {
  GtkBin* bin = GTK_BIN(view);
  // A GtkBin holds one child, so the old root must go before the new one is added.
  if (GtkWidget* old = gtk_bin_get_child(bin)) gtk_container_remove(GTK_CONTAINER(bin), old);
  gtk_container_add(GTK_CONTAINER(bin), widget);
  gtk_widget_show(widget);
}
static void host_add_post_frame(gpointer view, VlFrameCallback callback, gpointer user_data) {
  PostFrameCallback cb{callback, user_data};
  g_array_append_val(VL_VIEW(view)->post_frame, cb);
  schedule_frames(VL_VIEW(view));
}

[[noreturn]] static void fail_to_start(const char* what, const char* detail) {
  g_printerr("vellisar: %s: %s\n", what, detail != nullptr ? detail : "unknown error");
  std::exit(EXIT_FAILURE);
}

static gboolean load_application(gpointer data) {
  auto* self = VL_VIEW(data);
  // This idle source ends when the function returns, so dispose must not find its id and try to
  // remove it.
  self->load_source = 0;
  const gchar* path = vl_project_get_application_library_path(self->project);
  // RTLD_NOW makes unresolved functions fail here, with a message, instead of in the middle of a
  // run.
  self->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (self->library == nullptr) fail_to_start("cannot load the application library", dlerror());
  auto entry = reinterpret_cast<VlAppEntryFunc>(dlsym(self->library, VL_APP_ENTRY_SYMBOL));
  if (entry == nullptr) {
    fail_to_start("the application library has no entry point " VL_APP_ENTRY_SYMBOL, path);
  }

  gchar** args = vl_project_get_entrypoint_arguments(self->project);
  self->host.abi_version = VL_APP_HOST_ABI_VERSION;
  self->host.view = self;
  self->host.argc = static_cast<int>(g_strv_length(args));
  // The arguments and the assets path are lent by the project, so its setters must not replace
  // them while the application still reads them.
  self->host.argv = args;
  self->host.assets_path = vl_project_get_assets_path(self->project);
  self->host.hold_first_frame = host_hold;
  self->host.release_first_frame = host_release;
  self->host.set_root_widget = host_set_root;
  self->host.lookup_service = host_lookup;
  self->host.add_post_frame_callback = host_add_post_frame;
  entry(&self->host);
  // Set only after the entry point returns: a hold taken and released inside it can't let the
  // first frame out early, since both needs_frames and frame_done test this flag.
  self->entry_ran = TRUE;
  schedule_frames(self);
  return G_SOURCE_REMOVE;
}

static void vl_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(vl_view_parent_class)->realize(widget);
  auto* self = VL_VIEW(widget);
  // A widget can be realized again after an unrealize; these two tests keep the entry point from
  // running twice.
  if (self->library == nullptr && self->load_source == 0) {
    self->load_source = g_idle_add(load_application, self);
  }
}

static void vl_view_map(GtkWidget* widget) {
  GTK_WIDGET_CLASS(vl_view_parent_class)->map(widget);
  auto* self = VL_VIEW(widget);
  // Hands over from the timer to the frame clock, so that the two don't both drive the view.
  if (self->frame_source != 0) {
    g_source_remove(self->frame_source);
    self->frame_source = 0;
  }
  schedule_frames(self);
}

static gboolean vl_view_draw(GtkWidget* widget, cairo_t* cr) {
  auto* self = VL_VIEW(widget);
  // The parent's draw paints the child, so the background has to go down before it.
  gdk_cairo_set_source_rgba(cr, &self->background);
  cairo_paint(cr);
  return GTK_WIDGET_CLASS(vl_view_parent_class)->draw(widget, cr);
}

static void vl_view_dispose(GObject* object) {
  auto* self = VL_VIEW(object);
  if (self->load_source != 0) g_source_remove(self->load_source);
  if (self->frame_source != 0) g_source_remove(self->frame_source);
  if (self->tick_id != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(self), self->tick_id);
  // Dispose can run more than once, so the ids are zeroed and the project pointer is cleared.
  self->load_source = self->frame_source = self->tick_id = 0;
  g_clear_object(&self->project);
  G_OBJECT_CLASS(vl_view_parent_class)->dispose(object);
}

static void vl_view_finalize(GObject* object) {
  auto* self = VL_VIEW(object);
  // Freed here and not in dispose, because child widgets destroyed by the parent's dispose may
  // still look up services.
  vl_service_table_free(self->services);
  g_array_free(self->post_frame, TRUE);
  // The library stays loaded: its code may still be referenced by destroyed widgets' vtables.
  G_OBJECT_CLASS(vl_view_parent_class)->finalize(object);
}

static void vl_view_class_init(VlViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = vl_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = vl_view_finalize;
  GTK_WIDGET_CLASS(klass)->realize = vl_view_realize;
  GTK_WIDGET_CLASS(klass)->draw = vl_view_draw;
  GTK_WIDGET_CLASS(klass)->map = vl_view_map;
  view_signals[SIGNAL_FIRST_FRAME] =
      g_signal_new("first-frame", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                   nullptr, G_TYPE_NONE, 0);
}

static void vl_view_init(VlView* self) {
  gtk_widget_set_has_window(GTK_WIDGET(self), FALSE);
  // The application's widgets inside take the focus; a focusable view would keep Tab to itself.
  gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
  self->background = GdkRGBA{0, 0, 0, 1};
  self->services = vl_service_table_new();
  self->post_frame = g_array_new(FALSE, FALSE, sizeof(PostFrameCallback));
}

VlView* vl_view_new(VlProject* project) {
  auto* self = VL_VIEW(g_object_new(VL_TYPE_VIEW, nullptr));
  // The view takes its own reference, so the caller remains free to drop its one.
  self->project = VL_PROJECT(g_object_ref(project));
  return self;
}

void vl_view_set_background_color(VlView* view, const GdkRGBA* color) {
  view->background = *color;
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

// Holds are counted: after two holds, the first release leaves 1 and the frame still waits.
void vl_view_hold_first_frame(VlView* view) { ++view->holds; }

void vl_view_release_first_frame(VlView* view) {
  // A release without a hold leaves the count at 0, so it can't cancel out a later hold.
  if (view->holds > 0) --view->holds;
  schedule_frames(view);
}

gboolean vl_view_first_frame_emitted(VlView* view) { return view->first_frame_emitted; }

gpointer vl_view_lookup_service(VlView* view, const gchar* service_name) {
  return vl_service_table_lookup(view->services, service_name);
}
