#pragma once
#include <glib-object.h>

G_BEGIN_DECLS

/* What a plug-in gets to register itself: it publishes named services that the application
 * reaches through the host's lookup_service. */
#define VL_TYPE_PLUGIN_REGISTRAR (vl_plugin_registrar_get_type())
G_DECLARE_FINAL_TYPE(VlPluginRegistrar, vl_plugin_registrar, VL, PLUGIN_REGISTRAR, GObject)

const gchar* vl_plugin_registrar_get_plugin_name(VlPluginRegistrar* registrar);
/* The registry takes `service`; `destroy` (may be NULL) frees it with the registry. */
void vl_plugin_registrar_publish_service(VlPluginRegistrar* registrar, const gchar* service_name,
                                         gpointer service, GDestroyNotify destroy);

/* Anything that hands out registrars by plug-in name; the view is one. */
#define VL_TYPE_PLUGIN_REGISTRY (vl_plugin_registry_get_type())
G_DECLARE_INTERFACE(VlPluginRegistry, vl_plugin_registry, VL, PLUGIN_REGISTRY, GObject)

struct _VlPluginRegistryInterface {
  GTypeInterface g_iface;
  VlPluginRegistrar* (*get_registrar_for_plugin)(VlPluginRegistry* registry, const gchar* name);
};

/* Returns a new reference. */
VlPluginRegistrar* vl_plugin_registry_get_registrar_for_plugin(VlPluginRegistry* registry,
                                                               const gchar* name);

/* The store of published services behind a registry. */
typedef struct _VlServiceTable VlServiceTable;
VlServiceTable* vl_service_table_new(void);
void vl_service_table_free(VlServiceTable* table);
gpointer vl_service_table_lookup(VlServiceTable* table, const gchar* service_name);
/* A registrar for `plugin_name` that publishes into `table`; the table must outlive it. */
VlPluginRegistrar* vl_plugin_registrar_new(VlServiceTable* table, const gchar* plugin_name);

G_END_DECLS
