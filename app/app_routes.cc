#include "app/app_routes.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "app/rules_screen.h"
#include "app/settings_store.h"
#include "base/guard.h"

namespace vellisar {

Route::Builder emptyPage(const std::string& routeName) {
  return [routeName] {
    auto page = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("page" + routeName);
    page->get_style_context()->add_class("screen");
    return page;
  };
}

namespace {

// The start screen: for now only the way into a game.
std::shared_ptr<Gtk::Widget> rootPage() {
  auto page = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  page->set_name("page/");
  page->get_style_context()->add_class("screen");
  auto* newGame = Gtk::make_managed<Gtk::Button>("New Game");
  newGame->set_name("new-game");
  newGame->set_halign(Gtk::ALIGN_CENTER);
  newGame->set_valign(Gtk::ALIGN_END);
  newGame->set_margin_bottom(48);
  newGame->set_vexpand(true);
  newGame->signal_clicked().connect([newGame] {
    guardCallback("new game", [newGame] {
      if (Navigator* navigator = Navigator::of(*newGame)) (void)navigator->pushNamed("/game");
    });
  });
  page->pack_start(*newGame);
  page->show_all();
  return page;
}

}  // namespace

Navigator::RouteTable appRoutes() {
  Navigator::RouteTable routes;
  for (const char* name : {"/options", "/agreements"}) routes[name] = emptyPage(name);
  routes["/rules"] = [] {
    return std::make_shared<RulesScreen>(bundleAssets(), SettingsStore::instance());
  };
  routes["/"] = rootPage;
  return routes;
}

}  // namespace vellisar
