/*
 * Builds the bar at the top of a page and lets its back arrow pop that page. The bar keeps no
 * reference to a navigator, so a page can create it before being placed anywhere.
 */
#include "app/app_bar.h"

#include <gtkmm/image.h>

#include "app/app_theme.h"
#include "base/guard.h"
#include "toolkit/navigator.h"

namespace vellisar {

namespace {

const char* const kAppBarCss =
    ".page-app-bar { padding: 8px 12px; }\n"
    ".page-app-bar-title { color: @cream; font-size: 20px; }\n"
    ".page-app-bar button, .page-app-bar button image { color: @cream; }\n";

}  // namespace

AppBar::AppBar(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
  addThemeCss(kAppBarCss);
  get_style_context()->add_class("page-app-bar");
  back_.set_name("app-bar-back");
  back_.set_relief(Gtk::RELIEF_NONE);
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back_.set_image(*arrow);
  back_.signal_clicked().connect([this] {
    guardCallback("app bar back", [&] {
      // Looked up at the click, as the bar has no parent while it is being built. With no
      // navigator above it, the click does nothing.
      if (Navigator* navigator = Navigator::of(*this)) navigator->pop();
    });
  });
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("page-app-bar-title");
  pack_start(back_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
}

void AppBar::setTitle(const std::string& title) {
  // Setting a label's text asks for a new layout, so an unchanged title is left alone.
  if (title_.get_text() != title) title_.set_text(title);
}

}  // namespace vellisar
