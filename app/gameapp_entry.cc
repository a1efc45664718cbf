#include <gtkmm.h>

#include <utility>

#include "app/app_routes.h"
#include "app/external_links.h"
#include "app/first_frame.h"
#include "app/host_binding.h"
#include "app/menu_screen.h"
#include "app/saved_match_store.h"
#include "app/settings_store.h"
#include "app/sound_effects.h"
#include "app/startup.h"
#include "base/guard.h"
#include "embedding/app_entry.h"
#include "embedding/plugin_services.h"
#include "online/multiplayer_screen.h"
#include "table/card_art.h"
#include "table/cheats_sheet.h"
#include "table/game_log.h"
#include "table/log_openers.h"
#include "table/table_screen.h"

namespace {

// Every route of the application: the shell's own and the table's and lobby's screens.
vellisar::Navigator::RouteTable allRoutes() {
  using namespace vellisar;
  Navigator::RouteTable routes = appRoutes();
  installLogOpeners(GameLog::instance(), SettingsStore::instance());
  static GlibScheduler scheduler;
  TableScreenServices table;
  table.settings = &SettingsStore::instance();
  table.savedGames = &appSavedMatchStore();
  table.scheduler = &scheduler;
  table.art = &cardArt();
  if (UiBinding* binding = uiBinding()) table.assets = binding->assetsDirectory();
  table.menuScreen = inGameMenuPage(*table.settings, *table.savedGames,
                                    appMenuOptions(*table.settings, *table.savedGames));
  addTableRoutes(routes, std::move(table));
  routes["/multiplayer"] = [] {
    static GlibScheduler scheduler;
    MultiplayerScreenOptions options;
    options.clearSavedGame = [] { (void)appSavedMatchStore().removeGameState(); };
    options.gameMenu = [] {
      SettingsStore& settings = SettingsStore::instance();
      return std::make_shared<MenuScreen>(settings, appSavedMatchStore(), RunningGame::online,
                                          appMenuOptions(settings, appSavedMatchStore()));
    };
    return std::make_shared<MultiplayerScreen>(SettingsStore::instance(), scheduler, cardArt(),
                                               std::move(options));
  };
  return routes;
}

// The application runner's loads that run beside the start of the interface.
vellisar::AppRunnerSteps runnerHooks() {
  vellisar::AppRunnerSteps steps;
  steps.loadCardArt = [] { (void)vellisar::loadCardArt(); };  // later users share the load
  steps.preloadSounds = [] { vellisar::preloadSounds(); };
  return steps;
}

// What the application holds of the launcher's view and its plug-in services.
struct ViewServices {
  explicit ViewServices(const VlAppHost* host)
      : links(static_cast<VlPluginService*>(
            host->lookup_service(host->view, VL_SERVICE_URL_LAUNCHER))),
        binding(host) {}

  vellisar::PluginUrlLauncher links;
  vellisar::HostBinding binding;
};

ViewServices* viewServices = nullptr;

// The view frees its services when it is finalized, and a closed window takes the view with
// it long before exit()'s handlers run. So everything that holds a service is let go here,
// once the view's children (the screens) are destroyed and while the services still exist.
void releaseViewServices(gpointer, GObject*) {
  using namespace vellisar;
  setUrlLauncher(nullptr);
  uninstallSoundEffects();
  setFrameCallbacks(nullptr);
  setUiBinding(nullptr);
  delete std::exchange(viewServices, nullptr);
}

}  // namespace

// The application's one entry point, called by the launcher's view once the plug-ins are
// registered. Its arguments are not read.
extern "C" __attribute__((visibility("default"))) void vellisar_app_main(const VlAppHost* host) {
  vellisar::guardCallback("application start", [host] {
    using namespace vellisar;
    Gtk::Main::init_gtkmm_internals();
    installSoundEffects(
        static_cast<VlPluginService*>(host->lookup_service(host->view, VL_SERVICE_AUDIO_PLAYER)),
        host->assets_path);
    viewServices = new ViewServices(host);
    g_object_weak_ref(G_OBJECT(host->view), releaseViewServices, nullptr);
    setUrlLauncher(&viewServices->links);
    installTableCheats();
    setUiBinding(&viewServices->binding);
    setFrameCallbacks(&viewServices->binding);
    startApplication(viewServices->binding, allRoutes(), runnerHooks());
  });
}
