/*
 * Holds the card sprites of a deal and moves them between zones: the three hands, the widow, the
 * chosen cards, the trick, the collected cards and those in flight. The layout methods derive
 * place, priority and visible side from each sprite's zone and order. A motion method updates the
 * zones it can, then hands a coroutine to startMotion, which returns a future for its end. The
 * deal, talon, gift and collecting coroutines check after waiting that cards_ is still the set
 * they began with, so a new deal stops them with a StateError.
 */
#include "table/table_view.h"

#include <algorithm>
#include <cmath>

#include "app/settings_store.h"
#include "base/scheduler.h"
#include "engine2d/game.h"
#include "table/hand_fan.h"
#include "table/table_scale.h"

namespace vellisar {

namespace {

Vec2 toVec(TablePoint p) { return {p.x, p.y}; }

// Starts a move now; the returned arrival completes when the card is there.
Future<void> beginMove(CardSprite& sprite, Vec2 start, Vec2 target, double seconds) {
  sprite.setPosition(start);
  return sprite.addEffect(std::make_unique<CardMoveEffect>(start, target, seconds)).arrival();
}

// restY has to follow a finished move, because raiseCard, lowerRaisedCard and cardAt measure from
// it and not from the current y.
void endMove(CardSprite& sprite, Vec2 target) {
  sprite.setPosition({sprite.position().x, target.y});
  sprite.restY = target.y;
}

// Lets a missing card reach the caller through the awaited future, as an error inside a motion
// does, instead of as a throw at the call.
Future<void> failedFuture(std::exception_ptr error) {
  Completer<void> failed;
  failed.completeError(std::move(error));
  return failed.future();
}

}  // namespace

// The 800 x 600 layout only fills the member until a real size comes. The base setSize is called
// by name, since the view's own would run chooseLayout and set the UI scale from a size that is
// not the game's.
TableView::TableView(SettingsStore& settings, std::shared_ptr<const FaceSet> faces,
                     std::map<std::string, Picture> atlas,
                     std::map<std::string, Picture> statusIcons)
    : settings_(settings),
      faces_(std::move(faces)),
      atlas_(std::move(atlas)),
      statusIcons_(std::move(statusIcons)),
      layout_(800, 600, TableInsets{}, 112),
      live_(std::make_shared<bool>(false)) {
  // The layout choice waits for the game's size.
  Component::setSize(viewSize_);
  addSeatComponents();
}

// Callbacks already posted by runMotion share this flag, so they can still read it after the view
// is gone and then do nothing.
TableView::~TableView() {
  *live_ = false;
  bannerTimer_.cancel();
}

void TableView::onMount() {
  *live_ = false;
  // A fresh flag, not the old one set to true: motions of an earlier mount hold the old flag and
  // must stay dead when the view is mounted again.
  live_ = std::make_shared<bool>(true);
}

void TableView::onRemove() {
  // A view out of the game ends its motions: their awaiters are never resumed.
  *live_ = false;
  motions_.cancelAll();
  bannerTimer_.cancel();
}

MotionPace TableView::pace() const { return motionPace(settings_); }

std::shared_ptr<CardSprite> TableView::spriteOf(Card card) const {
  for (const auto& s : cards_) {
    if (s->card() == card) return s;
  }
  return nullptr;
}

std::shared_ptr<CardSprite> TableView::requireSprite(Card card) const {
  auto sprite = spriteOf(card);
  if (!sprite) throw StateError("no card sprite for " + card.toString());
  return sprite;
}

// Keeps the order of cards_, which is the deal order. The result holds its own pointers, so
// callers may change zones while they walk it.
TableView::Sprites TableView::spritesIn(int zone) const {
  Sprites out;
  for (const auto& s : cards_) {
    if (s->zone == zone) out.push_back(s);
  }
  return out;
}

void TableView::requireSameCards(const Sprites& walked) const {
  // Compares sprite pointers, not card values, so a new deal of the very same cards still counts
  // as a change.
  if (cards_ != walked) throw StateError("the table's cards changed during a card motion");
}

void TableView::place(CardSprite& sprite, TablePoint p) {
  sprite.setPosition(toVec(p));
  sprite.restY = p.y;
}

// Like setInsets and setSideReserve, this chooses the layout but places no card; relayout has to
// follow for the cards to move.
void TableView::setSize(Vec2 size) {
  viewSize_ = size;
  Component::setSize(size);
  chooseLayout();
}

void TableView::setInsets(TableInsets insets) {
  if (insets == insets_) return;
  insets_ = insets;
  chooseLayout();
}

void TableView::setSideReserve(double reserve) {
  if (reserve == sideReserve_) return;
  sideReserve_ = reserve;
  chooseLayout();
}

void TableView::setReservedRect(std::optional<Rect> rect) { reservedRect_ = rect; }

Rect TableView::reservedRect() const {
  if (reservedRect_) return *reservedRect_;
  // Without an explicit rectangle the top left corner is reserved: a left inset of 16, a side
  // reserve of 48 and a top inset of 24 give 64 x 84.
  return {0, 0, insets_.left + sideReserve_, insets_.top + 60};
}

void TableView::applyLayoutSetting() {
  chooseLayout();
  relayout();
}

void TableView::chooseLayout() {
  const double w = viewSize_.x;
  const double h = viewSize_.y;
  const bool classic = usesClassicLayout(settings_.classicLandscape(), w, h);
  if (classic) {
    classicLayout_ = ClassicLandscapeLayout::fit(insets_, w, h);
  } else {
    classicLayout_.reset();
  }
  setClassicLandscapeActive(classic);
  const double scale = classic ? classicLayout_->uiScale() : regularUiScale(w, h);
  // A NaN difference counts as a change.
  if (!(std::abs(scale - uiScale()) < 0.001)) {
    // A smaller difference keeps the old scale and spares the cards: after 1.0, a scale of 1.0005
    // is ignored and 1.002 is applied.
    setUiScale(scale);
    for (const auto& s : cards_) s->applyScale();
  }
  layout_ = TableLayout(w, h, insets_, sideReserve_);
}

void TableView::relayout() {
  // The order matters: panels, bubbles and banner are placed against the cards laid out first.
  layoutHumanHand();
  layoutOpponents();
  layoutWidow();
  layoutChosen();
  layoutTrick();
  layoutSeatPanels();
  layoutBubbles();
  placeBanner();
  // layoutHumanHand leaves dimming alone, so cards that have just joined the hand get theirs here.
  markPlayable();
}

void TableView::liftHandForPanel(double extent) {
  if (!isMounted()) return;
  // std::clamp needs a limit of at least 0.
  setHandOffset(std::clamp(extent, 0.0, anchors().handOffsetLimit()));
}

void TableView::setHandOffset(double offset) {
  // handOffset_ keeps the last applied value, so small steps add up: from 40, a call with 40.3 is
  // ignored and a later one with 40.6 is applied. A NaN offset is ignored too.
  if (!(std::abs(offset - handOffset_) >= 0.5)) return;
  handOffset_ = offset;
  layoutHumanHand();
}

void TableView::setRevealAll(bool on) {
  if (on == revealAll_) return;
  revealAll_ = on;
  relayout();
}

TablePoint TableView::trickSlotPosition(int position, int seat) const {
  return anchors().trickSlotPosition(position, seat);
}

TablePoint TableView::widowSlotPosition(int j) const { return anchors().widowSlotPosition(j); }

TablePoint TableView::chosenSlotPosition(int j) const { return anchors().chosenSlotPosition(j); }

void TableView::layoutHumanHand() {
  Sprites hand = spritesIn(0);
  const HandComparator before{settings_.handOrder(), settings_.alternateSuitColours()};
  std::stable_sort(hand.begin(), hand.end(),
                   [&](const auto& a, const auto& b) { return before(a->card(), b->card()); });
  std::vector<Card> sorted;
  for (const auto& s : hand) sorted.push_back(s->card());
  const TableAnchors a = anchors();
  // The fan gets the cards in sorted order, so xs[i] belongs to hand[i].
  const auto xs = a.handFan(suitGroups(sorted));
  const double y = a.handBaseline() + handOffset_;
  for (size_t i = 0; i < hand.size(); ++i) {
    CardSprite& s = *hand[i];
    s.order = static_cast<int>(i);
    // Priorities are banded by zone: opponents from 50, the hand from 100, the widow from 200, the
    // trick from 300, chosen cards from 400, a given card 500 and taken widow cards 600. A zone
    // must stay small enough not to run into the next band.
    s.setPriority(100 + s.order);
    s.setFullSize(true);
    s.setBackShown(false);
    place(s, {xs[i], y});
  }
}

void TableView::layoutOpponents() {
  const TableAnchors a = anchors();
  for (int seat : {1, 2}) {
    const Sprites pile = spritesIn(seat);
    const int n = static_cast<int>(pile.size());
    for (int i = 0; i < n; ++i) {
      CardSprite& s = *pile[i];
      s.order = i;
      s.setPriority(50 + i);
      s.setFullSize(false);
      s.setBackShown(!revealAll_);
      s.setDimmed(false);
      place(s, a.opponentCard(seat, i, n));
    }
  }
}

void TableView::layoutWidow() {
  const Sprites widow = spritesIn(kZoneWidow);
  for (size_t j = 0; j < widow.size(); ++j) {
    CardSprite& s = *widow[j];
    s.order = static_cast<int>(j);
    s.setPriority(200 + s.order);
    s.setFullSize(true);
    // The back shows only while neither turnTalonUp nor revealAll_ has opened the widow.
    s.setBackShown(!widowFaceUp_ && !revealAll_);
    place(s, widowSlotPosition(s.order));
  }
}

void TableView::layoutChosen() {
  for (const auto& sprite : spritesIn(kZoneChosen)) {
    CardSprite& s = *sprite;
    // The order set by moveChosenCard is kept, not renumbered, so a chosen card stays in its slot
    // when another one joins.
    s.setPriority(400 + s.order);
    s.setFullSize(true);
    s.setBackShown(false);
    s.setDimmed(false);
    place(s, chosenSlotPosition(s.order));
  }
}

void TableView::layoutTrick() {
  Sprites trick = spritesIn(kZoneTrick);
  // cards_ is in deal order, while `order` holds the position at which each card was played. The
  // slot also depends on previousZone, the seat the card came from.
  std::stable_sort(trick.begin(), trick.end(),
                   [](const auto& a, const auto& b) { return a->order < b->order; });
  for (size_t j = 0; j < trick.size(); ++j) {
    CardSprite& s = *trick[j];
    s.setPriority(300 + static_cast<int>(j));
    s.setFullSize(true);
    place(s, trickSlotPosition(static_cast<int>(j), s.previousZone));
  }
  const double parked = anchors().parkedX();
  for (const auto& s : spritesIn(kZoneCollected)) s->setPosition({parked, s->position().y});
}

void TableView::markPlayable() {
  // An empty selection means there is nothing to choose, so no card is dimmed, rather than the
  // whole hand.
  const bool active = settings_.highlightPlayable() && !selectableCards_.empty();
  for (const auto& s : cards_) {
    s->setDimmed(active && s->zone == 0 && !selectableCards_.contains(s->card()));
  }
}

void TableView::setSelectableCards(const std::vector<Card>& cards, std::optional<Card> keep) {
  selectableCards_ = std::unordered_set<Card>(cards.begin(), cards.end());
  // When the selection empties, the raised card drops unless it is `keep`. A selection with cards
  // in it leaves the raised card as it is.
  if (selectableCards_.empty() && raisedCard_ && (!keep || raisedCard_->card() != *keep)) {
    lowerRaisedCard();
  }
  markPlayable();
}

void TableView::lowerRaisedCard() {
  if (!raisedCard_) return;
  raisedCard_->setPosition({raisedCard_->position().x, raisedCard_->restY});
  raisedCard_.reset();
}

double TableView::raiseHeight() const {
  const double s = uiScale();
  // At scale 1 a card rises by 135 * 40 / 300 = 18 in the classic layout and by 32 in the regular
  // one.
  return classicLandscapeActive() ? 135 * s * 40 / 300 : 32 * s;
}

// The hit area of a hand card reaches from one raise above its resting top down to the bottom of
// the view. It uses restY, so it does not shift when the card is raised under the pointer. Of
// overlapping cards the highest order wins: at scale 1, with cards at x = 100 and x = 130, a point
// at x = 150 lies in both and picks the second.
std::shared_ptr<CardSprite> TableView::cardAt(Vec2 point) const {
  if (point.y > viewSize_.y) return nullptr;
  const double width = 90 * uiScale();
  const double raise = raiseHeight();
  std::shared_ptr<CardSprite> hit;
  for (const auto& s : cards_) {
    if (s->zone != 0) continue;
    const double x = s->position().x;
    if (point.x < x || point.x > x + width || point.y < s->restY - raise) continue;
    if (!hit || s->order > hit->order) hit = s;
  }
  return hit;
}

void TableView::raiseCard(const std::shared_ptr<CardSprite>& sprite) {
  if (sprite == raisedCard_) return;
  // Lowering comes first, so at most one card is up, and a null or unselectable sprite simply
  // lowers the current one.
  lowerRaisedCard();
  if (!sprite || !isSelectable(sprite->card())) return;
  sprite->setPosition({sprite->position().x, sprite->restY - raiseHeight()});
  raisedCard_ = sprite;
}

// motions_ holds the running coroutine, so cancelAll in onRemove can end it. The flag of the
// current mount goes along by value.
Future<void> TableView::startMotion(Task<void> body) {
  if (!game()) throw StateError("a card motion needs the table in a game");
  Completer<void> done;
  motions_.spawn(runMotion(std::move(body), done, live_));
  return done.future();
}

// The parameters are taken by value because the coroutine's frame has to own them while it is
// suspended. An error of the body is kept and passed to `done`, so it reaches whoever awaits the
// motion.
Task<void> TableView::runMotion(Task<void> body, Completer<void> done, std::shared_ptr<bool> live) {
  std::exception_ptr error;
  try {
    co_await std::move(body);
  } catch (...) {
    error = std::current_exception();
  }
  // The awaiter resumes on a later turn, outside this frame: it may drop the view.
  game()->scheduler().post([done, live, error]() mutable {
    // Checked when the callback runs, not when it is posted, as the view may leave the game in
    // between. The callback does not capture the view, so it may outlast it.
    if (!*live) return;
    if (error) {
      done.completeError(error);
    } else {
      done.complete();
    }
  });
}

Future<void> TableView::moveCard(std::shared_ptr<CardSprite> sprite, Vec2 target, double seconds,
                                 std::optional<Vec2> start) {
  // Read in a statement of its own: the order in which arguments are evaluated is unspecified, and
  // the call below might already have moved the pointer away.
  const Vec2 from = start.value_or(sprite->position());
  return startMotion(moveTask(std::move(sprite), target, seconds, from));
}

Task<void> TableView::moveTask(std::shared_ptr<CardSprite> sprite, Vec2 target, double seconds,
                               Vec2 start) {
  co_await beginMove(*sprite, start, target, seconds);
  endMove(*sprite, target);
}

Future<void> TableView::dealCards(const std::array<std::vector<Card>, 3>& hands,
                                  const std::vector<Card>& widow) {
  // Old sprites leave the scene before cards_ drops them. The raised card and the selection belong
  // to the old deal and go as well.
  for (const auto& s : cards_) s->removeFromParent();
  cards_.clear();
  raisedCard_.reset();
  selectableCards_.clear();
  widowFaceUp_ = false;
  clearBubbles();
  clearBanner();
  auto make = [&](Card card, int zone) {
    auto sprite = std::make_shared<CardSprite>(card, faces_, atlas_, settings_, uiScale());
    sprite->setBackShown(false);
    // Seats 0 to 2 double as the zone numbers of their hands.
    sprite->zone = zone;
    cards_.push_back(sprite);
  };
  for (int seat = 0; seat < 3; ++seat) {
    for (Card c : hands[seat]) make(c, seat);
  }
  for (Card c : widow) make(c, kZoneWidow);
  return startMotion(dealTask(cards_));
}

Task<void> TableView::dealTask(Sprites sprites) {
  for (const auto& s : sprites) {
    add(s);
    co_await s->loaded();
    // Checked after each load, so a newer deal stops this one before it adds another outdated
    // sprite. The cards are laid out once, when all have loaded.
    requireSameCards(sprites);
  }
  relayout();
}

void TableView::replaceFacePictures(std::shared_ptr<const FaceSet> faces) {
  faces_ = std::move(faces);
  for (const auto& s : cards_) s->replaceFacePictures(faces_);
  refreshAllFaces();
}

void TableView::refreshAllFaces() {
  for (const auto& s : cards_) s->face().refresh();
}

void TableView::turnTalonUp() {
  widowFaceUp_ = true;
  for (const auto& s : spritesIn(kZoneWidow)) s->setBackShown(false);
}

Future<void> TableView::takeTalon(int seat) {
  const Sprites widow = spritesIn(kZoneWidow);
  if (widow.empty()) return readyFuture();
  std::vector<Vec2> starts;
  for (const auto& s : widow) starts.push_back(s->position());
  // Lay the hand out with the widow in it to learn where each card goes, then without it.
  for (const auto& s : widow) s->zone = seat;
  layoutHumanHand();
  layoutOpponents();
  std::vector<Vec2> targets;
  for (size_t i = 0; i < widow.size(); ++i) {
    CardSprite& s = *widow[i];
    targets.push_back(s.position());
    // In flight, the cards belong to no hand, so the second layout leaves them out. With 7 cards
    // in hand and 3 in the widow, the targets come from a fan of 10, the hand then waits as a fan
    // of 7, and the final relayout spreads 10 again, with the new cards already in place.
    s.zone = kZoneInFlight;
    s.setPriority(600);
    s.setPosition(starts[i]);
  }
  layoutHumanHand();
  layoutOpponents();
  return startMotion(takeTalonTask(widow, std::move(targets), seat));
}

Task<void> TableView::takeTalonTask(Sprites widow, std::vector<Vec2> targets, int seat) {
  const Sprites walked = cards_;
  const double seconds = moveDuration(pace());
  std::vector<Future<void>> arrivals;
  // All moves start before the first wait, so the cards fly together; waiting inside this loop
  // would send them one after another.
  for (size_t i = 0; i < widow.size(); ++i) {
    arrivals.push_back(beginMove(*widow[i], widow[i]->position(), targets[i], seconds));
  }
  for (auto& a : arrivals) co_await a;
  requireSameCards(walked);
  for (size_t i = 0; i < widow.size(); ++i) {
    endMove(*widow[i], targets[i]);
    widow[i]->zone = seat;
  }
  relayout();
}

Future<void> TableView::giveCard(Card card, bool revealDiscard, int receiver) {
  const auto sprite = spriteOf(card);
  if (!sprite) {
    return failedFuture(
        std::make_exception_ptr(StateError("no card sprite for " + card.toString())));
  }
  const bool fromChosen = sprite->zone == kZoneChosen;
  // A chosen card starts from the slot it already has, and giveTask skips the first leg. Any other
  // card goes to the middle of the table first.
  const TablePoint first = fromChosen ? chosenSlotPosition(sprite->order) : anchors().tableMiddle();
  sprite->zone = kZoneInFlight;
  sprite->setPriority(500);
  sprite->setDimmed(false);
  sprite->setBackShown(!revealDiscard && receiver != 0);
  return startMotion(giveTask(sprite, fromChosen, first, revealDiscard || receiver == 0, receiver));
}

Task<void> TableView::giveTask(std::shared_ptr<CardSprite> sprite, bool fromChosen,
                               TablePoint first, bool humanSees, int receiver) {
  const Sprites walked = cards_;
  if (!fromChosen) {
    // Growing is not awaited, so it runs during the move.
    sprite->growAnimated(flipDuration(pace()));
    co_await beginMove(*sprite, sprite->position(), toVec(first), moveDuration(pace()));
    requireSameCards(walked);
    endMove(*sprite, toVec(first));
  }
  co_await sleepFor(game()->scheduler(), giftHoldDelay(pace(), humanSees));
  requireSameCards(walked);
  // Opponents' cards are laid out small, so only a card on its way to them shrinks.
  if (receiver != 0) sprite->shrinkAnimated(flipDuration(pace()));
  const Vec2 anchor = toVec(anchors().handAnchor(receiver));
  co_await beginMove(*sprite, sprite->position(), anchor, moveDuration(pace()));
  requireSameCards(walked);
  endMove(*sprite, anchor);
  sprite->zone = receiver;
  relayout();
}

Future<void> TableView::collectTrick(int winner) {
  return startMotion(collectTask(spritesIn(kZoneTrick), winner));
}

Task<void> TableView::collectTask(Sprites trick, int winner) {
  const Sprites walked = cards_;
  const Vec2 target = toVec(anchors().collectTarget(winner));
  const double seconds = moveDuration(pace());
  std::vector<Future<void>> arrivals;
  for (const auto& s : trick) arrivals.push_back(beginMove(*s, s->position(), target, seconds));
  for (auto& a : arrivals) co_await a;
  requireSameCards(walked);
  for (const auto& s : trick) {
    endMove(*s, target);
    // The cards count as the trick until they arrive. Hands and widow are unaffected, so laying
    // out the trick zones is enough.
    s->zone = kZoneCollected;
  }
  layoutTrick();
}

Future<void> TableView::playCardToTrick(Card card, int position) {
  const auto sprite = spriteOf(card);
  if (!sprite) {
    return failedFuture(
        std::make_exception_ptr(StateError("no card sprite for " + card.toString())));
  }
  // Taken before lowerRaisedCard, so a raised card flies from where the player sees it and not
  // from its resting place.
  const Vec2 start = sprite->position();
  lowerRaisedCard();
  // Saved before the zone is overwritten, since the trick slot depends on the seat that played the
  // card.
  sprite->previousZone = sprite->zone;
  sprite->zone = kZoneTrick;
  sprite->order = position;
  sprite->setPriority(300 + position);
  sprite->setFullSize(true);
  sprite->setBackShown(false);
  sprite->setDimmed(false);
  layoutHumanHand();
  layoutOpponents();
  selectableCards_.clear();
  return startMotion(moveTask(sprite, toVec(trickSlotPosition(position, sprite->previousZone)),
                              moveDuration(pace()), start));
}

Future<void> TableView::moveChosenCard(Card card, int index) {
  const auto sprite = spriteOf(card);
  if (!sprite) {
    return failedFuture(
        std::make_exception_ptr(StateError("no card sprite for " + card.toString())));
  }
  lowerRaisedCard();
  sprite->zone = kZoneChosen;
  sprite->order = index;
  // A chosen card can't be picked a second time. With its zone already changed, the layout below
  // closes the gap it left in the hand.
  selectableCards_.erase(card);
  layoutHumanHand();
  sprite->setPriority(400 + index);
  sprite->setBackShown(false);
  sprite->setDimmed(false);
  return startMotion(chosenTask(sprite, index));
}

Task<void> TableView::chosenTask(std::shared_ptr<CardSprite> sprite, int index) {
  const Vec2 target = toVec(chosenSlotPosition(index));
  co_await beginMove(*sprite, sprite->position(), target, moveDuration(pace()));
  endMove(*sprite, target);
  relayout();
}

}  // namespace vellisar
