#pragma once
#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace vellisar {

// Adds a closed rounded rectangle to the path; the radius shrinks to fit a small rectangle.
inline void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                        double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace vellisar
