#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/notifier.h"
#include "engine2d/shapes.h"
#include "table/card_art.h"

namespace vellisar {

class SettingsStore;

// The index text of a rank number: 11 "J", 12 "Q", 13 "K", 14 "A", else the number.
std::string indexText(int rankNumber);

// What a card shows on its face: the face picture (the bare one, with a big corner index and
// pip beside it, while the large index setting is on). Follows that setting by itself; the
// layers belong to the card's sprite.
class CardFace {
 public:
  struct Layers {
    Component* container;
    SpriteComponent* picture;
    TextComponent* indexText;
    SpriteComponent* indexPicture;
    SpriteComponent* pip;
  };

  // `largeIndex` reads the setting now; `settings`, when given, announces its changes.
  CardFace(std::string faceName, std::shared_ptr<const FaceSet> faces, Layers layers,
           std::function<bool()> largeIndex, Notifier* settings, double uiScale);
  ~CardFace();
  CardFace(const CardFace&) = delete;
  CardFace& operator=(const CardFace&) = delete;

  const std::string& faceName() const { return name_; }
  int rankNumber() const { return rank_; }
  char suitLetter() const { return suit_; }
  const std::shared_ptr<const FaceSet>& faces() const { return faces_; }
  bool largeIndexSeen() const { return seen_; }

  void refresh();
  // Draws from a new face set from now on (after a change of language); refresh() follows.
  void useFaces(std::shared_ptr<const FaceSet> faces);
  void setUiScale(double s) { scale_ = s; }
  // Stops listening to the settings (the card leaves the table).
  void detach();

 private:
  std::string name_;
  int rank_;
  char suit_;
  std::shared_ptr<const FaceSet> faces_;
  Layers layers_;
  std::function<bool()> largeIndex_;
  Notifier* settings_;
  ListenerId listener_ = 0;
  bool seen_ = false;
  double scale_;
};

// The card's dim layer: black at half opacity in the card's rounded shape, drawn only while
// dimmed.
class CardDimLayer : public RectangleComponent {
 public:
  explicit CardDimLayer(double cornerRadius)
      : RectangleComponent(Color{0, 0, 0, 0.502}, cornerRadius) {
    setVisible(false);
  }
  bool dimmed() const { return visible(); }
  void setDimmed(bool d) { setVisible(d); }
};

}  // namespace vellisar
