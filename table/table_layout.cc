/*
 * Turns a view size, insets and a UI scale into table card positions for two independent layouts.
 * In the regular one the anchors build on each other: opponents' top, centre top, hand baseline,
 * then the centre row fitted between them. The classic one first fits a fixed grid to the free
 * area, then maps grid positions through screenX and screenY. Nothing changes after construction,
 * so the anchors can be asked for in any order.
 */
#include "table/table_layout.h"

#include <algorithm>

#include "table/table_scale.h"

namespace vellisar {

namespace {
void requireOpponent(int seat) {
  if (seat != 1 && seat != 2) throw ArgumentError("seat", "not an opponent seat");
}
}  // namespace

double regularUiScale(double width, double height) {
  return std::clamp(std::min(width / 740, height / 420), 1.0, 1.2);
}

bool usesClassicLayout(bool classicSetting, double width, double height) {
  return classicSetting && width > height && height < 600;
}

TableLayout::TableLayout(double width, double height, TableInsets insets, double sideReserve)
    : TableLayout(width, height, insets, sideReserve, uiScale(), classicLandscapeActive()) {}

TableLayout::TableLayout(double width, double height, TableInsets insets, double sideReserve,
                         double scale, bool classic)
    : width_(width),
      height_(height),
      insets_(insets),
      sideReserve_(sideReserve),
      s_(scale),
      opponentWidth_(opponentCardWidth(scale, classic)),
      opponentHeight_(opponentCardHeight(scale, classic)) {}

double TableLayout::centreX() const {
  return (insets_.left + 10 + (width_ - insets_.right - 10)) / 2;
}

double TableLayout::innerWidth() const {
  return std::max(width_ - insets_.right - 10 - (insets_.left + 10), 0.0);
}

bool TableLayout::opponentsClearReserve() const {
  const double l = insets_.left;
  return (width_ - l - insets_.right) / 4 + l - (opponentWidth_ + 30 * s_) / 2 >= l + sideReserve_;
}

double TableLayout::opponentsTop() const {
  return insets_.top + (opponentsClearReserve() ? 0 : 60) + 5 * s_;
}

double TableLayout::centreTop() const { return opponentsTop() + opponentHeight_ + 5 * s_; }

// a rests the hand on the bottom edge; b is the highest it may go while a centre card and a 62
// pixel gap still fit above. When b wins, the cap keeps two thirds of a card in view: at 1000 x
// 300 and scale 1, a = 160 and b = 246, so the result is 210.
double TableLayout::handBaseline() const {
  const double a = height_ - insets_.bottom - 135 * s_ - 5 * s_;
  const double b = centreTop() + 135 * s_ + 62;
  if (a >= b) return a;
  return std::min(b, height_ - 135 * s_ * 2 / 3);
}

double TableLayout::centreRowMaxTop() const { return handBaseline() - 62 - 135 * s_; }

double TableLayout::centreRowTop() const {
  const double top = centreTop();
  const double middle = (opponentsTop() + opponentHeight_ + handBaseline()) / 2 - 135 * s_ / 2;
  // std::clamp is undefined when its upper bound is below the lower one, hence the inner max; in a
  // low view the row then stays at top.
  return std::clamp(middle, top, std::max(top, centreRowMaxTop()));
}

double TableLayout::opponentColumnX(int seat) const {
  requireOpponent(seat);
  const double span = width_ - insets_.left - insets_.right;
  return insets_.left + (seat == 1 ? span / 4 : span * 3 / 4);
}

double TableLayout::slotStep(int n) const {
  // Also keeps n - 1 = 0 out of the division below.
  if (n <= 1) return 0;
  const double card = 90 * s_;
  const double wide = card + 5;
  if (wide * (n - 1) + card <= innerWidth()) return wide;
  return std::max((innerWidth() - card) / (n - 1), 0.0);
}

double TableLayout::rowWidth(int n) const { return 90 * s_ + slotStep(n) * (n - 1); }

double TableLayout::slotX(int n, int j) const {
  return centreX() - rowWidth(n) / 2 + j * slotStep(n);
}

ClassicLandscapeLayout ClassicLandscapeLayout::fit(TableInsets insets, double width,
                                                   double height) {
  // A free area under one pixel counts as one, so the factor stays positive.
  const double w = std::max(width - insets.left - insets.right, 1.0);
  const double h = std::max(height - insets.top, 1.0);
  // The width sets the factor and the excess height is cut. For 800 x 360, f = 0.4167, so 360 / f
  // = 864 grid rows are visible and (1080 - 864) / 2 = 108 go at the top.
  if (w / h >= 16.0 / 9.0) {
    const double f = w / kGridWidth;
    return ClassicLandscapeLayout(width, height, insets, f, 0, (kGridHeight - h / f) / 2);
  }
  const double f = h / kGridHeight;
  return ClassicLandscapeLayout(width, height, insets, f, (kGridWidth - w / f) / 2, 0);
}

// kGridHeight - yo_ is the lowest visible grid line, so 85 of the card's 300 units hang below the
// view.
double ClassicLandscapeLayout::handTop() const { return screenY(kGridHeight - yo_ - 300 + 85); }

TablePoint ClassicLandscapeLayout::trickSlot(int seat) const {
  const double u = seat == 1 ? 626 : seat == 2 ? 1098 : 862;
  const double v = seat == 0 ? 400 : 320;
  return {screenX(u - xo_ / 2), screenY(v - yo_)};
}

TablePoint ClassicLandscapeLayout::widowSlot(int j) const {
  return {screenX(636 + 216 * j), screenY(390 - yo_)};
}

TablePoint ClassicLandscapeLayout::chosenSlot(int j) const {
  return {screenX(754 + 216 * j), screenY(390 - yo_)};
}

TablePoint ClassicLandscapeLayout::opponentCard(int seat, int l) const {
  requireOpponent(seat);
  // Adding xo_ cancels the shift in screenX, so seat 1's row starts 50 units from the visible edge
  // however much is cut. Seat 2's row is counted from the right and grows leftward.
  const double u = seat == 1 ? xo_ + 50 + 50 * l : kGridWidth - xo_ - 91 - 50 - 50 * l;
  return {screenX(u), screenY(yo_ + 50)};
}

}  // namespace vellisar
