/*
 * Keeps published services in a hash table by name and gives each plug-in a registrar object that
 * writes into it. Publishing wraps the service pointer and its destroy function in a record the
 * table owns, and lookup hands back the bare pointer, still owned by the table. Registrars only
 * borrow the table, so several can share one.
 */
#include "embedding/plugin_registry.h"

struct _VlServiceTable {
  GHashTable* services;  // name -> Service*
};

namespace {
struct Service {
  gpointer data;
  GDestroyNotify destroy;
};

void freeService(gpointer p) {
  auto* s = static_cast<Service*>(p);
  // Without a destroy function the data stays with its publisher and only the record is freed.
  if (s->destroy != nullptr) s->destroy(s->data);
  g_free(s);
}
}  // namespace

VlServiceTable* vl_service_table_new(void) {
  auto* table = g_new0(VlServiceTable, 1);
  table->services = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, freeService);
  return table;
}

void vl_service_table_free(VlServiceTable* table) {
  if (table == nullptr) return;
  g_hash_table_destroy(table->services);
  g_free(table);
}

gpointer vl_service_table_lookup(VlServiceTable* table, const gchar* service_name) {
  auto* s = static_cast<Service*>(g_hash_table_lookup(table->services, service_name));
  // Null means either an unknown name or a service published with null data.
  return s != nullptr ? s->data : nullptr;
}

struct _VlPluginRegistrar {
  GObject parent_instance;
  VlServiceTable* table;
  gchar* plugin_name;
};

G_DEFINE_TYPE(VlPluginRegistrar, vl_plugin_registrar, G_TYPE_OBJECT)

static void vl_plugin_registrar_finalize(GObject* object) {
  g_free(VL_PLUGIN_REGISTRAR(object)->plugin_name);
  G_OBJECT_CLASS(vl_plugin_registrar_parent_class)->finalize(object);
}

static void vl_plugin_registrar_class_init(VlPluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = vl_plugin_registrar_finalize;
}

static void vl_plugin_registrar_init(VlPluginRegistrar*) {}

VlPluginRegistrar* vl_plugin_registrar_new(VlServiceTable* table, const gchar* plugin_name) {
  auto* self = VL_PLUGIN_REGISTRAR(g_object_new(VL_TYPE_PLUGIN_REGISTRAR, nullptr));
  self->table = table;
  self->plugin_name = g_strdup(plugin_name);
  return self;
}

const gchar* vl_plugin_registrar_get_plugin_name(VlPluginRegistrar* registrar) {
  return registrar->plugin_name;
}

void vl_plugin_registrar_publish_service(VlPluginRegistrar* registrar, const gchar* service_name,
                                         gpointer service, GDestroyNotify destroy) {
  auto* s = g_new0(Service, 1);
  s->data = service;
  s->destroy = destroy;
  // Publishing a name again replaces the entry: the earlier service is destroyed at once through
  // freeService, so pointers looked up before then must not be used.
  g_hash_table_insert(registrar->table->services, g_strdup(service_name), s);
}

G_DEFINE_INTERFACE(VlPluginRegistry, vl_plugin_registry, G_TYPE_OBJECT)

static void vl_plugin_registry_default_init(VlPluginRegistryInterface*) {}

VlPluginRegistrar* vl_plugin_registry_get_registrar_for_plugin(VlPluginRegistry* registry,
                                                               const gchar* name) {
  // The interface sets no default, so an implementer must fill this slot before the call.
  return VL_PLUGIN_REGISTRY_GET_IFACE(registry)->get_registrar_for_plugin(registry, name);
}
