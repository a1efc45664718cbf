#include <gtkmm.h>

#include "app/sound_effects.h"
#include "base/guard.h"
#include "embedding/app_entry.h"
#include "embedding/plugin_services.h"

// The application's one entry point, called by the launcher's view once the plug-ins are
// registered.
extern "C" __attribute__((visibility("default"))) void vellisar_app_main(const VlAppHost* host) {
  vellisar::guardCallback("application start", [host] {
    Gtk::Main::init_gtkmm_internals();
    vellisar::installSoundEffects(
        static_cast<VlPluginService*>(host->lookup_service(host->view, VL_SERVICE_AUDIO_PLAYER)),
        host->assets_path);
    host->hold_first_frame(host->view);
    auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    host->set_root_widget(host->view, GTK_WIDGET(root->gobj()));
    host->release_first_frame(host->view);
  });
}
