/*
 * Runs the program as a GTK application whose window holds the embedded view. The local command
 * line handler stores the arguments, registers the application and activates it; activation then
 * builds the window, the title bar and the view from those arguments. The window stays hidden
 * until the view emits its "first-frame" signal, so activation must connect that signal before it
 * realizes the view.
 */
#include "launcher/my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "embedding/project.h"
#include "embedding/view.h"
#include "launcher/plugins.h"
#include "launcher/title_bar.h"
#include "platform/data_directory.h"

struct _MyApplication {
  GtkApplication parent_instance;
  // Owned, null-terminated, and without the program name. The command line handler fills it before
  // activation reads it.
  char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static void first_frame_cb(MyApplication*, VlView* view) {
  // Nothing else shows the window, so it first appears with a drawn view instead of an empty
  // frame.
  gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

static vellisar::TitleBarKind title_bar_for(GtkWindow* window) {
  GdkScreen* screen = gtk_window_get_screen(window);
  bool isX11 = false;
  const char* wmName = nullptr;
#ifdef GDK_WINDOWING_X11
  // A build with X11 support can still run on another GDK backend such as Wayland, so the screen's
  // type is checked before the X11-only call. Without that support isX11 stays false and a header
  // bar is chosen.
  if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
    isX11 = true;
    wmName = gdk_x11_screen_get_window_manager_name(screen);
  }
#endif
  return vellisar::chooseTitleBar(screen != nullptr, isX11, wmName);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (title_bar_for(window) == vellisar::TitleBarKind::plainTitle) {
    gtk_window_set_title(window, "vellisar");
  } else {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    // Showing the window later does not show its children, so the header bar and the view are each
    // shown here.
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, "vellisar");
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    // GTK expects a custom title bar to be set before the window is shown.
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  }

  gtk_window_set_default_size(window, 1280, 720);

  VlProject* project = vl_project_new();
  vl_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

  VlView* view = vl_view_new(project);
  GdkRGBA background_color;
  gdk_rgba_parse(&background_color, "#000000");
  vl_view_set_background_color(view, &background_color);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The swapped connection passes self first and the view second, which is the parameter order of
  // first_frame_cb.
  g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
  // The window is still hidden, so showing the view did not realize it. This creates the GDK
  // resources of the view and its parents now.
  gtk_widget_realize(GTK_WIDGET(view));

  vellisar_register_plugins(VL_PLUGIN_REGISTRY(view));
  g_object_unref(project);
}

// Returning TRUE tells GLib that the command line is fully handled, so GLib neither parses options
// nor activates by itself, and the exit status set here is used.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // With an empty vector (argc 0) there is no program name to skip.
  gchar** args = *arguments;
  // The arguments {"app", "--a", "b"} are stored as {"--a", "b"}.
  self->entrypoint_arguments = g_strdupv(args != nullptr && args[0] != nullptr ? args + 1 : args);
  // g_strdupv returns null for a null vector; a vector holding only its terminator replaces it, so
  // activation sees a valid empty list.
  if (self->entrypoint_arguments == nullptr) {
    self->entrypoint_arguments = g_new0(gchar*, 1);
  }

  g_autoptr(GError) error = nullptr;
  // Registering also runs the startup handler, which has to come before activation.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  // The parent's startup initializes GTK, so leaving out this call would break window creation.
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // GObject may run dispose more than once. Clearing the field to null keeps a second run from
  // freeing the vector again.
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

// GObject zero-fills new instances, so the argument vector starts as null and dispose also works
// without a command line.
static void my_application_init(MyApplication*) {}

// The program name is set first because GDK derives the window class from it. With the non-unique
// flag a second start runs as its own instance instead of activating the first one.
MyApplication* my_application_new() {
  // A literal, so data() is terminated.
  g_set_prgname(vellisar::kApplicationId.data());
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id",
                                     vellisar::kApplicationId.data(), "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}
