#include "table/card_sprite.h"

#include <sstream>

#include "table/table_layout.h"
#include "table/table_scale.h"

namespace vellisar {

namespace {
constexpr double kStripOpacity = 0.7;
constexpr double kRegularCompact = 0.3;

double compactScale() { return classicLandscapeActive() ? kCompactClassicFactor : kRegularCompact; }
}  // namespace

void CardMoveEffect::apply(Component& target, double value) {
  target.setPosition(value == 1 ? target_ : start_ + (target_ - start_) * value);
}

CardSprite::CardSprite(Card card) : card_(card) {
  setAnchor(Anchor::topLeft());
  buildLayers();
  applyScale();
}

void CardSprite::buildLayers() {
  leftStrip_ = std::make_shared<RectangleComponent>(Color::rgb(0x000000, 0.25));
  rightStrip_ = std::make_shared<RectangleComponent>(Color::rgb(0x000000, 0.25));
  body_ = std::make_shared<RectangleComponent>(Color::rgb(0xFFFFFF));
  const bool red = card_.suit == Suit::hearts || card_.suit == Suit::diamonds;
  faceText_ = std::make_shared<TextComponent>(
      card_.toString(), TextStyle{"Sans", 700, 22, 1.0, Color::rgb(red ? 0xF15858 : 0x010101)});
  backBase_ = std::make_shared<RectangleComponent>(Color::rgb(0xFFFFFF));
  backPattern_ = std::make_shared<RectangleComponent>(Color::rgb(0x24408E));
  dimLayer_ = std::make_shared<RectangleComponent>(Color::rgb(0x000000, 0.502));
  for (auto* strip : {&leftStrip_, &rightStrip_}) (*strip)->setOpacity(kStripOpacity);
  backBase_->setOpacity(0);
  backPattern_->setOpacity(0);
  dimLayer_->setVisible(false);
  add(leftStrip_);
  add(rightStrip_);
  add(body_);
  add(faceText_);
  add(backBase_);
  add(backPattern_);
  add(dimLayer_);
}

void CardSprite::applyScale() {
  const double s = uiScale();
  const Vec2 card{90 * s, 135 * s};
  setSize(card);
  for (auto* layer : {&body_, &backBase_, &dimLayer_}) (*layer)->setSize(card);
  body_->setCornerRadius(7.5 * s);
  backBase_->setCornerRadius(7.5 * s);
  backPattern_->setCornerRadius(7.5 * s);
  dimLayer_->setCornerRadius(7.5 * s);
  faceText_->setStyle(
      TextStyle{faceText_->style().family, 700, 22 * s, 1.0, faceText_->style().color});
  faceText_->setPosition({8 * s, 6 * s});
  updateBackInset();
  leftStrip_->setPosition({-3 * s, 0});
  rightStrip_->setPosition({93 * s, 0});
  leftStrip_->setSize({10, 135});
  rightStrip_->setSize({10, 135});
}

void CardSprite::placeStrips(double height, double rightX, double opacity) {
  leftStrip_->setSize({10, height});
  rightStrip_->setSize({10, height});
  rightStrip_->setPosition({rightX, 0});
  leftStrip_->setOpacity(opacity);
  rightStrip_->setOpacity(opacity);
}

void CardSprite::updateBackInset() {
  const double s = uiScale();
  // A compact classic card shows a white border around its back.
  const double inset = !fullSize_ && classicLandscapeActive() ? 0.06 * 90 * s : 0;
  backPattern_->setPosition({inset, inset});
  backPattern_->setSize({90 * s - 2 * inset, 135 * s - 2 * inset});
}

void CardSprite::setFullSize(bool full) {
  fullSize_ = full;
  const double s = uiScale();
  if (full) {
    setScale(1);
    leftStrip_->setSize({10, 135 * s});
    rightStrip_->setSize({10, 135 * s});
    rightStrip_->setPosition({90 * s + 2, 0});
  } else {
    const bool classic = classicLandscapeActive();
    setScale(compactScale());
    const double height = opponentCardHeight(s, classic);
    leftStrip_->setSize({10, height});
    rightStrip_->setSize({10, height});
    rightStrip_->setPosition({opponentCardWidth(s, classic) + 2, 0});
  }
  updateBackInset();
}

void CardSprite::setBackShown(bool shown) {
  backShown_ = shown;
  backBase_->setOpacity(shown ? 1 : 0);
  backPattern_->setOpacity(shown ? 1 : 0);
}

void CardSprite::setDimmed(bool dimmed) {
  dimmed_ = dimmed;
  dimLayer_->setVisible(dimmed);
  leftStrip_->setOpacity(dimmed ? 0 : kStripOpacity);
  rightStrip_->setOpacity(dimmed ? 0 : kStripOpacity);
}

Effect* CardSprite::currentEffect() const {
  for (const auto& e : effects()) {
    if (e.get() == currentEffect_) return currentEffect_;
  }
  return nullptr;
}

void CardSprite::startFlip(double scale, double seconds, Curve curve, std::function<void()> onEnd) {
  if (Effect* running = currentEffect()) removeEffect(*running);
  auto effect = std::make_unique<ScaleEffect>(Vec2{scale, scale}, seconds, curve);
  effect->setRemoveOnFinish(false);
  effect->setOnComplete(std::move(onEnd));
  currentEffect_ = &addEffect(std::move(effect));
}

void CardSprite::shrinkAnimated(double seconds) {
  fullSize_ = false;
  updateBackInset();
  leftStrip_->setOpacity(0);
  rightStrip_->setOpacity(0);
  startFlip(compactScale(), seconds, Curve::cubic(0.55, 0.055, 0.675, 0.19),
            [this] { setFullSize(false); });
}

void CardSprite::growAnimated(double seconds) {
  fullSize_ = true;
  updateBackInset();
  setDimmed(false);
  leftStrip_->setOpacity(0);
  rightStrip_->setOpacity(0);
  startFlip(1, seconds, Curve::cubic(0.175, 0.885, 0.32, 1.275), [this] {
    const double s = uiScale();
    placeStrips(135 * s, 93 * s, kStripOpacity);
  });
}

std::string CardSprite::toString() const {
  std::ostringstream out;
  out << "[" << card_.toString() << " seat: " << zone << " order: " << order << "]";
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const CardSprite& sprite) {
  return out << sprite.toString();
}

}  // namespace vellisar
