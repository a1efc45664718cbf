#include <gtkmm.h>

#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/host_binding.h"
#include "base/guard.h"
#include "embedding/app_entry.h"
#include "platform/app_fonts.h"

// The application's one entry point, called by the launcher's view once the plug-ins are
// registered.
extern "C" __attribute__((visibility("default"))) void vellisar_app_main(const VlAppHost* host) {
  vellisar::guardCallback("application start", [host] {
    using namespace vellisar;
    Gtk::Main::init_gtkmm_internals();
    static HostBinding binding(host);
    setUiBinding(&binding);
    setFrameCallbacks(&binding);
    holdFirstFrame(binding);
    registerAppFonts(binding.assetsDirectory() / "fonts");
    installAppTheme(Gdk::Screen::get_default());
    Navigator::RouteTable routes = appRoutes();
    routes["/game"] = emptyPage("/game");
    routes["/multiplayer"] = emptyPage("/multiplayer");
    AppRootOptions options;
    options.routes = std::move(routes);
    options.splashIcon = binding.assetsDirectory() / "icon" / "vellisar_splash_icon.png";
    options.releaseFirstFrame = [] { releaseFirstFrame(); };
    auto* root = new AppRoot(SettingsStore::instance(), std::move(options));
    binding.attachRoot(*Gtk::manage(root));
  });
}
