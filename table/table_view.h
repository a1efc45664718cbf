#pragma once
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"
#include "engine2d/component.h"
#include "engine2d/picture.h"
#include "game/card.h"
#include "table/card_art.h"
#include "table/card_sprite.h"
#include "table/card_timing.h"
#include "table/seat_bubble.h"
#include "table/seat_panel.h"
#include "table/table_anchors.h"
#include "table/table_layout.h"
#include "table/text_measure.h"

namespace vellisar {

class SettingsStore;

// The card table inside the table game: every card sprite (and, placed against them, the seat
// panels, bubbles and banner). It owns the frame of reference all of them share and lays them
// out in one fixed order; its motions only carry a card from its old resting place to its new
// one, and each ends with a layout of its own.
class TableView : public Component {
 public:
  // The card pictures are those of the loaded card art: every sprite takes its layers from them.
  TableView(SettingsStore& settings, std::shared_ptr<const FaceSet> faces,
            std::map<std::string, Picture> atlas, std::map<std::string, Picture> statusIcons = {});
  ~TableView() override;

  using Sprites = std::vector<std::shared_ptr<CardSprite>>;
  // Every card on the table in creation order.
  const Sprites& cards() const { return cards_; }
  // The first sprite of the card, or none.
  std::shared_ptr<CardSprite> spriteOf(Card card) const;

  // Layout inputs. Each but the reserved rectangle makes a layout choice when it changes
  // something; the caller lays the table out again.
  void setSize(Vec2 size);
  void setInsets(TableInsets insets);
  void setSideReserve(double reserve);
  void setReservedRect(std::optional<Rect> rect);
  // The classic landscape setting changed: a layout choice and a relayout.
  void applyLayoutSetting();
  void chooseLayout();
  void relayout();
  // Moves the hand down out of a panel's way, at most until 30 % of a card stays visible.
  void liftHandForPanel(double extent);
  void setHandOffset(double offset);
  void setRevealAll(bool on);

  Vec2 viewSize() const { return viewSize_; }
  const TableInsets& insets() const { return insets_; }
  double sideReserve() const { return sideReserve_; }
  // The screen's top-left controls; without a report, the corner beside the opponents' row.
  Rect reservedRect() const;
  const TableLayout& layout() const { return layout_; }
  const std::optional<ClassicLandscapeLayout>& classicLayout() const { return classicLayout_; }
  TableAnchors anchors() const { return TableAnchors(layout_, classicLayout_); }
  double handBaseline() const { return anchors().handBaseline(); }
  double handOffset() const { return handOffset_; }
  TablePoint trickSlotPosition(int position, int seat) const;
  TablePoint widowSlotPosition(int j) const;
  TablePoint chosenSlotPosition(int j) const;
  bool widowFaceUp() const { return widowFaceUp_; }
  bool revealAll() const { return revealAll_; }

  // The steps of relayout that place cards.
  void layoutHumanHand();
  void layoutOpponents();
  void layoutWidow();
  void layoutChosen();
  void layoutTrick();
  // Dims the hand cards the human may not pick now (with the highlight setting on).
  void markPlayable();

  const std::unordered_set<Card>& selectableCards() const { return selectableCards_; }
  // With an empty set the raised card goes down, unless it shows `keep`.
  void setSelectableCards(const std::vector<Card>& cards, std::optional<Card> keep = {});
  CardSprite* raisedCard() const { return raisedCard_.get(); }
  void lowerRaisedCard();
  bool isSelectable(Card card) const { return selectableCards_.contains(card); }
  // How far a raised card stands above its resting place.
  double raiseHeight() const;
  // The human's hand card under the point (view coordinates): the area of a card reaches from
  // a raise height above its resting top down to the view's bottom edge; of overlapping cards
  // the one drawn on top wins.
  std::shared_ptr<CardSprite> cardAt(Vec2 point) const;
  // Lowers the raised card, then raises the given one when it is selectable; none only lowers.
  void raiseCard(const std::shared_ptr<CardSprite>& sprite);

  // Card motions: each future completes when the motion and its layout are done. A view that
  // leaves the game ends its motions: their futures never complete.
  Future<void> dealCards(const std::array<std::vector<Card>, 3>& hands,
                         const std::vector<Card>& widow);
  void turnTalonUp();
  Future<void> takeTalon(int seat);
  Future<void> giveCard(Card card, bool revealDiscard, int receiver);
  Future<void> collectTrick(int winner);
  Future<void> playCardToTrick(Card card, int position);
  Future<void> moveChosenCard(Card card, int index);
  // Moves the sprite from `start` (where it is, when none) to the target; the sprite then rests
  // at the target's y, its x where the move left it.
  Future<void> moveCard(std::shared_ptr<CardSprite> sprite, Vec2 target, double seconds,
                        std::optional<Vec2> start = {});

  // After a change of language rebuilt the faces: every card draws from the new set.
  void replaceFacePictures(std::shared_ptr<const FaceSet> faces);
  void refreshAllFaces();
  const std::map<std::string, Picture>& statusIcons() const { return statusIcons_; }

  // Seat panels, bubbles and the banner, placed against the cards.
  SeatPanel& seatPanel(int seat) const;
  SeatBubble& seatBubble(int seat) const;
  TableBanner& banner() const { return *banner_; }
  // Panels, bubbles and banner measure their texts through it (Pango unless a test sets one).
  void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
  // The amber highlight on that seat's panel only; none clears all three.
  void highlightSeat(std::optional<int> seat);
  void setSeatName(int seat, std::string text);
  void updateSeatPanel(int seat, const SeatFigures& figures);
  void layoutSeatPanels();
  void layoutBubbles();
  void placeBanner();
  void showSeatBubble(int seat, std::string text, bool muted);
  void clearBubbles();
  // A banner that stays until the next one; none hides it.
  void setBanner(std::optional<std::string> text);
  // A banner that goes by itself after 2 s unless a later one replaced it first.
  void showBanner(std::string text);
  static constexpr Millis kBannerTime{2000};
  int bannerSequence() const { return bannerSequence_; }
  // The running timed banner's waiter, none without one.
  std::optional<Future<void>> bannerWaiter() const;
  // Completes once no timed banner is up: a timed banner that replaces the awaited one is
  // awaited in turn, so a prompt never covers an announcement.
  Task<void> untilTimedBannerGone();
  // The eight card rectangles that panels, bubbles and banner avoid: widow, chosen and trick.
  std::array<Rect, 8> cardObstacles() const;

  void onMount() override;
  void onRemove() override;

 private:
  MotionPace pace() const;
  std::shared_ptr<CardSprite> requireSprite(Card card) const;
  Sprites spritesIn(int zone) const;
  // A change of the card list while a motion walks its copy is a state error.
  void requireSameCards(const Sprites& walked) const;
  void place(CardSprite& sprite, TablePoint p);
  void addSeatComponents();
  void clearBanner() { setBanner(std::nullopt); }
  void placeOpponentPanel(int seat, double top);
  void replaceBanner(std::optional<std::string> text, bool timed);
  double bannerFit(double y) const;

  Future<void> startMotion(Task<void> body);
  Task<void> runMotion(Task<void> body, Completer<void> done, std::shared_ptr<bool> live);
  Task<void> moveTask(std::shared_ptr<CardSprite> sprite, Vec2 target, double seconds, Vec2 start);
  Task<void> dealTask(Sprites sprites);
  Task<void> takeTalonTask(Sprites widow, std::vector<Vec2> targets, int seat);
  Task<void> giveTask(std::shared_ptr<CardSprite> sprite, bool fromChosen, TablePoint first,
                      bool humanSees, int receiver);
  Task<void> collectTask(Sprites trick, int winner);
  Task<void> chosenTask(std::shared_ptr<CardSprite> sprite, int index);

  SettingsStore& settings_;
  std::shared_ptr<const FaceSet> faces_;
  std::map<std::string, Picture> atlas_;
  std::map<std::string, Picture> statusIcons_;
  Sprites cards_;
  Vec2 viewSize_{800, 600};
  TableInsets insets_;
  double sideReserve_ = 112;
  std::optional<Rect> reservedRect_;
  TableLayout layout_;
  std::optional<ClassicLandscapeLayout> classicLayout_;
  std::shared_ptr<CardSprite> raisedCard_;
  std::unordered_set<Card> selectableCards_;
  bool widowFaceUp_ = false;
  bool revealAll_ = false;
  double handOffset_ = 0;
  std::shared_ptr<const TextMeasurer> measurer_;
  std::array<std::shared_ptr<SeatPanel>, 3> panels_;
  std::array<std::shared_ptr<SeatBubble>, 3> bubbles_;
  std::shared_ptr<TableBanner> banner_;
  int bannerSequence_ = 0;
  std::optional<Completer<void>> bannerWaiter_;
  TimerHandle bannerTimer_;

  // False once the view left the game: a finished motion then resumes no one.
  std::shared_ptr<bool> live_;
  // Last member: the motions end before anything they use.
  TaskScope motions_;
};

}  // namespace vellisar
