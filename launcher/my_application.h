#pragma once
#include <gtk/gtk.h>

G_BEGIN_DECLS

#define VELLISAR_APPLICATION_ID "net.vellisar.vellisar"

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

MyApplication* my_application_new(void);

G_END_DECLS
