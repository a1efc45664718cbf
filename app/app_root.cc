/*
 * Assembles the interface from the inside out, the navigator within the dialog layer within the
 * splash, and packs the outermost into the root. A settings change runs rebuild, which works out
 * the locale, reloads the strings if it differs and then notifies rebuilt_. RootRebuildListener
 * passes that notice on while its widget is realized, finding the root by walking up the widget's
 * parents.
 */
#include "app/app_root.h"

#include "base/errors.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "l10n/language_choice.h"

namespace vellisar {

AppRoot::AppRoot(SettingsStore& settings, AppRootOptions options)
    : AppThemeScope(kAppTheme), settings_(settings), options_(std::move(options)) {
  set_name("app-root");
  // A scheduler given by the caller is not owned and must outlive the root; ownScheduler_ stays
  // empty then.
  if (options_.scheduler == nullptr) {
    ownScheduler_ = std::make_unique<GlibScheduler>();
    options_.scheduler = ownScheduler_.get();
  }
  if (options_.frames == nullptr) options_.frames = &frameCallbacks();
  if (!options_.preferredLocales)
    options_.preferredLocales = [] { return platformPreferredLocales(); };

  // Pages may read their texts while they are built, so the catalogue must be loaded before the
  // navigator makes the first one.
  locale_ = resolveLocale();
  AppStrings::load(locale_);
  navigator_ = std::make_unique<Navigator>(options_.routes, kInitialRoute);
  dialogs_ = std::make_unique<DialogLayer>(*navigator_);
  splash_ = std::make_unique<SplashOverlay>(*dialogs_, options_.splashIcon, *options_.scheduler,
                                            *options_.frames, options_.releaseFirstFrame);
  pack_start(*splash_, Gtk::PACK_EXPAND_WIDGET);
  splash_->show();
  back_ = std::make_unique<DesktopBack>(*this, *navigator_, *dialogs_);
  // Added last, so that no settings change can reach a half-built root.
  settingsListener_ = settings_.addListener([this] { rebuild(); });
}

AppRoot::~AppRoot() {
  settings_.removeListener(settingsListener_);
  // back_ was given the navigator and the dialog layer, and each layer the one inside it, so they
  // go in the reverse of the order they were made.
  back_.reset();
  // When GTK destroys the root (its window closed) the children are gone already.
  if (gobj() != nullptr && splash_->gobj() != nullptr && splash_->get_parent() == this) {
    remove(*splash_);
  }
  splash_.reset();
  dialogs_.reset();
  navigator_.reset();
}

AppRoot* AppRoot::of(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* root = dynamic_cast<AppRoot*>(w)) return root;
  }
  return nullptr;
}

RootRebuildListener::RootRebuildListener(Gtk::Widget& widget, const char* where,
                                         std::function<void()> apply)
    : widget_(widget), where_(where), apply_(std::move(apply)) {
  realized_ = widget_.signal_realize().connect([this] { listen(); });
  unrealized_ = widget_.signal_unrealize().connect([this] { stop(); });
  // A widget that is realized already sends no signal now, so listening starts here.
  if (widget_.get_realized()) listen();
}

RootRebuildListener::~RootRebuildListener() {
  realized_.disconnect();
  unrealized_.disconnect();
  stop();
}

void RootRebuildListener::listen() {
  // listener_ holds a single id, so a second registration would lose the first.
  if (rebuilt_) return;
  if (AppRoot* root = AppRoot::of(widget_)) {
    rebuilt_ = &root->rebuilt();
    listener_ = rebuilt_->addListener([this] { guardCallback(where_, apply_); });
  }
}

void RootRebuildListener::stop() {
  if (rebuilt_) rebuilt_->removeListener(listener_);
  rebuilt_ = nullptr;
}

Locale AppRoot::resolveLocale() const {
  const auto preferred = options_.preferredLocales();
  return resolveAppLocale(settings_.language(), preferred);
}

std::string AppRoot::title() const { return AppStrings::current().aboutAppName(); }

void AppRoot::rebuild() {
  // The catalogue is loaded again only when the locale changes.
  const Locale locale = resolveLocale();
  if (!(locale == locale_)) {
    locale_ = locale;
    AppStrings::load(locale_);
  }
  ++rebuildCount_;
  rebuilt_.notify();
}

const ScreenContext& screenContextOf(const Gtk::Widget& widget) {
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* context = dynamic_cast<ScreenContext*>(w)) return *context;
  }
  throw StateError("no screen context above the widget");
}

}  // namespace vellisar
