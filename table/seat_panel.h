#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine2d/component.h"
#include "engine2d/picture.h"
#include "engine2d/shapes.h"
#include "game/card.h"
#include "table/seat_figures.h"
#include "table/text_measure.h"

namespace vellisar {

// Without a room nothing is dropped; else the first badges that are neither the barrel nor a
// suit go until the rest fit (18 each, 26 with a count) or only those are left.
std::vector<StatusBadge> dropBadgesToFit(std::vector<StatusBadge> badges,
                                         std::optional<double> room);
// A badge count as shown: the number up to 3, then "3+".
std::string badgeCountText(int64_t count);

// A seat's name, deal points, match score and status icons, with a highlight while the seat is
// to move. The view places it; the panel arranges its parts inside.
class SeatPanel : public Component {
 public:
  SeatPanel(int seat, std::shared_ptr<const TextMeasurer> measurer,
            const std::map<std::string, Picture>* statusIcons);

  int seat() const { return seat_; }
  void update(int64_t score, int64_t dealPoints, int64_t bolts, int64_t distributions,
              bool onBarrel, int64_t barrelTries, bool golden, std::optional<Suit> trump);
  void update(const SeatFigures& f) {
    update(f.score, f.dealPoints, f.bolts, f.distributions, f.onBarrel, f.barrelTries, f.golden,
           f.trump);
  }
  void setNameText(std::string text);
  void setMaxWidth(std::optional<double> width);
  void updateNameLabel();
  // The view's flags for this seat and layout; a change refits the name or the inner layout.
  void setLayoutFlags(bool classic, bool nameFirst, bool iconsFirst, bool nameRightAligned);
  void setHighlighted(bool on);
  void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);

  const std::string& nameText() const { return nameText_; }
  const std::string& shownName() const { return nameLabel_->text(); }
  Vec2 nameLabelPosition() const { return nameLabel_->position(); }
  std::optional<double> maxWidth() const { return maxWidth_; }
  const std::vector<StatusBadge>& badges() const { return badges_; }
  // The badges whose icons are placed, after dropping.
  const std::vector<StatusBadge>& placedBadges() const { return placed_; }
  // The count texts of the placed icons, in order ("" for an icon without a count).
  std::vector<std::string> countTexts() const;
  double badgesWidth() const { return badgesWidth_; }
  bool highlighted() const { return highlighted_; }
  // The highlight frame in the parent's coordinates: what others avoid.
  Rect frameRect() const;
  // The name label and the score beside it, in the parent's coordinates: what a prompt panel
  // leaves visible.
  Rect nameLineRect() const;

 private:
  struct Icon {
    std::shared_ptr<Component> component;
    Vec2 placed;
  };
  Vec2 measure(const std::string& text) const;
  std::optional<double> iconRoom() const;
  void placeStatusIcons(double startX, double y);
  void placeNameAfterIcons();
  void layoutInside();
  double leadWidth() const { return dw_ + sw_ + 6; }

  int seat_;
  std::shared_ptr<const TextMeasurer> measurer_;
  const std::map<std::string, Picture>* statusIcons_;
  std::shared_ptr<RectangleComponent> highlight_;
  std::shared_ptr<RectangleComponent> dealBadge_;
  std::shared_ptr<TextComponent> dealText_;
  std::shared_ptr<RectangleComponent> scoreBadge_;
  std::shared_ptr<TextComponent> scoreText_;
  std::shared_ptr<TextComponent> nameLabel_;
  std::vector<Icon> icons_;

  SeatFigures figures_;
  std::string nameText_;
  std::optional<double> maxWidth_;
  std::vector<StatusBadge> badges_;
  std::vector<StatusBadge> placed_;
  std::vector<StatusBadge> shown_;
  bool iconsPlaced_ = false;
  Vec2 iconsStart_;
  std::vector<std::string> counts_;
  double badgesWidth_ = 0;
  bool inClassicLayout_ = false;
  bool nameFirst_ = false;
  bool iconsFirst_ = false;
  bool nameRightAligned_ = false;
  double iconShift_ = 0;
  double dw_ = 0;
  double sw_ = 0;
  double h_ = 0;
  bool highlighted_ = false;
};

}  // namespace vellisar
