#pragma once
#include <optional>

namespace Gtk {
class Widget;
}

namespace vellisar {

// A rectangle in logical pixels, y downward.
struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool contains(double px, double py) const {
    return px >= x && px < right() && py >= y && py < bottom();
  }
  bool operator==(const Bounds&) const = default;
};

// Where a laid-out widget lies in its toplevel window's coordinates; none while it is not
// realised or has no size yet.
std::optional<Bounds> boundsInWindow(const Gtk::Widget& widget);

// Where `widget` lies in the coordinates of its ancestor (or any widget of the same window).
std::optional<Bounds> boundsRelativeTo(const Gtk::Widget& widget, const Gtk::Widget& other);

}  // namespace vellisar
