/*
 * Holds the launch settings of one application: where its assets and library lie and which
 * arguments it gets. A new object takes defaults from the running executable's folder, and the
 * setters replace them with copies. The getters lend the object's own memory, so a returned
 * pointer lasts only until the matching setter runs or the object is finalized.
 */
#include "embedding/project.h"

struct _VlProject {
  GObject parent_instance;
  gchar* assets_path;
  gchar* library_path;
  gchar** arguments;
};

G_DEFINE_TYPE(VlProject, vl_project, G_TYPE_OBJECT)

static void vl_project_finalize(GObject* object) {
  VlProject* self = VL_PROJECT(object);
  g_free(self->assets_path);
  g_free(self->library_path);
  g_strfreev(self->arguments);
  // The parent's finalize goes last, as it leads to the release of the instance that holds these
  // fields.
  G_OBJECT_CLASS(vl_project_parent_class)->finalize(object);
}

static void vl_project_class_init(VlProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = vl_project_finalize;
}

static void vl_project_init(VlProject* self) {
  gchar* dir = vl_executable_dir();
  self->assets_path = g_build_filename(dir, "data", "assets", nullptr);
  self->library_path = g_build_filename(dir, "lib", "libgameapp.so", nullptr);
  // One zeroed pointer is just the NULL terminator, so an unset list has length 0.
  self->arguments = g_new0(gchar*, 1);
  g_free(dir);
}

VlProject* vl_project_new(void) { return VL_PROJECT(g_object_new(VL_TYPE_PROJECT, nullptr)); }

const gchar* vl_project_get_assets_path(VlProject* project) { return project->assets_path; }

void vl_project_set_assets_path(VlProject* project, const gchar* path) {
  g_free(project->assets_path);
  project->assets_path = g_strdup(path);
}

const gchar* vl_project_get_application_library_path(VlProject* project) {
  return project->library_path;
}

void vl_project_set_application_library_path(VlProject* project, const gchar* path) {
  g_free(project->library_path);
  project->library_path = g_strdup(path);
}

void vl_project_set_entrypoint_arguments(VlProject* project, char** arguments) {
  g_strfreev(project->arguments);
  project->arguments = arguments != nullptr ? g_strdupv(arguments) : g_new0(gchar*, 1);
}

gchar** vl_project_get_entrypoint_arguments(VlProject* project) { return project->arguments; }

// /opt/game/bin/app gives /opt/game/bin; if the link can't be read, the current folder is used.
gchar* vl_executable_dir(void) {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return g_get_current_dir();
  gchar* dir = g_path_get_dirname(exe);
  g_free(exe);
  return dir;
}
