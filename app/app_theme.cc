/*
 * Turns the theme's constants into one GTK style sheet and keeps it loaded in a single provider.
 * Controls register CSS fragments of their own, which follow the theme's rules, and the whole
 * sheet is parsed again when a new fragment arrives after installation. The fragment list and the
 * provider are shared by the process without a lock, so these calls belong on the GTK thread.
 * Widgets that draw by hand find their theme through the nearest scope above them.
 */
#include "app/app_theme.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <cstdio>
#include <vector>

#include "base/errors.h"

namespace vellisar {

std::string ThemeColour::css() const {
  // The longest text, three 3-digit channels and an alpha with three decimals, takes 23 characters
  // and the terminator.
  char text[40];
  if (a == 0xFF) {
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
  } else {
    std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", r, g, b, alpha());
  }
  return text;
}

const AppTheme& AppTheme::of(const Gtk::Widget& widget) {
  // The walk starts at the widget itself, so a scope finds its own theme. A widget not yet placed
  // under a scope throws, which makes its constructor too early to ask.
  for (auto* w = const_cast<Gtk::Widget*>(&widget); w != nullptr; w = w->get_parent()) {
    if (auto* scope = dynamic_cast<AppThemeScope*>(w)) return scope->theme();
  }
  throw StateError("AppTheme.of: no AppThemeScope above the widget");
}

std::string appThemeCss(const AppTheme& t) {
  std::string css;
  auto define = [&css](std::string_view role, const ThemeColour& c) {
    css += "@define-color " + std::string(role) + " " + c.css() + ";\n";
  };
  define("screenGradientCentre", t.screenGradient[0]);
  define("screenGradientRim", t.screenGradient[1]);
  define("panelGradientTop", t.panelGradient[0]);
  define("panelGradientBottom", t.panelGradient[1]);
  define("darkFill", t.darkFill);
  define("wineBorder", t.wineBorder);
  define("gold", t.gold);
  define("goldDeep", t.goldDeep);
  define("goldMid", t.goldMid);
  define("goldShade", t.goldShade);
  define("white", t.white);
  define("shadow", t.shadow);
  define("cream", t.cream);
  define("muted", t.muted);
  define("red", t.red);
  const std::string display = "\"" + std::string(t.displayFont) + "\"";
  const std::string body = "\"" + std::string(t.bodyFont) + "\"";
  // Whole pixels: 18.0 becomes "18px", and a fraction would be cut off.
  const std::string radius = std::to_string(static_cast<int>(t.radius)) + "px";
  css += "* { font-family: " + body + "; }\n";
  css += "window, .background { background-color: @darkFill; color: @cream; }\n";
  css += ".screen { background-color: @screenGradientRim; color: @cream; }\n";
  css += ".display-font { font-family: " + display + "; }\n";
  css += ".title { font-family: " + display + "; color: @gold; }\n";
  css += ".gold { color: @gold; }\n.cream { color: @cream; }\n.muted { color: @muted; }\n";
  css += ".danger { color: @red; }\n";
  css += ".text-shadow { text-shadow: 0 1px 2px @shadow; }\n";
  css +=
      ".panel { background-image: linear-gradient(to bottom, @panelGradientTop, "
      "@panelGradientBottom); border: 1px solid @wineBorder; border-radius: " +
      radius + "; }\n";
  css +=
      ".dialog-surface { background-color: @darkFill; border: 1px solid @wineBorder; "
      "border-radius: " +
      radius + "; }\n";
  css += ".divider { background-color: @wineBorder; min-height: 1px; min-width: 1px; }\n";
  css +=
      ".bottom-sheet { background-color: @darkFill; border: 1px solid @wineBorder; "
      "border-bottom-width: 0; border-radius: " +
      radius + " " + radius + " 0 0; color: @cream; }\n";
  css += "#sheet-handle { color: @muted; }\n";
  // The keyboard focus ring: solid and light enough to see on the wine, the felt and the gold.
  // The app's own controls draw it outside themselves, GTK's inside.
  css += "* { outline-style: solid; outline-width: 2px; outline-color: @cream; }\n";
  // More specific than the * rule above, so a checked toggle gets the dark ring in place of the
  // cream one.
  css += "button.toggle:checked { outline-color: @darkFill; }\n";
  css += ".sinking-button, .focus-ring { outline-offset: 3px; }\n";
  // Selected text and a focused field in the theme's gold rather than the stock theme's blue.
  css += "selection { background-color: @gold; color: @darkFill; }\n";
  css += "entry:focus { border-color: @goldDeep; box-shadow: inset 0 0 0 1px @goldDeep; }\n";
  return css;
}

namespace {

// Made on first use, so fragments can be registered before the theme is installed.
std::vector<std::string>& fragments() {
  static std::vector<std::string> list;
  return list;
}

Glib::RefPtr<Gtk::CssProvider>& provider() {
  static Glib::RefPtr<Gtk::CssProvider> p;
  return p;
}

// load_from_data replaces what the provider held, so the theme's rules must go in again with the
// fragments. Coming later in the sheet, a fragment wins over a theme rule of equal specificity.
void loadProvider() {
  std::string css = appThemeCss(kAppTheme);
  for (const auto& fragment : fragments()) css += fragment;
  provider()->load_from_data(css);
}

}  // namespace

void installAppTheme(const Glib::RefPtr<Gdk::Screen>& screen) {
  // A second screen shares the provider made for the first.
  if (!provider()) {
    provider() = Gtk::CssProvider::create();
    loadProvider();
  }
  Gtk::StyleContext::add_provider_for_screen(screen, provider(),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto settings = Gtk::Settings::get_for_screen(screen);
  settings->property_gtk_application_prefer_dark_theme() = true;
  settings->property_gtk_font_name() = std::string(kAppTheme.bodyFont) + " 11";
}

void addThemeCss(std::string_view fragment) {
  for (const auto& f : fragments()) {
    // A control may register from its constructor, so repeats are expected and must not parse the
    // sheet again.
    if (f == fragment) return;
  }
  fragments().emplace_back(fragment);
  if (provider()) loadProvider();
}

// Null until installAppTheme has run.
Glib::RefPtr<Gtk::CssProvider> appThemeProvider() { return provider(); }

}  // namespace vellisar
