#pragma once
#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "app/app_theme.h"
#include "app/desktop_back.h"
#include "app/settings_store.h"
#include "app/splash_overlay.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "l10n/locale.h"
#include "l10n/screen_context.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/frame_callbacks.h"
#include "toolkit/navigator.h"

namespace vellisar {

inline constexpr const char* kInitialRoute = "/";

// What the root needs of its surroundings. The routes come from the library's entry point,
// which knows every screen; the splash icon is None in tests that want no file.
struct AppRootOptions {
  Navigator::RouteTable routes;
  std::filesystem::path splashIcon;
  Scheduler* scheduler = nullptr;    // the GLib loop's when null
  FrameCallbacks* frames = nullptr;  // frameCallbacks() when null
  std::function<void()> releaseFirstFrame = [] {};
  // How the desktop's preferred locales are read (for the language setting system).
  std::function<std::vector<Locale>()> preferredLocales;
};

// The root of the interface: the theme's scope, the screen context with the locale of the
// language setting, the start-up splash over the dialog layer over the navigator. It follows
// the settings store: a change of the locale loads the new catalogue and announces it, and
// the pages refresh in place; the splash runs once and is never replayed.
class AppRoot : public AppThemeScope, public ScreenContext {
 public:
  AppRoot(SettingsStore& settings, AppRootOptions options);
  ~AppRoot() override;

  static AppRoot* of(const Gtk::Widget& widget);

  Locale locale() const override { return locale_; }
  // The application's title in the current language (the window keeps the launcher's title).
  std::string title() const;

  Navigator& navigator() { return *navigator_; }
  DialogLayer& dialogs() { return *dialogs_; }
  SplashOverlay& splash() { return *splash_; }
  // Announced after every rebuild for a settings change, once the new locale is loaded.
  Notifier& rebuilt() { return rebuilt_; }
  int rebuildCount() const { return rebuildCount_; }

 private:
  void rebuild();
  Locale resolveLocale() const;

  SettingsStore& settings_;
  AppRootOptions options_;
  std::unique_ptr<GlibScheduler> ownScheduler_;
  Locale locale_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> dialogs_;
  std::unique_ptr<SplashOverlay> splash_;
  std::unique_ptr<DesktopBack> back_;
  ListenerId settingsListener_ = 0;
  Notifier rebuilt_;
  int rebuildCount_ = 0;
};

// Calls `apply` after each rebuild of the root that `widget` sits in, while the widget is
// realized. It lets go when the widget leaves the window, so a page released on a later turn,
// after its root may be gone, has nothing left to touch.
class RootRebuildListener {
 public:
  RootRebuildListener(Gtk::Widget& widget, const char* where, std::function<void()> apply);
  RootRebuildListener(const RootRebuildListener&) = delete;
  RootRebuildListener& operator=(const RootRebuildListener&) = delete;
  ~RootRebuildListener();

 private:
  void listen();
  void stop();

  Gtk::Widget& widget_;
  const char* where_;
  std::function<void()> apply_;
  Notifier* rebuilt_ = nullptr;
  ListenerId listener_ = 0;
  sigc::connection realized_;
  sigc::connection unrealized_;
};

// The screen context above `widget` (the AppRoot or a test's); a StateError without one.
const ScreenContext& screenContextOf(const Gtk::Widget& widget);

}  // namespace vellisar
