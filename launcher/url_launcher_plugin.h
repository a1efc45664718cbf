#pragma once
#include "embedding/plugin_services.h"

namespace vellisar {

// The URL launcher service (calls listed with VL_SERVICE_URL_LAUNCHER). It opens only http and
// https addresses, anything else could make the desktop run a local program, and never waits
// for the desktop's handler on the main loop.
VlPluginService* newUrlLauncherService();
void freeUrlLauncherService(gpointer service);

}  // namespace vellisar
