#include "table/card_sprite.h"

namespace vellisar {
namespace {

constexpr double kShadowOpacity = 0.7;

Picture pictureOr(const std::map<std::string, Picture>& pictures, const std::string& name) {
  auto it = pictures.find(name);
  return it == pictures.end() ? Picture() : it->second;
}

Picture faceOr(const FaceSet& faces, const std::string& name) {
  const Picture* p = faces.find(name);
  return p ? *p : Picture();
}

template <typename T>
T* layer(Component& parent, std::shared_ptr<T> child, Vec2 position, Vec2 size) {
  child->setPosition(position);
  child->setSize(size);
  return &parent.add(std::move(child));
}

}  // namespace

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
  const std::string name = faceName(card);
  const char suit = name.back();
  setSize({90 * s, 135 * s});
  const Picture shadow = pictureOr(atlas, "shadow");
  leftShadow_ = layer(*this, std::make_shared<SpriteComponent>(shadow), {-3 * s, 0}, {10, 135});
  leftShadow_->setOpacity(kShadowOpacity);
  rightShadow_ = layer(*this, std::make_shared<SpriteComponent>(shadow), {93 * s, 0}, {10, 135});
  rightShadow_->setScale(Vec2{-1, 1});
  rightShadow_->setOpacity(kShadowOpacity);
  body_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "cover")), {0, 0},
                {90 * s, 135 * s});
  faceContainer_ = layer(*this, std::make_shared<Component>(), {0, 0}, {90 * s, 135 * s});
  const int rank = std::stoi(name.substr(0, name.size() - 1));
  if (rank >= 11 && rank <= 13) {
    const Picture art = pictureOr(atlas, name);
    courtUpper_ = layer(*faceContainer_, std::make_shared<SpriteComponent>(art), {7 * s, 6 * s},
                        {76 * s, 61 * s});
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
  indexText_->setAnchor(Anchor::topCenter());
  const Picture pip = faceOr(*faces, std::string("pip_") + suit);
  indexPicture_ =
      layer(*this, std::make_shared<SpriteComponent>(pip), {12.5 * s, 5 * s}, pip.size());
  indexPicture_->setAnchor(Anchor::topCenter());
  pip_ = layer(*this, std::make_shared<SpriteComponent>(pip), {0, 0}, pip.size());
  pip_->setAnchor(Anchor::topCenter());
  backBase_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "cover")), {0, 0},
                    {90 * s, 135 * s});
  backBase_->setOpacity(0);
  backPattern_ = layer(*this, std::make_shared<SpriteComponent>(faceOr(*faces, "back")), {0, 0},
                       {90 * s, 135 * s});
  backPattern_->setOpacity(0);
  dim_ = layer(*this, std::make_shared<CardDimLayer>(7.5 * s), {0, 0}, {90 * s, 135 * s});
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

void CardSprite::setDimmed(bool dimmed) {
  dim_->setDimmed(dimmed);
  leftShadow_->setOpacity(dimmed ? 0 : kShadowOpacity);
  rightShadow_->setOpacity(dimmed ? 0 : kShadowOpacity);
}

void CardSprite::replaceFacePictures(std::shared_ptr<const FaceSet> faces) {
  face_->useFaces(std::move(faces));
}

void CardSprite::onRemove() { face_->detach(); }

}  // namespace vellisar
