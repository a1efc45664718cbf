// Draws the splash and menu logo: three cards fanned out with a heart, a spade and a diamond,
// in the theme's cream, gold and wine. Writes a 512 x 512 PNG (the splash shows it at 256).
//   make_splash_icon assets/icon/vellisar_splash_icon.png
#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kSize = 512;

// Adds a closed path and leaves filling or stroking to the caller. cairo joins the four corner
// arcs with straight edges; the new sub-path keeps it from also drawing a line from an earlier
// current point.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Like spade and diamond, this only builds a path around the origin, scaled by s; card moves the
// origin into place and does the colouring.
void heart(cairo_t* cr, double s) {
  cairo_move_to(cr, 0, s * 0.9);
  cairo_curve_to(cr, -s * 1.3, 0, -s * 0.9, -s * 1.1, 0, -s * 0.45);
  cairo_curve_to(cr, s * 0.9, -s * 1.1, s * 1.3, 0, 0, s * 0.9);
  cairo_close_path(cr);
}

void spade(cairo_t* cr, double s) {
  cairo_move_to(cr, 0, -s * 0.95);
  cairo_curve_to(cr, s * 1.3, s * 0.05, s * 0.9, s * 0.95, 0, s * 0.4);
  cairo_curve_to(cr, -s * 0.9, s * 0.95, -s * 1.3, s * 0.05, 0, -s * 0.95);
  cairo_close_path(cr);
  // The stem overlaps the leaf between 0.3 s and 0.4 s. Both run clockwise, so cairo's default
  // winding rule fills them as one shape.
  cairo_move_to(cr, 0, s * 0.3);
  cairo_line_to(cr, s * 0.35, s * 1.0);
  cairo_line_to(cr, -s * 0.35, s * 1.0);
  cairo_close_path(cr);
}

void diamond(cairo_t* cr, double s) {
  cairo_move_to(cr, 0, -s);
  cairo_curve_to(cr, s * 0.3, -s * 0.4, s * 0.5, -s * 0.2, s * 0.75, 0);
  cairo_curve_to(cr, s * 0.5, s * 0.2, s * 0.3, s * 0.4, 0, s);
  cairo_curve_to(cr, -s * 0.3, s * 0.4, -s * 0.5, s * 0.2, -s * 0.75, 0);
  cairo_curve_to(cr, -s * 0.5, -s * 0.2, -s * 0.3, -s * 0.4, 0, -s);
  cairo_close_path(cr);
}

// A card pivoting about a point below the middle, as a fan held in the hand.
void card(cairo_t* cr, double angle, void (*pip)(cairo_t*, double), bool red, double pipY,
          double pipSize) {
  const double w = 200, h = 290;
  cairo_save(cr);
  // The pivot is at about (256, 440). After the rotation the card moves up by 185, so its lower
  // edge stays 40 from the pivot; unrotated, its centre lands at y 255, close to the image's
  // middle.
  cairo_translate(cr, kSize / 2, kSize * 0.86);
  cairo_rotate(cr, angle);
  cairo_translate(cr, 0, -h / 2 - 40);
  // Shadow, face, gold rim.
  roundedRect(cr, -w / 2 + 6, -h / 2 + 10, w, h, 24);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  roundedRect(cr, -w / 2, -h / 2, w, h, 24);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, -h / 2, 0, h / 2);
  cairo_pattern_add_color_stop_rgb(face, 0, 0xF3 / 255.0, 0xF1 / 255.0, 0xE9 / 255.0);
  cairo_pattern_add_color_stop_rgb(face, 1, 0xE2 / 255.0, 0xDA / 255.0, 0xC8 / 255.0);
  cairo_set_source(cr, face);
  // Keeps the outline, so that the gold rim below strokes the same path.
  cairo_fill_preserve(cr);
  // The context holds its own reference to the gradient, so this gives up just the one held here.
  cairo_pattern_destroy(face);
  cairo_set_line_width(cr, 10);
  cairo_set_source_rgb(cr, 0xE0 / 255.0, 0xB1 / 255.0, 0x5C / 255.0);
  cairo_stroke(cr);
  roundedRect(cr, -w / 2 + 16, -h / 2 + 16, w - 32, h - 32, 14);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0xC7 / 255.0, 0x91 / 255.0, 0x3F / 255.0);
  cairo_stroke(cr);
  // The pip.
  cairo_translate(cr, 0, h * pipY);
  pip(cr, pipSize);
  if (red) {
    cairo_set_source_rgb(cr, 0x9E / 255.0, 0x1B / 255.0, 0x2C / 255.0);
  } else {
    cairo_set_source_rgb(cr, 0x2A / 255.0, 0x10 / 255.0, 0x16 / 255.0);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_splash_icon OUT.png\n");
    return 2;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kSize), int(kSize));
  cairo_t* cr = cairo_create(surface);
  // The tilted side cards come first so that the upright heart card covers their inner edges.
  // Angles are in radians, and positive ones lean right.
  card(cr, -0.5, diamond, true, -0.3, 34);
  card(cr, 0.5, spade, false, -0.3, 34);
  card(cr, 0.0, heart, true, -0.04, 60);
  cairo_destroy(cr);
  // A surface that could not be created carries its error along, and it is reported here together
  // with write failures.
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_splash_icon: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
