/*
 * Reads a widget's size from its GTK allocation and translates its origin into another widget's
 * coordinates, giving none without a usable layout.
 */
#include "toolkit/widget_bounds.h"

#include <gtkmm/widget.h>

namespace vellisar {

std::optional<Bounds> boundsRelativeTo(const Gtk::Widget& widget, const Gtk::Widget& other) {
  auto* w = const_cast<GtkWidget*>(widget.gobj());
  auto* o = const_cast<GtkWidget*>(other.gobj());
  if (!gtk_widget_get_realized(w)) return std::nullopt;
  const int width = gtk_widget_get_allocated_width(w);
  const int height = gtk_widget_get_allocated_height(w);
  // An unmapped widget of at most 1 by 1 counts as not laid out yet; a mapped one that small still
  // gets bounds.
  if (width <= 1 && height <= 1 && !gtk_widget_get_mapped(w)) return std::nullopt;
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(w, o, 0, 0, &x, &y)) return std::nullopt;
  return Bounds{double(x), double(y), double(width), double(height)};
}

std::optional<Bounds> boundsInWindow(const Gtk::Widget& widget) {
  auto* toplevel = gtk_widget_get_toplevel(const_cast<GtkWidget*>(widget.gobj()));
  // The topmost ancestor need not be a window, hence the second test.
  if (toplevel == nullptr || !gtk_widget_is_toplevel(toplevel)) return std::nullopt;
  return boundsRelativeTo(widget, *Glib::wrap(toplevel));
}

}  // namespace vellisar
