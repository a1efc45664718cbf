#include "app/app_routes.h"

#include <gtkmm/box.h>

namespace vellisar {

Route::Builder emptyPage(const std::string& routeName) {
  return [routeName] {
    auto page = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("page" + routeName);
    page->get_style_context()->add_class("screen");
    return page;
  };
}

Navigator::RouteTable appRoutes() {
  Navigator::RouteTable routes;
  for (const char* name : {"/", "/options", "/agreements", "/rules"})
    routes[name] = emptyPage(name);
  return routes;
}

}  // namespace vellisar
