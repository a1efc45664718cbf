#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "app/settings_store.h"
#include "engine2d/effect.h"
#include "engine2d/shapes.h"
#include "game/card.h"
#include "table/card_art.h"
#include "table/card_face.h"

namespace vellisar {

// Zones of a card on the table: 0 to 2 are the seats' hands.
inline constexpr int kZoneTrick = 100;
inline constexpr int kZoneWidow = 101;
inline constexpr int kZoneChosen = 102;
inline constexpr int kZoneInFlight = 103;
inline constexpr int kZoneCollected = -1;

// A card move that keeps its own start and target: later changes of the positions it was given,
// or of the sprite, do not bend its path.
class CardMoveEffect : public Effect {
 public:
  static Curve curve() { return Curve::cubic(0.215, 0.61, 0.355, 1.0); }
  CardMoveEffect(Vec2 start, Vec2 target, double seconds)
      : Effect(seconds, curve()), start_(start), target_(target) {}
  Vec2 start() const { return start_; }
  Vec2 target() const { return target_; }

 protected:
  void begin(Component&) override {}
  void apply(Component& target, double value) override;

 private:
  Vec2 start_;
  Vec2 target_;
};

// One card on the table: shadow strips, the white body, the face (court art under the face
// picture), the large index and pip, the back and the dim layer, bottom to top. Anchored at its
// top-left corner, 90 s x 135 s.
class CardSprite : public Component {
 public:
  // `largeIndex` reads set_large_card_index; `settings` announces its changes (may be null).
  CardSprite(Card card, std::shared_ptr<const FaceSet> faces,
             const std::map<std::string, Picture>& atlas, std::function<bool()> largeIndex,
             Notifier* settings, double uiScale);
  // The same over the settings store.
  CardSprite(Card card, std::shared_ptr<const FaceSet> faces,
             const std::map<std::string, Picture>& atlas, SettingsStore& settings, double uiScale);

  Card card() const { return card_; }
  double uiScale() const { return uiScale_; }
  CardFace& face() { return *face_; }

  // Where the card lies (a seat's hand 0 to 2, or one of the zones above) and its place there;
  // the view derives its resting place, size, face and stacking from them.
  int zone = kZoneWidow;
  int order = 0;
  // The seat that played it into the trick.
  int previousZone = 0;
  // Where it rests, so that a raised card can be lowered again.
  double restY = 0;

  bool fullSize() const { return fullSize_; }
  // A full card, or the compact card of an opponent (7/15 in the classic layout, else 0.3).
  void setFullSize(bool full);
  // Redoes every measure and the face for the UI scale in force.
  void applyScale();
  // The flips of a given card: a new one replaces the running one and stays attached after it
  // ends.
  void shrinkAnimated(double seconds);
  void growAnimated(double seconds);
  Effect* currentEffect() const;
  // "[9♠ seat: 100 order: 2]".
  std::string toString() const;

  // Back base and back pattern fully shown, or transparent.
  void setBackShown(bool shown);
  bool backShown() const { return backPattern_->opacity() > 0; }
  // The dim layer's flag; the shadow strips hide while dimmed.
  void setDimmed(bool dimmed);
  bool dimmed() const { return dim_->dimmed(); }
  // After a change of language rebuilt the faces: the face picture and the face's source.
  void replaceFacePictures(std::shared_ptr<const FaceSet> faces);

  // The layers, for sizes, flips and the back inset.
  SpriteComponent& leftShadow() { return *leftShadow_; }
  SpriteComponent& rightShadow() { return *rightShadow_; }
  SpriteComponent& body() { return *body_; }
  Component& faceContainer() { return *faceContainer_; }
  SpriteComponent* courtUpper() { return courtUpper_; }
  SpriteComponent* courtLower() { return courtLower_; }
  SpriteComponent& facePicture() { return *facePicture_; }
  TextComponent& indexTextLayer() { return *indexText_; }
  SpriteComponent& indexPicture() { return *indexPicture_; }
  SpriteComponent& pip() { return *pip_; }
  SpriteComponent& backBase() { return *backBase_; }
  SpriteComponent& backPattern() { return *backPattern_; }
  CardDimLayer& dimLayer() { return *dim_; }

  void onRemove() override;

 private:
  void updateBackInset();
  void setShadowOpacity(double opacity);
  void startFlip(double scale, double seconds, Curve curve, std::function<void()> onEnd);

  Card card_;
  double uiScale_;
  bool fullSize_ = true;
  Effect* currentEffect_ = nullptr;
  SpriteComponent* leftShadow_;
  SpriteComponent* rightShadow_;
  SpriteComponent* body_;
  Component* faceContainer_;
  SpriteComponent* courtUpper_ = nullptr;
  SpriteComponent* courtLower_ = nullptr;
  SpriteComponent* facePicture_;
  TextComponent* indexText_;
  SpriteComponent* indexPicture_;
  SpriteComponent* pip_;
  SpriteComponent* backBase_;
  SpriteComponent* backPattern_;
  CardDimLayer* dim_;
  std::unique_ptr<CardFace> face_;
};

std::ostream& operator<<(std::ostream& out, const CardSprite& sprite);

}  // namespace vellisar
