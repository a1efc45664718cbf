/*
 * Ties each route name of the shell to a builder that makes its page, and wires up the settings
 * page's openers on the way. The stores are captured by reference, so they must outlive the
 * returned table, the menu options and the shared openers. Building a table overwrites those
 * openers, so the last table built decides which stores the agreements opener uses.
 */
#include "app/app_routes.h"

#include <gtkmm/box.h>

#include "app/about_dialog.h"
#include "app/agreements_screen.h"
#include "app/first_frame.h"
#include "app/menu_screen.h"
#include "app/rules_screen.h"
#include "app/saved_match_store.h"
#include "app/settings_screen.h"
#include "app/settings_store.h"

namespace vellisar {

Route::Builder emptyPage(const std::string& routeName) {
  // The name is captured by copy because the builder may run after the caller's string is gone;
  // "/game" names the widget "page/game".
  return [routeName] {
    auto page = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("page" + routeName);
    page->get_style_context()->add_class("screen");
    return page;
  };
}

MenuScreenOptions appMenuOptions(SettingsStore& settings, SavedMatchStore& savedGames) {
  MenuScreenOptions options;
  // Without a binding, the logo keeps its default value.
  if (UiBinding* binding = uiBinding()) {
    options.logo = binding->assetsDirectory() / "icon" / "vellisar_splash_icon.png";
  }
  options.settingsPage = [&settings, &savedGames](RunningGame running) {
    return settingsScreenPage(settings, savedGames, running);
  };
  return options;
}

Navigator::RouteTable appRoutes(SettingsStore& settings, SavedMatchStore& savedGames) {
  settingsOpeners().showAbout = [](Gtk::Widget& context) { (void)showAboutDialog(context); };
  Navigator::RouteTable routes;
  routes["/agreements"] = agreementsScreenPage(settings, savedGames, RunningGame::none);
  // The route above passes RunningGame::none; this opener hands on the caller's running game.
  settingsOpeners().agreementsPage = [&settings, &savedGames](RunningGame running) {
    return agreementsScreenPage(settings, savedGames, running);
  };
  routes["/rules"] = [&settings] {
    return std::make_shared<RulesScreen>(bundleAssets(), settings);
  };
  routes["/"] = [&settings, &savedGames] {
    return std::make_shared<MenuScreen>(settings, savedGames, RunningGame::none,
                                        appMenuOptions(settings, savedGames));
  };
  routes["/options"] = settingsScreenPage(settings, savedGames, RunningGame::none);
  return routes;
}

Navigator::RouteTable appRoutes() {
  return appRoutes(SettingsStore::instance(), appSavedMatchStore());
}

}  // namespace vellisar
