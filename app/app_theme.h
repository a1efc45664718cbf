#pragma once
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Gtk {
class CssProvider;
}
namespace Gdk {
class Screen;
}

namespace vellisar {

// A colour of the palette, 8 bits a channel.
struct ThemeColour {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a = 0xFF;

  double red() const { return r / 255.0; }
  double green() const { return g / 255.0; }
  double blue() const { return b / 255.0; }
  double alpha() const { return a / 255.0; }
  // "#RRGGBB", or "rgba(r,g,b,alpha)" when not opaque.
  std::string css() const;
  bool operator==(const ThemeColour&) const = default;
};

struct ThemePoint {
  double x;
  double y;
};

// The one constant look of every screen.
struct AppTheme {
  std::string_view name;
  std::array<ThemeColour, 2> screenGradient;  // centre, rim
  ThemePoint screenGradientCentre;            // in the area's -1..1 coordinates, y downward
  double screenGradientRadius;
  std::array<ThemeColour, 2> panelGradient;  // top, bottom
  ThemeColour darkFill;
  ThemeColour wineBorder;
  ThemeColour gold;
  ThemeColour goldDeep;
  ThemeColour goldMid;
  ThemeColour goldShade;
  ThemeColour white;
  ThemeColour shadow;
  ThemeColour cream;
  ThemeColour muted;
  ThemeColour red;
  std::string_view displayFont;
  std::string_view bodyFont;
  double radius;

  // The theme of the AppThemeScope above `widget`; a widget outside any scope is a
  // programming error (StateError).
  static const AppTheme& of(const Gtk::Widget& widget);
};

inline constexpr AppTheme kAppTheme{
    "vellisar",
    {{{0x5A, 0x25, 0x30}, {0x2A, 0x10, 0x16}}},
    {0, -0.45},
    1.25,
    {{{0x6A, 0x2F, 0x3A}, {0x4E, 0x20, 0x29}}},
    {0x5A, 0x26, 0x32},
    {0x85, 0x40, 0x4E},
    {0xE0, 0xB1, 0x5C},
    {0xA9, 0x76, 0x2B},
    {0xC7, 0x91, 0x3F},
    {0x6B, 0x47, 0x15},
    {0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x88},
    {0xF3, 0xF1, 0xE9},
    {0xB2, 0xA1, 0x9A},
    {0xEF, 0x7A, 0x7A},
    "Aeromatics",
    "Ropa",
    18.0,
};

// Carries the theme to the widgets beneath it (AppRoot is one).
class AppThemeScope : public Gtk::Box {
 public:
  explicit AppThemeScope(const AppTheme& theme = kAppTheme) : theme_(theme) {}
  const AppTheme& theme() const { return theme_; }

 private:
  const AppTheme& theme_;
};

// The theme's style sheet: a colour per role (@define-color with the field's name, the two
// gradients as screenGradientCentre/Rim and panelGradientTop/Bottom) and the CSS classes of the
// screens. Widget names are test ids and are never styled.
std::string appThemeCss(const AppTheme& theme);

// The one style provider of the screen, made from kAppTheme and every registered fragment. It
// also asks for the toolkit's dark theme with the body font.
void installAppTheme(const Glib::RefPtr<Gdk::Screen>& screen);
// CSS of a control that lives beside the theme (its classes use the theme's colours). Added to
// the one provider, which reloads when already installed; the same fragment twice is kept once.
void addThemeCss(std::string_view fragment);
Glib::RefPtr<Gtk::CssProvider> appThemeProvider();

}  // namespace vellisar
