/*
 * Puts a mounted table view through deals, plays, gifts and collected tricks and compares the
 * sprites' zones, orders, priorities and coordinates with worked numbers. A motion is either run
 * to its end with finish, or begun with start and then stepped frame by frame, so that a test can
 * look at it halfway. The virtual clock makes holds and whole deals measurable. Scale and layout
 * choice are read through free functions, not from the view, so they show what the last layout
 * choice left behind.
 */
#include "table/table_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "table/hand_fan.h"
#include "table/table_scale.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

constexpr const char* kHand0 = "AS 9C QD KH 10S JD 9H";
constexpr const char* kHand1 = "9S QS KC AC 10D AD QH";
constexpr const char* kHand2 = "JS KS JC 10C 9D KD JH";
constexpr const char* kWidow = "QC 10H AH";

class TableViewTest : public testing::TableViewFixture {
 protected:
  void dealStandard() { deal(kHand0, kHand1, kHand2, kWidow); }
  // Finished effects can stay attached to a sprite, so they are passed over. Null means that the
  // card is not moving. The pointer does not own the effect and is good only while the sprite
  // keeps it.
  const CardMoveEffect* moveOf(const CardSprite& s) {
    for (const auto& e : s.effects()) {
      if (auto* m = dynamic_cast<const CardMoveEffect*>(e.get()); m && !m->finished()) return m;
    }
    return nullptr;
  }
};

TEST_F(TableViewTest, DealLaysEveryZoneOut) {
  mount();
  dealStandard();
  ASSERT_EQ(view().cards().size(), 24u);
  EXPECT_EQ(view().cards().front()->card(), card("AS"));  // creation order: hand 0 first
  struct Case {
    const char* card;
    int zone, order, priority;
    bool full, back;
    double y;
  };
  // The hand sorts to 10S AS 9C JD QD 9H KH.
  const Case cases[] = {
      {"10S", 0, 0, 100, true, false, 552},   {"AS", 0, 1, 101, true, false, 552},
      {"KH", 0, 6, 106, true, false, 552},    {"9S", 1, 0, 50, false, true, 6},
      {"QH", 1, 6, 56, false, true, 6},       {"JH", 2, 6, 56, false, true, 6},
      {"QC", 101, 0, 200, true, true, 221.4}, {"AH", 101, 2, 202, true, true, 221.4},
  };
  for (const auto& c : cases) {
    // Priority is a base for the zone plus the order: 100 for the human's hand, 50 for the
    // opponents, 200 for the widow. KH, last of seven, gets 100 + 6.
    const CardSprite& s = sprite(c.card);
    EXPECT_EQ(s.zone, c.zone) << c.card;
    EXPECT_EQ(s.order, c.order) << c.card;
    EXPECT_EQ(s.priority(), c.priority) << c.card;
    EXPECT_EQ(s.fullSize(), c.full) << c.card;
    EXPECT_EQ(s.backShown(), c.back) << c.card;
    EXPECT_NEAR(s.position().y, c.y, 1e-9) << c.card;
    EXPECT_DOUBLE_EQ(s.restY, s.position().y) << c.card;
  }
  EXPECT_DOUBLE_EQ(sprite("9S").scale().x, 0.3);
  // At scale 1.2 a card is 108 wide. Three with gaps of 5 take 334, so the widow starts at (1280 -
  // 334) / 2 = 473 and its third card stands 2 * 113 = 226 further on.
  EXPECT_NEAR(sprite("AH").position().x, 473 + 226, 1e-9);
  // The list holds the sizes of the suit groups in sorted order: 10S AS, 9C, JD QD, 9H KH.
  const auto fan = regularFan(std::vector<int>{2, 1, 2, 2}, 1.2, 1260, 640);
  EXPECT_NEAR(sprite("10S").position().x, fan[0], 1e-9);
  EXPECT_NEAR(sprite("KH").position().x, fan[6], 1e-9);
}

TEST_F(TableViewTest, HandFollowsTheOrderSettings) {
  settings_.setHandOrder(HandOrder::descending);
  settings_.setAlternateSuitColours(true);
  mount();
  deal("AS 9C QD KH 10S JD 9H", "", "", "");
  std::vector<Card> shown(7);
  // Sprites come in creation order, so each card is stored at its sprite's order to get the hand
  // as seen. This needs orders from 0 to 6.
  for (const auto& s : view().cards()) shown[s->order] = s->card();
  EXPECT_EQ(shown, cards("AS 10S QD JD 9C KH 9H"));
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_LT(view().spriteOf(shown[i - 1])->position().x, view().spriteOf(shown[i])->position().x);
  }
}

TEST_F(TableViewTest, ASecondRelayoutWritesNothing) {
  settings_.setHighlightPlayable(true);
  mount();
  dealStandard();
  view().setSelectableCards(cards("AS 10S"));
  finish(view().playCardToTrick(card("9S"), 0));
  view().relayout();  // the play leaves the hand dimmed until the next layout
  settle();
  // The host must be idle first: a write to a sprite asks for a frame, and an older request would
  // hide one made by the second relayout.
  ASSERT_FALSE(host_.frameRequested());
  view().relayout();
  EXPECT_FALSE(host_.frameRequested()) << "a position, priority or layer was written again";
  // A real change does ask for a frame.
  view().setRevealAll(true);
  EXPECT_TRUE(host_.frameRequested());
}

TEST_F(TableViewTest, NoOpInputs) {
  mount();
  dealStandard();
  // An equal set of insets makes no layout choice: the stray scale stays.
  view().setInsets({10, 0, 0, 0});
  // 1.05 serves as a probe: a new layout choice puts 1.2 back, a skipped one leaves it alone.
  setUiScale(1.05);
  view().setInsets({10, 0, 0, 0});
  EXPECT_DOUBLE_EQ(uiScale(), 1.05);
  view().setInsets({10, 0, 0, 1});
  EXPECT_DOUBLE_EQ(uiScale(), 1.2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  setUiScale(1.05);
  view().setInsets({nan, 0, 0, 0});
  view().setInsets({nan, 0, 0, 0});  // never equal: a layout choice each time
  EXPECT_DOUBLE_EQ(uiScale(), 1.2);
  view().setInsets({});

  // The side reserve: an equal value does nothing, a wider one pushes the opponents' row down.
  EXPECT_EQ(view().reservedRect(), (Rect{0, 0, 112, 60}));
  view().setSideReserve(112);
  EXPECT_DOUBLE_EQ(view().layout().opponentsTop(), 6);
  view().setSideReserve(300);
  // The reserve is 60 high. At 300 wide it gets in the way of the opponents' row, which moves to
  // 60 + 6 = 66.
  EXPECT_DOUBLE_EQ(view().layout().opponentsTop(), 66);
  view().setReservedRect(Rect{0, 0, 50, 50});
  EXPECT_EQ(view().reservedRect(), (Rect{0, 0, 50, 50}));
  view().setSideReserve(112);

  // A scale change under 0.001 keeps every card's size while the anchors move.
  host_.resize(740, 420);
  ASSERT_DOUBLE_EQ(uiScale(), 1.0);
  // 740.5 / 740 is about 1.0007 and 420.2 / 420 about 1.0005, so the growth is under 0.001 on
  // either side, while the layout still takes the new width.
  host_.resize(740.5, 420.2);
  EXPECT_DOUBLE_EQ(uiScale(), 1.0);
  EXPECT_DOUBLE_EQ(sprite("AS").size().x, 90);
  EXPECT_DOUBLE_EQ(view().layout().width(), 740.5);
  host_.resize(1280, 720);
  EXPECT_DOUBLE_EQ(sprite("AS").size().x, 108);

  // Hand offsets: clamped to [0, limit]; changes under 0.5 move nothing.
  const double limit = 720 - 0.3 * 162 - 552;
  struct Case {
    double extent, stored;
  };
  // The limit is 720 - 48.6 - 552 = 119.4, which keeps 0.3 of a 162 high card on the table. The
  // cases build on each other: 40.4 and 39.6 are ignored because 40 is already stored. A positive
  // offset adds to y and so moves the hand down.
  const Case cases[] = {{-20, 0}, {40, 40}, {40.4, 40}, {39.6, 40}, {1000, limit}, {0, 0}};
  for (const auto& c : cases) {
    view().liftHandForPanel(c.extent);
    EXPECT_DOUBLE_EQ(view().handOffset(), c.stored) << c.extent;
    EXPECT_DOUBLE_EQ(sprite("AS").position().y, 552 + c.stored) << c.extent;
  }
}

TEST_F(TableViewTest, LayoutChoiceFollowsTheSetting) {
  settings_.setClassicLandscape(true);
  mount();
  dealStandard();
  EXPECT_FALSE(classicLandscapeActive());  // 1280 x 720 is not low enough
  host_.resize(800, 360);
  EXPECT_TRUE(classicLandscapeActive());
  EXPECT_NEAR(uiScale(), 0.9259259259, 1e-9);
  EXPECT_NEAR(sprite("AS").size().x, 90 * uiScale(), 1e-9);
  // Compact classic cards are 7/15 with a white border round the back.
  EXPECT_NEAR(sprite("9S").scale().x, 7.0 / 15, 1e-12);
  settings_.setClassicLandscape(false);
  // Makes the layout choice again from the changed setting. The window stays at 800 x 360, yet the
  // scale goes from 0.926 to 1.0 and the opponents' cards from 7/15 to 0.3.
  view().applyLayoutSetting();
  EXPECT_FALSE(classicLandscapeActive());
  EXPECT_DOUBLE_EQ(uiScale(), 1.0);
  EXPECT_DOUBLE_EQ(sprite("9S").scale().x, 0.3);
}

TEST_F(TableViewTest, FacesUpStayUp) {
  mount();
  dealStandard();
  view().turnTalonUp();
  view().relayout();
  EXPECT_FALSE(sprite("QC").backShown());
  EXPECT_TRUE(sprite("9S").backShown());
  view().setRevealAll(true);
  EXPECT_FALSE(sprite("9S").backShown());
  view().setRevealAll(false);
  // QC was turned up by itself, so ending the general reveal must not turn it down again.
  EXPECT_FALSE(sprite("QC").backShown());
  dealStandard();
  EXPECT_TRUE(sprite("QC").backShown()) << "a new deal turns the widow down";
}

TEST_F(TableViewTest, PlayableDimming) {
  mount();
  dealStandard();
  view().setSelectableCards(cards("AS 10S"));
  EXPECT_FALSE(sprite("9C").dimmed()) << "the highlight setting is off";
  settings_.setHighlightPlayable(true);
  view().markPlayable();
  EXPECT_TRUE(sprite("9C").dimmed());
  EXPECT_FALSE(sprite("AS").dimmed());
  EXPECT_FALSE(sprite("9S").dimmed()) << "only the human's cards dim";
  // An empty selection lifts the dimming; it does not dim the whole hand.
  view().setSelectableCards({});
  EXPECT_FALSE(sprite("9C").dimmed());
}

TEST_F(TableViewTest, PlayedCardTextAndSize) {
  mount();
  dealStandard();
  finish(view().playCardToTrick(card("JS"), 0));
  finish(view().playCardToTrick(card("AS"), 1));
  // The second argument is the place in the trick and becomes the order: 9S as third card gets
  // order 2, priority 300 + 2 and x 473 + 2 * 113.
  finish(view().playCardToTrick(card("9S"), 2));
  const CardSprite& nine = sprite("9S");
  EXPECT_EQ(nine.toString(), "[9♠ seat: 100 order: 2]");
  EXPECT_EQ(nine.previousZone, 1);
  EXPECT_TRUE(nine.fullSize());
  EXPECT_FALSE(nine.backShown());
  EXPECT_EQ(nine.priority(), 302);
  EXPECT_NEAR(nine.position().x, 473 + 226, 1e-9);
  EXPECT_NEAR(nine.position().y, 221.4, 1e-9);
  // The hands closed up: seat 1 keeps six cards, ordered 0 to 5.
  EXPECT_EQ(sprite("QH").order, 5);
  EXPECT_EQ(sprite("10S").order, 0);
}

TEST_F(TableViewTest, OpponentCardJumpsToFullSizeAtTheStart) {
  mount();
  dealStandard();
  auto out = start(view().playCardToTrick(card("9S"), 0));
  EXPECT_DOUBLE_EQ(sprite("9S").scale().x, 1);
  ASSERT_NE(moveOf(sprite("9S")), nullptr);
  EXPECT_NEAR(moveOf(sprite("9S"))->target().x, 473, 1e-9);
  EXPECT_NEAR(moveOf(sprite("9S"))->target().y, 221.4, 1e-9);
  settle();
  EXPECT_TRUE(out->done);
}

TEST_F(TableViewTest, MissingSpritesAreStateErrors) {
  mount();
  deal("AS", "9S", "JS", "");
  // The future is made outside the try block, so the error has to travel inside it and come out in
  // finish; a throw from the call itself would not be caught here.
  auto expectStateError = [&](Future<void> motion, const char* name) {
    try {
      finish(std::move(motion));
      ADD_FAILURE() << name;
    } catch (const StateError& e) {
      EXPECT_STREQ(e.what(), "no card sprite for K♥") << name;
    }
  };
  expectStateError(view().giveCard(card("KH"), true, 1), "giveCard");
  expectStateError(view().playCardToTrick(card("KH"), 0), "playCardToTrick");
  expectStateError(view().moveChosenCard(card("KH"), 0), "moveChosenCard");
  EXPECT_EQ(sprite("AS").zone, 0);
}

TEST_F(TableViewTest, TakingAnEmptyWidowDoesNothing) {
  mount();
  deal("AS", "9S", "JS", "");
  const auto before = sprite("AS").position();
  auto motion = view().takeTalon(0);
  EXPECT_TRUE(motion.isCompleted());
  EXPECT_EQ(sprite("AS").position(), before);
}

TEST_F(TableViewTest, ChosenGiftSkipsTheMiddle) {
  mount();
  dealStandard();
  finish(view().moveChosenCard(card("9C"), 0));
  EXPECT_EQ(sprite("9C").zone, kZoneChosen);
  const Vec2 slot{view().chosenSlotPosition(0).x, view().chosenSlotPosition(0).y};
  EXPECT_EQ(sprite("9C").position(), slot);
  // From a chosen slot the gift holds where it lies and then goes to the receiver; the loop checks
  // after each frame that it is not at the middle.
  auto out = start(view().giveCard(card("9C"), true, 1));
  EXPECT_EQ(moveOf(sprite("9C")), nullptr) << "it waits in its slot";
  const TablePoint middle = view().anchors().tableMiddle();
  while (!out->done) {
    step();
    EXPECT_FALSE(sprite("9C").position() == (Vec2{middle.x, middle.y}));
  }
  EXPECT_EQ(sprite("9C").zone, 1);

  // A card from the hand flies to the middle first.
  auto other = start(view().giveCard(card("9H"), true, 2));
  ASSERT_NE(moveOf(sprite("9H")), nullptr);
  EXPECT_EQ(moveOf(sprite("9H"))->target(), (Vec2{middle.x, middle.y}));
  settle();
  EXPECT_TRUE(other->done);
}

TEST_F(TableViewTest, GiftHoldsFollowWhoSeesTheCard) {
  struct Case {
    const char* name;
    const char* card;
    bool reveal;
    int receiver;
    int holdMs;
    bool backShown;
  };
  // Face down, the card holds for 700 ms. When the human gets to see it, by reveal or as the
  // receiver, it holds for 2100.
  const Case cases[] = {
      {"face down between opponents", "9S", false, 2, 700, true},
      {"revealed between opponents", "9S", true, 2, 2100, false},
      {"to the human", "9S", false, 0, 2100, false},
  };
  for (const auto& c : cases) {
    mount();
    dealStandard();
    CardSprite& s = sprite(c.card);
    auto out = start(view().giveCard(card(c.card), c.reveal, c.receiver));
    const TablePoint middle = view().anchors().tableMiddle();
    std::optional<Millis> arrived;
    Millis left{0};
    // Two flags, because a card that turns over in flight must fail either expectation: a frame
    // with the back up clears backNever, a frame with the face up clears backAlways.
    bool backAlways = true;
    bool backNever = true;
    while (!out->done) {
      step();
      if (s.zone == kZoneInFlight) (s.backShown() ? backNever : backAlways) = false;
      const bool atMiddle = s.position() == Vec2{middle.x, middle.y};
      if (atMiddle && !arrived) arrived = host_.scheduler().now();
      if (atMiddle) left = host_.scheduler().now();
    }
    ASSERT_TRUE(arrived) << c.name;
    // Positions are sampled once a frame, so the first and last sight of the card at the middle
    // are only that exact; hence the tolerance of 16 ms.
    EXPECT_NEAR(double((left - *arrived).count()), c.holdMs, 16) << c.name;
    EXPECT_TRUE(c.backShown ? backAlways : backNever) << c.name;
    EXPECT_EQ(s.zone, c.receiver) << c.name;
  }
}

// Everything the table shows of a card at rest.
struct Resting {
  Card card;
  int zone, order, priority;
  Vec2 position, scale;
  bool back, dimmed;
  bool operator==(const Resting&) const = default;
};

// The list follows the view's own order of cards and equality is exact, for doubles too, so two
// runs match only if the cards rest at identical values.
std::vector<Resting> restingState(const TableView& view) {
  std::vector<Resting> out;
  for (const auto& s : view.cards()) {
    out.push_back({s->card(), s->zone, s->order, s->priority(), s->position(), s->scale(),
                   s->backShown(), s->dimmed()});
  }
  return out;
}

class TableViewDealTest : public TableViewTest {
 protected:
  // One deal: the widow up and taken, two gifts, two tricks and their collection.
  Millis playDeal() {
    const Millis begin = host_.scheduler().now();
    dealStandard();
    view().turnTalonUp();
    finish(view().takeTalon(0));
    EXPECT_EQ(view().anchors().layout().scale(), 1.2);
    // 9C goes by way of a chosen slot and 9H straight from the hand, so the comparison covers both
    // ways of giving.
    finish(view().moveChosenCard(card("9C"), 0));
    finish(view().giveCard(card("9C"), true, 1));
    finish(view().giveCard(card("9H"), true, 2));
    finish(view().playCardToTrick(card("AS"), 0));
    finish(view().playCardToTrick(card("9S"), 1));
    finish(view().playCardToTrick(card("JS"), 2));
    finish(view().collectTrick(0));
    finish(view().playCardToTrick(card("QH"), 0));
    finish(view().playCardToTrick(card("JH"), 1));
    finish(view().playCardToTrick(card("KH"), 2));
    finish(view().collectTrick(1));
    settle();
    return host_.scheduler().now() - begin;
  }
};

TEST_F(TableViewDealTest, FastForwardEndsWhereASlowGameEnds) {
  settings_.setAnimationSpeed(AnimationSpeed::slow);
  mount();
  const Millis slowTime = playDeal();
  const auto slow = restingState(view());

  // The speed setting stays slow, so fast-forward has to override it: same final state, in less
  // than a tenth of the time.
  settings_.setFastForward(true);
  mount();
  const Millis fastTime = playDeal();
  EXPECT_EQ(restingState(view()), slow);
  EXPECT_LT(fastTime * 10, slowTime);

  // Where the deal left the cards.
  EXPECT_EQ(sprite("QC").zone, 0);  // the widow went to the human
  EXPECT_EQ(sprite("9C").zone, 1);
  EXPECT_EQ(sprite("9H").zone, 2);
  for (const char* collected : {"AS", "9S", "JS", "QH", "JH", "KH"}) {
    EXPECT_EQ(sprite(collected).zone, kZoneCollected) << collected;
    // -216 is two card widths of 108 left of the table; the 882 below is 720 + 162, one card
    // height under it.
    EXPECT_DOUBLE_EQ(sprite(collected).position().x, -216) << collected;
  }
  EXPECT_DOUBLE_EQ(sprite("AS").position().y, 882);  // swept toward seat 0
  EXPECT_DOUBLE_EQ(sprite("KH").position().y, 0);    // and toward seat 1
  int hand = 0;
  for (const auto& s : view().cards()) hand += s->zone == 0;
  // 7 dealt + 3 from the widow - 2 given - 2 played = 6.
  EXPECT_EQ(hand, 6);
}

TEST_F(TableViewDealTest, CollectTargets) {
  mount();
  dealStandard();
  finish(view().playCardToTrick(card("AS"), 0));
  finish(view().playCardToTrick(card("9S"), 1));
  for (int winner : {0, 1, 2}) {
    auto out = start(view().collectTrick(winner));
    const TablePoint want = view().anchors().collectTarget(winner);
    ASSERT_NE(moveOf(sprite("AS")), nullptr);
    EXPECT_EQ(moveOf(sprite("AS"))->target(), (Vec2{want.x, want.y})) << winner;
    settle();
    EXPECT_TRUE(out->done);
    for (const char* c : {"AS", "9S"}) {
      // The sweep leaves the cards in the collected zone. Setting the zone back and laying out
      // again returns them to the trick for the next winner.
      sprite(c).zone = kZoneTrick;
    }
    view().relayout();
  }
}

TEST_F(TableViewTest, FlipsReplaceEachOtherAndStayAttached) {
  mount();
  dealStandard();
  CardSprite& s = sprite("9S");
  // The second flip begins before the first has run and takes its place, so one scale effect
  // remains and the last call decides the size.
  s.growAnimated(0.2);
  s.shrinkAnimated(0.2);
  int flips = 0;
  for (const auto& e : s.effects()) flips += dynamic_cast<const ScaleEffect*>(e.get()) != nullptr;
  EXPECT_EQ(flips, 1);
  EXPECT_FALSE(s.fullSize());
  settle();
  ASSERT_NE(s.currentEffect(), nullptr);
  EXPECT_TRUE(s.currentEffect()->finished());
  EXPECT_DOUBLE_EQ(s.scale().x, 0.3);
  s.growAnimated(0.2);
  EXPECT_DOUBLE_EQ(s.leftShadow().opacity(), 0) << "strips hide while it grows";
  settle();
  EXPECT_DOUBLE_EQ(s.scale().x, 1);
  EXPECT_DOUBLE_EQ(s.leftShadow().opacity(), 0.7);
  EXPECT_DOUBLE_EQ(s.rightShadow().position().x, 93 * 1.2);
  EXPECT_DOUBLE_EQ(s.leftShadow().size().y, 135 * 1.2);
}

TEST_F(TableViewTest, NewFacePicturesReachEveryCard) {
  mount();
  dealStandard();
  // Built on first use and never deleted, so the pictures outlive the sprites that show them.
  static testing::TestArt* russian = [] {
    auto* a = new testing::TestArt(russianLocale(), 1);
    a->loaded();
    return a;
  }();
  const auto faces = russian->store->faces();
  settings_.setLargeCardIndex(true);
  view().replaceFacePictures(faces);
  for (const auto& s : view().cards()) {
    const std::string name = faceName(s->card());
    EXPECT_EQ(s->face().faces(), faces) << name;
    EXPECT_EQ(s->facePicture().picture().surface(), faces->find("bare_" + name)->surface()) << name;
    EXPECT_EQ(s->indexTextLayer().text(), "") << "Russian faces bring index pictures";
  }
}

TEST_F(TableViewTest, AViewThatLeavesTheGameEndsItsMotions) {
  struct Case {
    const char* name;
    int framesBefore;
    bool destroy;
  };
  const Case cases[] = {
      {"during the first move, game dropped", 3, true},
      {"during the hold, game dropped", 40, true},
      {"during the hold, view removed and kept", 40, false},
      {"during the second move, view removed and kept", 140, false},
  };
  for (const auto& c : cases) {
    mount();
    dealStandard();
    auto out = start(view().giveCard(card("9S"), true, 2));
    for (int i = 0; i < c.framesBefore; ++i) step();
    ASSERT_FALSE(out->done) << c.name;
    // Holding the view keeps it alive after its removal, so its motions must stop because it left
    // the game, not because it was destroyed.
    std::shared_ptr<TableView> kept;
    if (c.destroy) {
      host_.detach();
    } else {
      kept = game_->viewPtr();
      kept->removeFromParent();
    }
    // Ten seconds go well past the 2100 ms hold. The motion must not resume and complete, so done
    // stays false.
    host_.scheduler().advance(std::chrono::seconds(10));
    settle();
    EXPECT_FALSE(out->done) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
