/*
 * Draws pictures, filled rectangles and Pango text as components on a cairo context. Setters store
 * the new value and mark the component for repaint; for text they also lay it out again, which
 * updates its size, so rendering only uses results already computed. Text components share one
 * font context but own their layouts.
 */
#include "engine2d/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Fontconfig keeps the patterns of every font it matched for Pango until the process ends;
// LeakSanitizer would report them as ours in every program that lays out text.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
// Keeps LeakSanitizer from printing the list of suppressions it matched when the process exits.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace vellisar {
namespace {

// One layout context for measuring and drawing: metrics unhinted, so a text measures the same
// at every pixel ratio.
PangoContext* textContext() {
  // Built on the first call and kept for the whole process; layouts made from it share its font
  // options.
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    // Pango keeps its own copy of the options, so these can go at once.
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return context;
}

void setSource(cairo_t* cr, Color c, double opacity) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

}  // namespace

SpriteComponent::SpriteComponent(Picture picture) { setPicture(std::move(picture)); }

void SpriteComponent::setPicture(Picture picture) {
  picture_ = std::move(picture);
  // Only a component still without a size takes the picture's; later pictures are scaled into the
  // size already set.
  if (size() == Vec2{} && !picture_.empty()) setSize(picture_.size());
  markNeedsPaint();
}

void SpriteComponent::render(cairo_t* cr) {
  // With children composesOpacity() is true and the picture is drawn at full strength; otherwise
  // its own opacity goes into the draw.
  picture_.draw(cr, size().x, size().y, composesOpacity() ? 1 : opacity());
}

void RectangleComponent::setColor(Color c) {
  if (c == color_) return;
  color_ = c;
  markNeedsPaint();
}

void RectangleComponent::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = r;
  markNeedsPaint();
}

void RectangleComponent::render(cairo_t* cr) {
  const double w = size().x, h = size().y;
  // Written as a negated test so that a NaN size is rejected too.
  if (!(w > 0 && h > 0)) return;
  // The radius is capped at half the shorter side so opposite corners cannot overlap: 100 x 40
  // with radius 30 uses 20. Zero or less gives a plain rectangle.
  const double r = std::min({cornerRadius_, w / 2, h / 2});
  if (r > 0) {
    constexpr double pi = std::numbers::pi;
    // Starts a fresh subpath, or the first arc would be joined by a line to the current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r, r, r, -pi / 2, 0);
    cairo_arc(cr, w - r, h - r, r, 0, pi / 2);
    cairo_arc(cr, r, h - r, r, pi / 2, pi);
    cairo_arc(cr, r, r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, 0, 0, w, h);
  }
  setSource(cr, color_, composesOpacity() ? 1 : opacity());
  cairo_fill(cr);
}

TextComponent::TextComponent(std::string text, TextStyle style)
    : text_(std::move(text)), style_(std::move(style)) {
  layout_ = pango_layout_new(textContext());
  relayout();
}

TextComponent::~TextComponent() { g_object_unref(layout_); }

void TextComponent::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  relayout();
}

void TextComponent::setStyle(TextStyle style) {
  if (style == style_) return;
  style_ = std::move(style);
  relayout();
}

void TextComponent::setSqueezeWidth(std::optional<double> width) {
  if (width == squeezeWidth_) return;
  squeezeWidth_ = width;
  relayout();
}

double TextComponent::squeezeFactor() const {
  // A zero width yields factor 0, while a negative one is ignored. Text 200 wide with a limit of
  // 150 gets 0.75.
  if (!squeezeWidth_ || !(measured_.x > *squeezeWidth_) || !(*squeezeWidth_ >= 0)) return 1;
  return *squeezeWidth_ / measured_.x;
}

void TextComponent::relayout() {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style_.family.c_str());
  pango_font_description_set_weight(font, static_cast<PangoWeight>(style_.weight));
  // A size that is zero, negative or not finite falls back to 1 pixel.
  const double px = std::isfinite(style_.fontSize) && style_.fontSize > 0 ? style_.fontSize : 1;
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout_, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout_, text_.c_str(), static_cast<int>(text_.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  const double naturalHeight = logical.height / double(PANGO_SCALE);
  const double baseline = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
  // A line is fontSize x lineHeight high, the baseline keeping its share of the font's own
  // line, as in CSS-like text styles.
  const int lines = std::max(1, pango_layout_get_line_count(layout_));
  double height = naturalHeight;
  baselineShift_ = 0;
  if (style_.lineHeight > 0 && naturalHeight > 0 && std::isfinite(style_.lineHeight)) {
    // For example, with font size 20, line height 1.5, and a natural line of 24 with its baseline
    // at 18, the box is 30 and the shift is 18 x 30 / 24 - 18 = 4.5.
    const double lineBox = px * style_.lineHeight;
    height = lineBox * lines;
    baselineShift_ = baseline * (lineBox / (naturalHeight / lines)) - baseline;
  }
  measured_ = {text_.empty() ? 0 : logical.width / double(PANGO_SCALE), height};
  // squeezeFactor() reads measured_, so that must be assigned first.
  setSize({measured_.x * squeezeFactor(), measured_.y});
  markNeedsPaint();
}

void TextComponent::render(cairo_t* cr) {
  if (text_.empty()) return;
  cairo_save(cr);
  const double k = squeezeFactor();
  if (k != 1) {
    // Scaling by 0 would give cairo a matrix it cannot invert and leave the context in an error
    // state.
    if (!(k > 0)) {
      cairo_restore(cr);
      return;
    }
    cairo_scale(cr, k, 1);
  }
  setSource(cr, style_.color, composesOpacity() ? 1 : opacity());
  cairo_move_to(cr, 0, baselineShift_);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
}

}  // namespace vellisar
