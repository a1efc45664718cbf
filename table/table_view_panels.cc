// The table view's seat panels, bubbles and banner: where they stand against the cards.
#include <algorithm>
#include <cmath>

#include "engine2d/game.h"
#include "table/table_scale.h"
#include "table/table_view.h"

namespace vellisar {
namespace {

double right(const Rect& r) { return r.x + r.width; }
double bottom(const Rect& r) { return r.y + r.height; }

// Whether the rectangle reaches into the band between the two heights.
bool inBand(const Rect& r, double top, double bottomEdge) {
  return !(bottom(r) < top || r.y > bottomEdge);
}

// Strict comparisons: rectangles that merely share an edge do not overlap, whereas `inBand` counts
// a shared edge as reaching in.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}

Rect grown(const Rect& r, double d) {
  return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
}

bool hasArea(const Rect& r) { return r.width > 0 && r.height > 0; }

// The component's drawn rectangle in its parent's coordinates.
Rect drawnRect(const Component& c) {
  // The position is where the anchor lies, and size() leaves the scale out. A 100 x 40 component
  // at (200, 100) with scale 0.5 and a central anchor covers 50 x 20 from (175, 90).
  const Vec2 s{c.size().x * c.scale().x, c.size().y * c.scale().y};
  return {c.position().x - c.anchor().x * s.x, c.position().y - c.anchor().y * s.y, s.x, s.y};
}

}  // namespace

// Panels, bubbles and banner share one measurer, and the panels get the address of the view's own
// icon map rather than a map of their own.
void TableView::addSeatComponents() {
  measurer_ = std::make_shared<PangoTextMeasurer>();
  for (int seat = 0; seat < 3; ++seat) {
    panels_[seat] = std::make_shared<SeatPanel>(seat, measurer_, &statusIcons_);
    add(panels_[seat]);
    bubbles_[seat] = std::make_shared<SeatBubble>(seat, measurer_);
    add(bubbles_[seat]);
  }
  banner_ = std::make_shared<TableBanner>(measurer_);
  add(banner_);
}

SeatPanel& TableView::seatPanel(int seat) const {
  if (seat < 0 || seat > 2) throw ArgumentError("seat", "no such seat");
  return *panels_[seat];
}

SeatBubble& TableView::seatBubble(int seat) const {
  if (seat < 0 || seat > 2) throw ArgumentError("seat", "no such seat");
  return *bubbles_[seat];
}

// Only hands the measurer on. Nothing is placed here, so positions stand until the next layout of
// panels, bubbles and banner.
void TableView::setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
  measurer_ = std::move(measurer);
  for (auto& p : panels_) p->setTextMeasurer(measurer_);
  for (auto& b : bubbles_) b->setTextMeasurer(measurer_);
  banner_->setTextMeasurer(measurer_);
}

void TableView::highlightSeat(std::optional<int> seat) {
  for (auto& p : panels_) p->setHighlighted(seat && p->seat() == *seat);
}

void TableView::setSeatName(int seat, std::string text) {
  seatPanel(seat).setNameText(std::move(text));
  layoutSeatPanels();
}

// Lays out all three panels, because the place of one can depend on the size of another. Bubbles
// and banner are not moved here.
void TableView::updateSeatPanel(int seat, const SeatFigures& figures) {
  seatPanel(seat).update(figures);
  layoutSeatPanels();
}

// Slots count whether or not a card lies in them, so the placement does not depend on which of
// them are filled. Each is 90 x 135 times the UI scale.
std::array<Rect, 8> TableView::cardObstacles() const {
  const double s = uiScale();
  auto at = [s](TablePoint p) { return Rect{p.x, p.y, 90 * s, 135 * s}; };
  return {at(widowSlotPosition(0)),    at(widowSlotPosition(1)),   at(widowSlotPosition(2)),
          at(chosenSlotPosition(0)),   at(chosenSlotPosition(1)),  at(trickSlotPosition(0, 0)),
          at(trickSlotPosition(1, 1)), at(trickSlotPosition(2, 2))};
}

void TableView::layoutSeatPanels() {
  const bool classic = classicLayout_.has_value();
  for (int seat = 0; seat < 3; ++seat) {
    panels_[seat]->setLayoutFlags(classic, !classic && seat == 1, seat == 2, classic && seat == 2);
  }
  SeatPanel& p0 = *panels_[0];
  SeatPanel& p1 = *panels_[1];
  SeatPanel& p2 = *panels_[2];
  if (!classic) {
    const double w = viewSize_.x;
    // Keeps the panel in the left half: a view 800 wide gives 400 - 10 - 28 = 362, and a narrow
    // one never less than 80.
    p0.setMaxWidth(std::max(80.0, w / 2 - 10 - 28));
    p0.setPosition({insets_.left + 10, (layout_.handBaseline() - 36) - p0.size().y / 2});
    const double y0 = layout_.opponentsTop() + opponentCardHeight(uiScale(), false) + 10;
    // Seat 2 goes first because seat 1 reads its frame to learn how far it may extend to the
    // right.
    placeOpponentPanel(2, y0);
    placeOpponentPanel(1, y0);
    // Seat 1 may have dropped below the reserved rectangle; seat 2 is then placed again at the
    // same height, so both panels stay level.
    if (p1.position().y != y0) placeOpponentPanel(2, p1.position().y);
    return;
  }
  const ClassicLandscapeLayout& c = *classicLayout_;
  const double f = c.factor(), xo = c.xOffset(), yo = c.yOffset();
  auto X = [&](double u) { return c.screenX(u); };
  auto Y = [&](double v) { return c.screenY(v); };
  p0.setMaxWidth(std::max(200 * f, X(1920 - xo - 520) - X(xo + 50) - 20 * f));
  p0.setPosition({X(xo + 50), Y(1080 - 2 * yo - 355)});
  p1.setMaxWidth(560 * f);
  p2.setMaxWidth(560 * f);
  p1.setPosition({X(xo + 50), Y(yo + 220)});
  // Right-aligned by its own width, so the maximum width must be set before this.
  p2.setPosition({X(1920 - xo - 50) - p2.size().x, Y(yo + 220)});
  const Rect r1 = p1.frameRect();
  const Rect r0 = p0.frameRect();
  // A gap under 2 counts as a collision. Panel 0 moves down to 4 below panel 1, unless that takes
  // it past the top of the hand; then it moves to the right of panel 1. With r1 ending at 300 and
  // r0 spanning 290 to 350, the shift is 14 and r0 would end at 364, so a hand top of 360 sends it
  // right.
  if (overlaps(grown(r1, 2), r0)) {
    const double shift = bottom(r1) + 4 - r0.y;
    if (bottom(r0) + shift > c.handTop()) {
      p0.setPosition(p0.position() + Vec2{right(r1) + 4 - r0.x, 0});
    } else {
      p0.setPosition(p0.position() + Vec2{0, shift});
    }
  }
}

// Narrows a horizontal span from `lo` to `hi` around everything at the panel's height, then
// centres the panel on its card column as far as the span allows. The span starts as one half of
// the inner width, less a gap of 18 between the halves: 400 gives 191 each.
void TableView::placeOpponentPanel(int seat, double top) {
  SeatPanel& p = *panels_[seat];
  const double maxWidth = std::max((layout_.innerWidth() - 18) / 2, 0.0);
  p.setMaxWidth(maxWidth);
  double lo = seat == 1 ? insets_.left + 10 : layout_.centreX() + 9;
  double hi = lo + maxWidth;
  const double col = layout_.opponentColumnX(seat);
  const auto obstacles = cardObstacles();
  double y = top;
  if (seat == 1) {
    const Rect reserved = reservedRect();
    if (hasArea(reserved) && inBand(reserved, y - 6, y + p.size().y + 6)) {
      // Lifting the limit gives the natural width. The panel stays beside the reserved rectangle
      // only if that width fits between it and the nearest card or seat 2's panel; otherwise it
      // drops 6 below the rectangle.
      p.setMaxWidth(std::nullopt);
      const double w1 = p.size().x;
      double hi2 = std::max(hi, panels_[2]->frameRect().x - 10);
      for (const Rect& o : obstacles) {
        if (inBand(o, y, y + p.size().y) && o.x > col) hi2 = std::min(hi2, o.x - 10);
      }
      const double lo2 = std::max(lo, right(reserved) + 10);
      if (hi2 - lo2 >= w1) {
        lo = lo2;
        hi = hi2;
      } else {
        y = bottom(reserved) + 6;
      }
    }
  }
  // Runs after `y` is settled, since a dropped panel can meet other cards than it did at `top`.
  for (const Rect& o : obstacles) {
    if (!inBand(o, y, y + p.size().y)) continue;
    if (seat == 1 && o.x > col) hi = std::min(hi, o.x - 10);
    if (seat == 2 && right(o) < col) lo = std::max(lo, right(o) + 10);
  }
  p.setMaxWidth(std::max(hi - lo, 0.0));
  const double w = p.size().x;
  // The upper bound never falls below `lo`, which std::clamp requires; a panel wider than its span
  // starts at `lo`. With a span of 10 to 200 and a width of 80, column 60 gives x = 20, and column
  // 30 gives 10 instead of -10.
  const double x = std::clamp(col - w / 2, lo, lo + std::max(hi - lo - w, 0.0));
  p.setPosition({x, y});
}

// Run it after layoutSeatPanels: outside the classic layout, bubbles are placed from the panels'
// current positions. The position set is a bubble's centre, hence the added half sizes.
void TableView::layoutBubbles() {
  const double width = viewSize_.x, height = viewSize_.y;
  const auto obstacles = cardObstacles();
  for (int seat = 0; seat < 3; ++seat) {
    SeatBubble& b = *bubbles_[seat];
    if (!b.visible()) continue;
    const double bw = b.size().x, bh = b.size().y;
    if (classicLayout_) {
      const ClassicLandscapeLayout& c = *classicLayout_;
      const double f = c.factor(), xo = c.xOffset(), yo = c.yOffset();
      if (seat == 0) {
        const double limit = c.screenX(1920 - xo - 144 + 47) - 2 * std::max(120 * f, 58.0) - 24;
        const double x = std::min(c.screenX(1920 - xo - 520), limit - 10 - bw);
        b.setPosition({x + bw / 2, c.screenY(1080 - yo - 350) + bh / 2});
      } else {
        // The bubble moves inwards by 50 layout units per card in the zone: seven cards put its
        // near edge 70 + 350 + 50 = 470 units beyond the offset.
        const double n = static_cast<double>(spritesIn(seat).size());
        const double x = seat == 1 ? c.screenX(xo + 70 + 50 * n + 50) + bw / 2
                                   : c.screenX(1920 - xo - 70 - 50 * n - 50) - bw / 2;
        b.setPosition({x, c.screenY(yo + 80) + bh / 2});
      }
      continue;
    }
    if (seat == 0) {
      Vec2 centre{width / 2, layout_.handBaseline() - 36};
      // Seat 0's bubble is centred above the hand, unless a card slot comes within 6 of it or the
      // view is a low landscape one; then it stands to the right of its panel.
      const Rect box = grown({centre.x - bw / 2, centre.y - bh / 2, bw, bh}, 6);
      const bool compact = width > height && height < 600;
      const bool blocked = std::any_of(obstacles.begin(), obstacles.end(),
                                       [&](const Rect& o) { return overlaps(o, box); });
      if (compact || blocked) centre.x = right(panels_[0]->frameRect()) + 6 + bw / 2;
      b.setPosition(centre);
      continue;
    }
    const SeatPanel& panel = *panels_[seat];
    const double col = layout_.opponentColumnX(seat);
    const double top = panel.position().y + panel.size().y + 8;
    const double lo = insets_.left + 10;
    const double hi = std::max(lo, width - insets_.right - 10 - bw);
    double x = std::clamp(col - bw / 2, lo, hi);
    for (const Rect& o : obstacles) {
      if (!inBand(o, top, top + bh)) continue;
      if (seat == 1 && o.x > col) x = std::min(x, o.x - 6 - bw);
      if (seat == 2 && right(o) < col) x = std::max(x, right(o) + 6);
    }
    // Avoiding the cards may have pushed the bubble out of the view, so the edges are applied
    // again and outrank the cards. The reserved rectangle is applied last and outranks both.
    x = std::clamp(x, lo, hi);
    const Rect reserved = reservedRect();
    if (seat == 1 && hasArea(reserved) && inBand(reserved, top - 6, top + bh + 6)) {
      x = std::max(x, right(reserved) + 6);
    }
    b.setPosition({x + bw / 2, top + bh / 2});
  }
}

// Gives the scale, from 0 to 1, at which a banner centred at height `y` clears everything beside
// it. The tighter side counts for both, since the banner stays centred: in a view 800 wide, an
// obstacle starting at 520 leaves 520 - 400 - 6 = 114 a side, so a banner 300 wide gets 228 / 300
// = 0.76.
double TableView::bannerFit(double y) const {
  const double width = viewSize_.x;
  const double mid = width / 2;
  const double bw = banner_->size().x, bh = banner_->size().y;
  std::vector<Rect> obstacles;
  for (const auto& s : cards_) {
    if (s->zone >= 0 && s->zone <= 2) obstacles.push_back(drawnRect(*s));
  }
  for (const auto& p : panels_) obstacles.push_back(p->frameRect());
  for (const auto& b : bubbles_) {
    if (b->visible()) obstacles.push_back(b->rect());
  }
  obstacles.push_back(reservedRect());
  for (const Rect& o : cardObstacles()) obstacles.push_back(o);
  double half = mid - std::max(insets_.left, insets_.right) - 6;
  // The band uses the unscaled height, so a banner that ends up smaller keeps more than this
  // margin.
  const double top = y - bh / 2 - 6, bandBottom = y + bh / 2 + 6;
  for (const Rect& o : obstacles) {
    if (!inBand(o, top, bandBottom)) continue;
    // An obstacle across the middle leaves no width at all for a centred banner.
    if (o.x < mid && right(o) > mid) return 0;
    if (o.x >= mid) {
      half = std::min(half, o.x - mid - 6);
    } else {
      half = std::min(half, mid - right(o) - 6);
    }
  }
  if (!(bw > 0)) return 1;
  return std::min(std::max(2 * half, 0.0) / bw, 1.0);
}

void TableView::placeBanner() {
  if (!banner_->visible()) return;
  const double bh = banner_->size().y;
  double y0;
  if (classicLayout_) {
    y0 = classicLayout_->screenY(classicLayout_->yOffset() + 110);
  } else {
    const double t = insets_.top;
    const double rowTop = layout_.centreRowTop();
    const double c = rowTop - bh / 2 - 16;
    // Prefers 16 above the centre row, if 16 also remain below the top inset. With no inset and a
    // height of 40, a row at 100 gives 64; a row at 60 would give 24, under the required 36, so
    // the banner is centred in the gap at 30.
    y0 = c >= t + 16 + bh / 2 ? c : t + std::max(bh / 2, (rowTop - t) / 2);
  }
  double y = y0;
  double k = bannerFit(y0);
  // Below 0.8 the gap between the lowest card slot and the hand is tried too, if it holds the
  // banner with 6 to spare on each side. It is taken only when the scale there is larger.
  if (k < 0.8) {
    double lowest = 0;
    for (const Rect& o : cardObstacles()) lowest = std::max(lowest, bottom(o));
    const double hB = handBaseline();
    if (hB - lowest >= bh + 12) {
      const double y1 = (hB + lowest) / 2;
      const double k1 = bannerFit(y1);
      if (k1 > k) {
        y = y1;
        k = k1;
      }
    }
  }
  banner_->setScale(k);
  banner_->setPosition({viewSize_.x / 2, y});
}

// Bubbles are placed before the banner because the banner avoids the visible ones.
void TableView::showSeatBubble(int seat, std::string text, bool muted) {
  seatBubble(seat).setText(std::move(text), muted);
  layoutBubbles();
  placeBanner();
}

void TableView::clearBubbles() {
  for (auto& b : bubbles_) b->clear();
  placeBanner();
}

void TableView::setBanner(std::optional<std::string> text) {
  replaceBanner(std::move(text), false);
}

void TableView::showBanner(std::string text) { replaceBanner(std::move(text), true); }

// Every change of the banner passes through here, hiding included, and raises the sequence number,
// which makes an earlier banner's timer callback ineffective.
void TableView::replaceBanner(std::optional<std::string> text, bool timed) {
  ++bannerSequence_;
  // The replaced waiter completes last, when the new banner and its waiter are in place: whoever
  // it resumes then sees the banner that follows.
  std::optional<Completer<void>> replaced = std::move(bannerWaiter_);
  // A moved-from optional still holds a value, so without the reset bannerWaiter() would hand out
  // the moved-from completer.
  bannerWaiter_.reset();
  bannerTimer_.cancel();
  if (text) {
    banner_->setText(std::move(*text));
    placeBanner();
  } else {
    banner_->hide();
  }
  if (timed) {
    bannerWaiter_.emplace();
    // Without a game there is no scheduler, so the waiter completes only when a later call
    // replaces this banner.
    if (game()) {
      const int sequence = bannerSequence_;
      bannerTimer_ = game()->scheduler().after(kBannerTime, [this, sequence] {
        // Hiding goes through replaceBanner again, and that call completes this banner's waiter.
        if (sequence == bannerSequence_) setBanner(std::nullopt);
      });
    }
  }
  if (replaced && !replaced->isCompleted()) replaced->complete();
}

std::optional<Future<void>> TableView::bannerWaiter() const {
  if (!bannerWaiter_) return std::nullopt;
  return bannerWaiter_->future();
}

Task<void> TableView::untilTimedBannerGone() {
  // Asks for the waiter anew on each pass: replaceBanner installs a successor before it completes
  // the old one, so a resumed caller finds the new banner here, or none.
  while (auto waiter = bannerWaiter()) {
    if (waiter->isCompleted()) break;
    co_await *waiter;
  }
}

}  // namespace vellisar
