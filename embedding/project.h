#pragma once
#include <glib-object.h>

G_BEGIN_DECLS

#define VL_TYPE_PROJECT (vl_project_get_type())
G_DECLARE_FINAL_TYPE(VlProject, vl_project, VL, PROJECT, GObject)

/* A project with the default locations: lib/libgameapp.so and data/assets/ beside the
 * running executable. */
VlProject* vl_project_new(void);

const gchar* vl_project_get_assets_path(VlProject* project);
void vl_project_set_assets_path(VlProject* project, const gchar* path);
const gchar* vl_project_get_application_library_path(VlProject* project);
void vl_project_set_application_library_path(VlProject* project, const gchar* path);

/* Deep-copies `arguments` (NULL-terminated; NULL means none). */
void vl_project_set_entrypoint_arguments(VlProject* project, char** arguments);
/* Never NULL: an empty vector when no arguments were set. */
gchar** vl_project_get_entrypoint_arguments(VlProject* project);

/* The folder of the running executable (from /proc/self/exe). Free with g_free. */
gchar* vl_executable_dir(void);

G_END_DECLS
