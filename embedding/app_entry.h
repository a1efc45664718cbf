/* The one boundary between the launcher's embedding and the application library. Plain C so
 * that the library needs no symbol of the launcher: everything reaches it through the host. */
#pragma once
#include <gtk/gtk.h>

G_BEGIN_DECLS

#define VL_APP_ENTRY_SYMBOL "vellisar_app_main"
#define VL_APP_HOST_ABI_VERSION 1

typedef void (*VlFrameCallback)(gpointer user_data);

typedef struct {
  int abi_version;
  gpointer view;
  /* The entry-point arguments: everything after the program name, NULL-terminated. */
  int argc;
  char** argv;
  const char* assets_path;
  /* While any hold is outstanding the first frame is not shown. */
  void (*hold_first_frame)(gpointer view);
  void (*release_first_frame)(gpointer view);
  /* The view shows `widget` as its only child. */
  void (*set_root_widget)(gpointer view, GtkWidget* widget);
  /* The service a plug-in published under `name`, or NULL. */
  gpointer (*lookup_service)(gpointer view, const char* name);
  /* Runs `callback` once, right after the next frame of the view. */
  void (*add_post_frame_callback)(gpointer view, VlFrameCallback callback, gpointer user_data);
} VlAppHost;

/* The application library exports this under VL_APP_ENTRY_SYMBOL. The host outlives the call. */
typedef void (*VlAppEntryFunc)(const VlAppHost* host);

G_END_DECLS
