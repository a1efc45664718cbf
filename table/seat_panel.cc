/*
 * Lays out one seat's panel: two number badges, a row of status icons, the name and a highlight
 * around them. New figures pass through text measuring, icon placement, name fitting and a final
 * layout, in that order, because each step uses widths set by the one before. The setters for
 * width, name and layout flags enter this chain at a later step. Icons are first placed at a base
 * position and then shifted as a group, so the layout can change without rebuilding them.
 */
#include "table/seat_panel.h"

#include <algorithm>

namespace vellisar {
namespace {

constexpr Color kHighlight = Color::rgb(0xFFB300, 0.38);
constexpr Color kClear = Color::rgb(0xFFB300, 0);
constexpr Color kDealBadge = Color::rgb(0x15181B, 0.78);
constexpr Color kScoreBadge = Color::rgb(0x5B6168, 0.88);
constexpr Color kCountBubble = Color::rgb(0x15181B, 0.9);

// The cask and the trump suit survive a lack of room; the other badges may be dropped.
bool isKept(const StatusBadge& b) {
  return b.iconName == "cask" || b.iconName == "spades" || b.iconName == "clubs" ||
         b.iconName == "diamonds" || b.iconName == "hearts";
}

// Mirrors the steps in placeStatusIcons: 16 for the icon and 2 for the gap, plus 8 for a count.
// The two must change together.
double badgeNeed(const StatusBadge& b) { return b.count ? 26 : 18; }

TextStyle countStyle() {
  TextStyle s = panelTextStyle();
  s.fontSize = 10;
  s.weight = 700;
  return s;
}

}  // namespace

std::vector<StatusBadge> dropBadgesToFit(std::vector<StatusBadge> badges,
                                         std::optional<double> room) {
  if (!room) return badges;
  auto need = [&] {
    double sum = 0;
    for (const auto& b : badges) sum += badgeNeed(b);
    return sum;
  };
  // Drops from the front, one badge at a time. A counted bolt, a counted cask and a suit need 26 +
  // 26 + 18 = 70; with room for 50 the bolt goes and 44 fits. When just kept badges remain the
  // loop stops, even if they are still too wide.
  while (need() > *room) {
    auto it = std::find_if(badges.begin(), badges.end(), [](const auto& b) { return !isKept(b); });
    if (it == badges.end()) break;
    badges.erase(it);
  }
  return badges;
}

std::string badgeCountText(int64_t count) { return count >= 4 ? "3+" : std::to_string(count); }

// The icon map is held as a plain pointer and read at later placements, so it must outlive the
// panel; null means no icons. The measurer is used at once by the closing update, so it can't be
// null.
SeatPanel::SeatPanel(int seat, std::shared_ptr<const TextMeasurer> measurer,
                     const std::map<std::string, Picture>* statusIcons)
    : seat_(seat),
      measurer_(std::move(measurer)),
      statusIcons_(statusIcons),
      highlight_(std::make_shared<RectangleComponent>(kClear, 6)),
      dealBadge_(std::make_shared<RectangleComponent>(kDealBadge, 3)),
      dealText_(std::make_shared<TextComponent>("", panelTextStyle())),
      scoreBadge_(std::make_shared<RectangleComponent>(kScoreBadge, 3)),
      scoreText_(std::make_shared<TextComponent>("", panelTextStyle())),
      nameLabel_(std::make_shared<TextComponent>("", panelTextStyle())) {
  add(highlight_);
  add(dealBadge_);
  dealBadge_->add(dealText_);
  dealText_->setPosition({2, 2});
  add(scoreBadge_);
  scoreBadge_->add(scoreText_);
  scoreText_->setPosition({2, 2});
  add(nameLabel_);
  update(0, 0, 0, 0, false, 0, false, std::nullopt);
}

Vec2 SeatPanel::measure(const std::string& text) const {
  return measurer_->measure(text, panelTextStyle());
}

void SeatPanel::setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
  measurer_ = std::move(measurer);
  // Unchanged badges at an unchanged place would otherwise be skipped and keep their old
  // components.
  iconsPlaced_ = false;
  update(figures_);
}

void SeatPanel::update(int64_t score, int64_t dealPoints, int64_t bolts, int64_t distributions,
                       bool onBarrel, int64_t barrelTries, bool golden, std::optional<Suit> trump) {
  figures_ = {score, dealPoints, bolts, distributions, onBarrel, barrelTries, golden, trump};
  const std::string deal = std::to_string(dealPoints);
  const std::string total = std::to_string(score);
  dealText_->setText(deal);
  scoreText_->setText(total);
  // The 4 is the text's offset of 2 inside its badge, taken on both sides.
  const Vec2 ds = measure(deal) + Vec2{4, 4};
  const Vec2 ss = measure(total) + Vec2{4, 4};
  dw_ = ds.x;
  sw_ = ss.x;
  h_ = ds.y;
  dealBadge_->setSize(ds);
  scoreBadge_->setSize(ss);
  dealBadge_->setPosition({0, 0});
  scoreBadge_->setPosition({dw_, 0});
  setSize({size().x, h_});
  badges_ = buildSeatBadges(bolts, distributions, onBarrel, barrelTries, golden, trump);
  // Icons come before the name, since badgesWidth_, set here, decides where the name starts and
  // how much width it gets.
  placeStatusIcons(leadWidth(), (h_ - 16) / 2);
  placeNameAfterIcons();
  updateNameLabel();
}

void SeatPanel::placeNameAfterIcons() {
  nameLabel_->setPosition(
      {leadWidth() + badgesWidth_ + (badgesWidth_ > 0 ? 6 : 0), nameLabel_->position().y});
}

std::optional<double> SeatPanel::iconRoom() const {
  if (!maxWidth_) return std::nullopt;
  // Beside the badges a name has 36 held back for it; in the classic layout it sits on its own
  // line and needs none. With a width of 200 and a lead of 60, a named panel leaves 200 - 60 - 36
  // - 6 = 98 for icons.
  const double nameRoom = !nameText_.empty() && !inClassicLayout_ ? 36 : 0;
  return std::max(*maxWidth_ - leadWidth() - nameRoom - 6, 0.0);
}

void SeatPanel::placeStatusIcons(double startX, double y) {
  std::vector<StatusBadge> shown = dropBadgesToFit(badges_, iconRoom());
  // The same icons at the same place: nothing to redraw.
  if (iconsPlaced_ && shown == shown_ && startX == iconsStart_.x && y == iconsStart_.y) return;
  iconsPlaced_ = true;
  shown_ = shown;
  iconsStart_ = {startX, y};
  for (auto& icon : icons_) icon.component->removeFromParent();
  icons_.clear();
  counts_.clear();
  // New icons stand at their base place. Keeping the old shift would make layoutInside find
  // nothing changed and leave them unshifted.
  iconShift_ = 0;
  placed_.clear();
  double x = startX;
  for (const StatusBadge& badge : shown) {
    if (!statusIcons_) break;
    auto picture = statusIcons_->find(badge.iconName);
    if (picture == statusIcons_->end()) continue;
    auto sprite = std::make_shared<SpriteComponent>(picture->second);
    sprite->setSize({16, 16});
    sprite->setPosition({x, y});
    add(sprite);
    icons_.push_back({sprite, {x, y}});
    placed_.push_back(badge);
    x += 16;
    if (badge.count) {
      auto circle = std::make_shared<RectangleComponent>(kCountBubble, 7.5);
      circle->setSize({15, 15});
      // By now x is the icon's right edge, and the bubble is centred half a unit past it. For an
      // icon at 0 the bubble spans 9 to 24, which is why x then moves on by 8.
      circle->setPosition({x + 0.5 - 7.5, y + 0.5});
      add(circle);
      icons_.push_back({circle, circle->position()});
      auto text = std::make_shared<TextComponent>(badgeCountText(*badge.count), countStyle());
      text->setAnchor(Anchor::center());
      text->setPosition({x + 0.5, y + 8});
      add(text);
      icons_.push_back({text, text->position()});
      counts_.push_back(text->text());
      x += 8;
    } else {
      // An empty text keeps counts_ in step with placed_.
      counts_.emplace_back();
    }
    x += 2;
  }
  // Takes off the gap after the last icon: a counted and a plain badge advance 26 + 18 = 44 and
  // give a width of 42.
  badgesWidth_ = x > startX ? x - 2 - startX : 0;
}

std::vector<std::string> SeatPanel::countTexts() const { return counts_; }

void SeatPanel::setMaxWidth(std::optional<double> width) {
  if (width == maxWidth_) return;
  maxWidth_ = width;
  if (!badges_.empty()) {
    placeStatusIcons(leadWidth(), (h_ - 16) / 2);
    placeNameAfterIcons();
  }
  updateNameLabel();
}

void SeatPanel::setNameText(std::string text) {
  nameText_ = std::move(text);
  updateNameLabel();
}

void SeatPanel::setLayoutFlags(bool classic, bool nameFirst, bool iconsFirst,
                               bool nameRightAligned) {
  // Switching to or from classic changes the name's width limit, so the text is fitted again; the
  // other flags just move parts.
  const bool refit = classic != inClassicLayout_;
  const bool inner = refit || nameFirst != nameFirst_ || iconsFirst != iconsFirst_ ||
                     nameRightAligned != nameRightAligned_;
  inClassicLayout_ = classic;
  nameFirst_ = nameFirst;
  iconsFirst_ = iconsFirst;
  nameRightAligned_ = nameRightAligned;
  if (refit) {
    updateNameLabel();
  } else if (inner) {
    layoutInside();
  }
}

void SeatPanel::updateNameLabel() {
  std::optional<double> limit;
  if (maxWidth_) {
    limit = inClassicLayout_
                ? *maxWidth_
                : *maxWidth_ - (leadWidth() + badgesWidth_ + (badgesWidth_ > 0 ? 6 : 0));
  }
  // Fits the full name rather than the label's current text, so a shortened name can grow back
  // when there is more room.
  nameLabel_->setText(fitTextWithEllipsis(*measurer_, nameText_, limit, panelTextStyle()));
  layoutInside();
}

void SeatPanel::layoutInside() {
  const std::string& name = nameLabel_->text();
  const Vec2 ns = name.empty() ? Vec2{0, 0} : measure(name);
  const double nw = ns.x, nh = ns.y, bw = badgesWidth_;
  const bool nameFirst = nameFirst_ && !name.empty();
  const bool iconsFirst = iconsFirst_ && bw > 0;
  // Space taken ahead of the number badges: a leading name of width 50 puts them at 56. The name
  // wins if both flags are set.
  const double e = nameFirst ? nw + 6 : iconsFirst ? bw + 6 : 0;
  dealBadge_->setPosition({e, 0});
  scoreBadge_->setPosition({e + dw_, 0});
  const double shift = (iconsFirst ? 0 : e + dw_ + sw_ + 6) - leadWidth();
  if (shift != iconShift_) {
    // Shifts from the stored base place, not the current one, so repeated layouts don't add up.
    for (auto& icon : icons_) icon.component->setPosition(icon.placed + Vec2{shift, 0});
    iconShift_ = shift;
  }
  const double afterIcons = leadWidth() + bw + (bw > 0 ? 6 : 0);
  if (!inClassicLayout_) {
    const double nameX = nameFirst ? 0 : afterIcons;
    nameLabel_->setPosition({nameX, 2});
    const double width = nameFirst ? e + dw_ + sw_ + (bw > 0 ? bw + 6 : 0) : nameX + nw;
    setSize({width, h_});
    highlight_->setPosition({-6, -3});
    highlight_->setSize({width + 12, h_ + 6});
  } else {
    // In the classic layout the name sits below the badges. A right-aligned name may overhang on
    // the left: with m = 80 and a name of 100 it starts at -20 and the panel stays 80 wide, while
    // the highlight runs from -26 to 86 to cover it.
    const double m = leadWidth() + bw;
    const double width = nameRightAligned_ ? m : std::max(m, nw);
    const double nameX = nameRightAligned_ ? m - nw : 0;
    nameLabel_->setPosition({nameX, h_ + 2});
    const double height = name.empty() ? h_ : h_ + 2 + nh;
    setSize({width, height});
    highlight_->setPosition({std::min(nameX, 0.0) - 6, -3});
    highlight_->setSize({std::max(m, nw) + 12, height + 6});
  }
}

void SeatPanel::setHighlighted(bool on) {
  highlighted_ = on;
  highlight_->setColor(on ? kHighlight : kClear);
}

Rect SeatPanel::frameRect() const {
  const Vec2 p = position() + highlight_->position();
  const Vec2 s = highlight_->size();
  return {p.x, p.y, s.x, s.y};
}

Rect SeatPanel::nameLineRect() const {
  const Vec2 p = position() + nameLabel_->position();
  // Measured as the panel measures its parts when it lays them out.
  const Vec2 name = measure(nameLabel_->text());
  return {p.x, p.y, name.x + measure(scoreText_->text()).x, name.y};
}

}  // namespace vellisar
