/*
 * Builds a card out of child layers and changes their opacity, size and scale to show it face up
 * or down, full or compact, lit or dimmed. The parents own the layers; the sprite keeps raw
 * pointers to them and lends five to a CardFace. The constructor multiplies most measures by the
 * UI scale, and applyScale repeats that work on the existing layers when the scale changes.
 * Compact size is a scale on the whole component, set at once by setFullSize or reached through an
 * effect by shrinkAnimated and growAnimated. Both ways share fullSize_, which decides the inset of
 * the back.
 */
#include "table/card_sprite.h"

#include <sstream>

#include "table/table_scale.h"

namespace vellisar {
namespace {

constexpr double kShadowOpacity = 0.7;
constexpr double kRegularCompact = 0.3;

// Factor on the whole card, on top of the UI scale: outside the classic landscape layout a card 90
// wide is drawn 27 wide (90 * 0.3).
double compactScale() { return classicLandscapeActive() ? kCompactClassicFactor : kRegularCompact; }

// A name missing from the map gives a default Picture, so the layer still exists and later code
// can use it without a null check.
Picture pictureOr(const std::map<std::string, Picture>& pictures, const std::string& name) {
  auto it = pictures.find(name);
  return it == pictures.end() ? Picture() : it->second;
}

Picture faceOr(const FaceSet& faces, const std::string& name) {
  const Picture* p = faces.find(name);
  return p ? *p : Picture();
}

// Ownership moves to the parent, so the returned pointer is good only while the parent holds the
// child. Children of one parent are added bottom to top, so the order of these calls in the
// constructor is the stacking order.
template <typename T>
T* layer(Component& parent, std::shared_ptr<T> child, Vec2 position, Vec2 size) {
  child->setPosition(position);
  child->setSize(size);
  return &parent.add(std::move(child));
}

}  // namespace

void CardMoveEffect::apply(Component& target, double value) {
  // The end value returns the target itself, since start + (target - start) can miss it by a
  // rounding error. Halfway from x = 100 to x = 300 gives 200.
  target.setPosition(value == 1 ? target_ : start_ + (target_ - start_) * value);
}

// The lambda and the notifier pointer both refer to the store, so the store must outlive their use
// by the face.
CardSprite::CardSprite(Card card, std::shared_ptr<const FaceSet> faces,
                       const std::map<std::string, Picture>& atlas, SettingsStore& settings,
                       double uiScale)
    : CardSprite(
          card, std::move(faces), atlas, [&settings] { return settings.largeCardIndex(); },
          &settings, uiScale) {}

CardSprite::CardSprite(Card card, std::shared_ptr<const FaceSet> faces,
                       const std::map<std::string, Picture>& atlas,
                       std::function<bool()> largeIndex, Notifier* settings, double uiScale)
    : card_(card), uiScale_(uiScale) {
  const double s = uiScale;
  // The code below relies on digits followed by one suit letter: "12h" splits into rank 12 and
  // suit 'h'. Without leading digits std::stoi throws.
  const std::string name = faceName(card);
  const char suit = name.back();
  setSize({90 * s, 135 * s});
  const Picture shadow = pictureOr(atlas, "shadow");
  leftShadow_ = layer(*this, std::make_shared<SpriteComponent>(shadow), {-3 * s, 0}, {10, 135});
  leftShadow_->setOpacity(kShadowOpacity);
  rightShadow_ = layer(*this, std::make_shared<SpriteComponent>(shadow), {93 * s, 0}, {10, 135});
  // A negative x scale mirrors the strip around its left edge, so it extends inwards from its
  // position. At scale 1 it covers x 83 to 93, the mirror image of the left strip's -3 to 7.
  rightShadow_->setScale(Vec2{-1, 1});
  rightShadow_->setOpacity(kShadowOpacity);
  body_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "cover")), {0, 0},
                {90 * s, 135 * s});
  faceContainer_ = layer(*this, std::make_shared<Component>(), {0, 0}, {90 * s, 135 * s});
  const int rank = std::stoi(name.substr(0, name.size() - 1));
  // Other ranks leave both court pointers null. The two are set together, so applyScale tests just
  // one of them.
  if (rank >= 11 && rank <= 13) {
    const Picture art = pictureOr(atlas, name);
    courtUpper_ = layer(*faceContainer_, std::make_shared<SpriteComponent>(art), {7 * s, 6 * s},
                        {76 * s, 61 * s});
    // The same art turned by half a circle around the card's centre. Flipped on both axes from
    // (83, 129), it covers x 7 to 83 and y 68 to 129, while the upper half covers y 6 to 67.
    courtLower_ = layer(*faceContainer_, std::make_shared<SpriteComponent>(art), {83 * s, 129 * s},
                        {76 * s, 61 * s});
    courtLower_->setScale(Vec2{-1, -1});
  }
  facePicture_ = layer(*faceContainer_, std::make_shared<SpriteComponent>(faceOr(*faces, name)),
                       {3 * s, 3 * s}, {84 * s, 129 * s});
  TextStyle style;
  style.family = "Ropa";
  style.weight = 700;
  style.fontSize = 29 * s;
  style.lineHeight = 1.0;
  style.color = suit == 'h' || suit == 'd' ? Color::rgb(0xF15858) : Color::rgb(0x010101);
  indexText_ = &add(std::make_shared<TextComponent>("", style));
  indexText_->setPosition({12.5 * s, 5 * s});
  // With this anchor 12.5 s is the middle of the index, so wider text spreads evenly to both
  // sides.
  indexText_->setAnchor(Anchor::topCenter());
  const Picture pip = faceOr(*faces, std::string("pip_") + suit);
  indexPicture_ =
      layer(*this, std::make_shared<SpriteComponent>(pip), {12.5 * s, 5 * s}, pip.size());
  indexPicture_->setAnchor(Anchor::topCenter());
  pip_ = layer(*this, std::make_shared<SpriteComponent>(pip), {0, 0}, pip.size());
  pip_->setAnchor(Anchor::topCenter());
  backBase_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "cover")), {0, 0},
                    {90 * s, 135 * s});
  // The back is hidden by opacity and stays in the tree, so turning the card over needs no
  // rebuilding.
  backBase_->setOpacity(0);
  backPattern_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "back")), {0, 0},
                       {90 * s, 135 * s});
  backPattern_->setOpacity(0);
  dim_ = layer(*this, std::make_shared<CardDimLayer>(7.5 * s), {0, 0}, {90 * s, 135 * s});
  // Comes last because it needs the finished layers and moves `faces` away, which the lines above
  // still read.
  face_ = std::make_unique<CardFace>(
      name, std::move(faces),
      CardFace::Layers{faceContainer_, facePicture_, indexText_, indexPicture_, pip_},
      std::move(largeIndex), settings, s);
  face_->refresh();
}

void CardSprite::setBackShown(bool shown) {
  backBase_->setOpacity(shown ? 1 : 0);
  backPattern_->setOpacity(shown ? 1 : 0);
}

// Undimming puts the shadows back to full strength whatever they were before, so code that wants
// them hidden must hide them after this call.
void CardSprite::setDimmed(bool dimmed) {
  dim_->setDimmed(dimmed);
  leftShadow_->setOpacity(dimmed ? 0 : kShadowOpacity);
  rightShadow_->setOpacity(dimmed ? 0 : kShadowOpacity);
}

void CardSprite::replaceFacePictures(std::shared_ptr<const FaceSet> faces) {
  face_->useFaces(std::move(faces));
}

void CardSprite::onRemove() { face_->detach(); }

void CardSprite::applyScale() {
  // Qualified to reach the free function; a plain uiScale() would be the member, which returns the
  // old stored scale.
  const double s = vellisar::uiScale();
  uiScale_ = s;
  const Vec2 card{90 * s, 135 * s};
  setSize(card);
  body_->setSize(card);
  faceContainer_->setSize(card);
  backBase_->setSize(card);
  dim_->setSize(card);
  dim_->setCornerRadius(7.5 * s);
  facePicture_->setPosition({3 * s, 3 * s});
  facePicture_->setSize({84 * s, 129 * s});
  if (courtUpper_) {
    courtUpper_->setPosition({7 * s, 6 * s});
    courtUpper_->setSize({76 * s, 61 * s});
    courtLower_->setPosition({83 * s, 129 * s});
    courtLower_->setSize({76 * s, 61 * s});
  }
  // Reads uiScale_, so it must follow the assignment above.
  updateBackInset();
  leftShadow_->setPosition({-3 * s, 0});
  leftShadow_->setSize({10, 135});
  rightShadow_->setPosition({93 * s, 0});
  rightShadow_->setSize({10, 135});
  face_->setUiScale(s);
  face_->refresh();
}

// The inset is 6% of the card's width on all four sides. At scale 1 that is 5.4, leaving a pattern
// of 79.2 x 124.2 over the white base. Call it after any change of fullSize_ or uiScale_.
void CardSprite::updateBackInset() {
  const double s = uiScale_;
  // A compact classic card shows a white border around its back.
  const double inset = !fullSize_ && classicLandscapeActive() ? 0.06 * 90 * s : 0;
  backPattern_->setPosition({inset, inset});
  backPattern_->setSize({90 * s - 2 * inset, 135 * s - 2 * inset});
}

void CardSprite::setShadowOpacity(double opacity) {
  leftShadow_->setOpacity(opacity);
  rightShadow_->setOpacity(opacity);
}

void CardSprite::setFullSize(bool full) {
  fullSize_ = full;
  const double s = uiScale_;
  if (full) {
    setScale(1);
    leftShadow_->setSize({10, 135 * s});
    rightShadow_->setSize({10, 135 * s});
    rightShadow_->setPosition({90 * s + 2, 0});
  } else {
    const bool classic = classicLandscapeActive();
    // Scales the component as a whole; the face and body layers keep their full-size measures.
    setScale(compactScale());
    const double height = opponentCardHeight(s, classic);
    leftShadow_->setSize({10, height});
    rightShadow_->setSize({10, height});
    rightShadow_->setPosition({opponentCardWidth(s, classic) + 2, 0});
  }
  updateBackInset();
}

// The stored pointer may outlive its effect, so it is only compared with the attached ones and not
// dereferenced. Null means that the effect is gone or that none was started.
Effect* CardSprite::currentEffect() const {
  for (const auto& e : effects()) {
    if (e.get() == currentEffect_) return currentEffect_;
  }
  return nullptr;
}

void CardSprite::startFlip(double scale, double seconds, Curve curve, std::function<void()> onEnd) {
  if (Effect* running = currentEffect()) removeEffect(*running);
  auto effect = std::make_unique<ScaleEffect>(Vec2{scale, scale}, seconds, curve);
  // A finished flip stays attached, so a non-null currentEffect() does not mean that the card is
  // still moving.
  effect->setRemoveOnFinish(false);
  effect->setOnComplete(std::move(onEnd));
  currentEffect_ = &addEffect(std::move(effect));
}

void CardSprite::shrinkAnimated(double seconds) {
  // Set at the start, so fullSize() already tells the size the card is heading for while the flip
  // runs.
  fullSize_ = false;
  updateBackInset();
  setShadowOpacity(0);
  // The curve starts slowly and speeds up. At the end setFullSize sets the exact scale and the
  // strip sizes but leaves their opacity, so the shadows stay hidden.
  startFlip(compactScale(), seconds, Curve::cubic(0.55, 0.055, 0.675, 0.19),
            [this] { setFullSize(false); });
}

void CardSprite::growAnimated(double seconds) {
  fullSize_ = true;
  updateBackInset();
  // Must precede the next line, as undimming makes the shadows visible again.
  setDimmed(false);
  setShadowOpacity(0);
  // The control value 1.275 lets the card grow slightly past full size before it settles. The
  // callback reads uiScale_ when it runs, so a scale changed during the flip is respected.
  startFlip(1, seconds, Curve::cubic(0.175, 0.885, 0.32, 1.275), [this] {
    const double s = uiScale_;
    leftShadow_->setSize({10, 135 * s});
    rightShadow_->setSize({10, 135 * s});
    rightShadow_->setPosition({93 * s, 0});
    setShadowOpacity(kShadowOpacity);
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
