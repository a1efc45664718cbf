#pragma once
#include <memory>
#include <ostream>
#include <string>

#include "engine2d/component.h"
#include "engine2d/effect.h"
#include "engine2d/shapes.h"
#include "game/card.h"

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

// One card on the table, anchored at its top-left corner, 90 s x 135 s. The view derives its
// place, size, face and stacking from `zone` and `order`.
class CardSprite : public Component {
 public:
  explicit CardSprite(Card card);

  Card card() const { return card_; }
  int zone = kZoneWidow;
  int order = 0;
  // The seat that played it into the trick.
  int previousZone = 0;
  // Where it rests, so that a raised card can be lowered again.
  double restY = 0;

  bool fullSize() const { return fullSize_; }
  // A full card, or the compact card of an opponent (7/15 in the classic layout, else 0.3).
  void setFullSize(bool full);
  // Redoes every measure for the UI scale in force.
  void applyScale();
  bool backShown() const { return backShown_; }
  void setBackShown(bool shown);
  bool dimmed() const { return dimmed_; }
  void setDimmed(bool dimmed);
  // The flips of a given card: a new one replaces the running one and stays attached after it
  // ends.
  void shrinkAnimated(double seconds);
  void growAnimated(double seconds);
  Effect* currentEffect() const;

  // "[9♠ seat: 100 order: 2]".
  std::string toString() const;

 private:
  void buildLayers();
  void placeStrips(double height, double rightX, double opacity);
  void updateBackInset();
  void startFlip(double scale, double seconds, Curve curve, std::function<void()> onEnd);

  Card card_;
  bool fullSize_ = true;
  bool backShown_ = false;
  bool dimmed_ = false;
  Effect* currentEffect_ = nullptr;

  std::shared_ptr<RectangleComponent> leftStrip_;
  std::shared_ptr<RectangleComponent> rightStrip_;
  std::shared_ptr<RectangleComponent> body_;
  std::shared_ptr<TextComponent> faceText_;
  std::shared_ptr<RectangleComponent> backBase_;
  std::shared_ptr<RectangleComponent> backPattern_;
  std::shared_ptr<RectangleComponent> dimLayer_;
};

std::ostream& operator<<(std::ostream& out, const CardSprite& sprite);

}  // namespace vellisar
