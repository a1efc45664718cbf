#pragma once
#include <map>
#include <memory>

#include "app/settings_store.h"
#include "engine2d/shapes.h"
#include "game/card.h"
#include "table/card_art.h"
#include "table/card_face.h"

namespace vellisar {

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
  Card card_;
  double uiScale_;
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

}  // namespace vellisar
