#pragma once
#include <gtk/gtk.h>

#include "embedding/plugin_registry.h"
#include "embedding/project.h"

G_BEGIN_DECLS

/* The widget that hosts the application. Once realised it loads the project's application
 * library from an idle callback and runs its entry point. It emits "first-frame" once, after
 * the application's first frame, when no hold on that frame is outstanding. */
#define VL_TYPE_VIEW (vl_view_get_type())
G_DECLARE_FINAL_TYPE(VlView, vl_view, VL, VIEW, GtkBin)

VlView* vl_view_new(VlProject* project);
void vl_view_set_background_color(VlView* view, const GdkRGBA* color);

void vl_view_hold_first_frame(VlView* view);
void vl_view_release_first_frame(VlView* view);
gboolean vl_view_first_frame_emitted(VlView* view);

/* A service that a plug-in published through this view's registry, or NULL. */
gpointer vl_view_lookup_service(VlView* view, const gchar* service_name);

G_END_DECLS
