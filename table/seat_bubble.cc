/*
 * Draws rounded boxes with text for the seats and for the table's banner. setText measures the
 * text, sizes the component with padding, centres the label and shows it; clear and hide undo
 * that. render paints the box from the size set last, while the text belongs to the child label. A
 * new measurer takes effect at the next setText.
 */
#include "table/seat_bubble.h"

#include <cmath>

namespace vellisar {
namespace {

constexpr Color kMuted = Color::rgb(0x9FB7A4);

void roundedBox(cairo_t* cr, double w, double h, double r) {
  // Limits the radius to half the shorter side, so the corner arcs do not overlap: a box 20 high
  // with r 12 gets 10.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

SeatBubble::SeatBubble(int seat, std::shared_ptr<const TextMeasurer> measurer)
    : measurer_(std::move(measurer)),
      label_(std::make_shared<TextComponent>("", bubbleTextStyle())) {
  setAnchor(Anchor::center());
  setPriority(seat == 0 ? 90 : 900);
  label_->setAnchor(Anchor::center());
  add(label_);
  setVisible(false);
}

void SeatBubble::setText(std::string text, bool muted) {
  muted_ = muted;
  TextStyle style = bubbleTextStyle();
  if (muted) style.color = kMuted;
  label_->setStyle(style);
  // A text of 60 by 16 gives a box of 84 by 30, with 12 free at each side and 7 above and below.
  // The measuring must come before text is moved into the label.
  const Vec2 s = measurer_->measure(text, style) + Vec2{24, 14};
  label_->setText(std::move(text));
  setSize(s);
  label_->setPosition(s * 0.5);
  setVisible(true);
}

void SeatBubble::clear() {
  label_->setText("");
  muted_ = false;
  setVisible(false);
}

Rect SeatBubble::rect() const {
  const Vec2 s = size();
  return {position().x - s.x / 2, position().y - s.y / 2, s.x, s.y};
}

void SeatBubble::render(cairo_t* cr) {
  const Vec2 s = size();
  roundedBox(cr, s.x, s.y, 10);
  cairo_set_source_rgba(cr, 0.06, 0.07, 0.08, 0.82);
  cairo_fill(cr);
}

TableBanner::TableBanner(std::shared_ptr<const TextMeasurer> measurer)
    : measurer_(std::move(measurer)),
      label_(std::make_shared<TextComponent>("", bannerTextStyle())) {
  setAnchor(Anchor::center());
  setPriority(950);
  label_->setAnchor(Anchor::center());
  add(label_);
  setVisible(false);
}

void TableBanner::setText(std::string text) {
  const Vec2 s = measurer_->measure(text, bannerTextStyle()) + Vec2{32, 16};
  label_->setText(std::move(text));
  setSize(s);
  label_->setPosition(s * 0.5);
  setVisible(true);
}

void TableBanner::hide() {
  label_->setText("");
  setVisible(false);
}

void TableBanner::render(cairo_t* cr) {
  const Vec2 s = size();
  roundedBox(cr, s.x, s.y, 12);
  cairo_set_source_rgba(cr, 0.05, 0.06, 0.07, 0.86);
  // Keeps the path after filling, so the stroke below outlines the same box.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 1.0, 0.95, 0.84, 0.45);
  cairo_stroke(cr);
}

}  // namespace vellisar
