#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/sound_effects.h"
#include "base/debug_log.h"
#include "engine2d/pointer_recognizer.h"
#include "table/table_game.h"
#include "table/table_scale.h"
#include "table/table_view_fixture.h"
#include "testing/fake_audio_player.h"
#include "testing/fake_haptics.h"

namespace vellisar {
namespace {

using testing::Answer;
using testing::card;
using testing::cards;
using testing::collect;

// A network table (its presenter waits for the server, so nothing asks but the test) with a
// dealt hand, touched through the recogniser a view uses. Haptics tell the feedback apart: a
// strong one for a card that may not be chosen, a light one for a card taken.
class CardInputTest : public ::testing::Test {
 protected:
  CardInputTest() : settings_(memory_), host_(1280, 720), player_(host_.scheduler(), Millis(0)) {
    AppStrings::load(englishLocale());
    settings_.setAnimationSpeed(AnimationSpeed::normal);
    setSoundEffects(&effects_);
    setDebugLogEcho(false);
    game_ = &host_.mount<TableGame>(settings_, host_.scheduler(), testing::tableArt(),
                                    TableMatchSetup{.online = true, .seed = 3},
                                    std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
    for (int i = 0; i < 2000 && !game_->presenter(); ++i) step();
    if (!game_->presenter()) throw StateError("the table did not load");
    finish(view().dealCards({cards("AS KS QS JS 10S 9S AH"), cards("KH QH JH 10H 9H AD KD"),
                             cards("QD JD 10D 9D AC KC QC")},
                            cards("JC 10C 9C")));
    haptics_.performed.clear();
  }
  ~CardInputTest() override {
    scope_.cancelAll();
    host_.detach();
    setSoundEffects(nullptr);
    setDebugLogEcho(true);
  }

  TableView& view() { return *game_->view(); }
  void step() { testing::stepFrame(host_); }
  void settle() {
    for (int i = 0; i < 2000; ++i) step();
  }
  void finish(Future<void> motion) {
    auto out = std::make_shared<testing::Outcome>();
    scope_.spawn(testing::watch(std::move(motion), out));
    for (int i = 0; i < 5000 && !out->done; ++i) step();
    if (!out->done) throw StateError("motion did not finish");
  }
  template <typename T>
  std::shared_ptr<Answer<T>> ask(Task<T> task) {
    auto out = std::make_shared<Answer<T>>();
    scope_.spawn(collect<T>(std::move(task), out));
    host_.scheduler().runDue();
    return out;
  }
  std::shared_ptr<Answer<CardPlay>> askPlay(const char* legal, std::vector<Suit> marriages = {}) {
    PlayContext context;
    context.hand = shareCards(cards("AS KS QS JS 10S 9S AH"));
    context.legalCards = cards(legal);
    context.declarableMarriages = std::move(marriages);
    return ask(game_->requestCardPlay(std::move(context)));
  }
  // A point on the card's visible strip: its left edge is covered by no card to its left.
  Vec2 on(const char* text, double dy = 20) {
    const CardSprite& s = *view().spriteOf(card(text));
    return {s.position().x + 4, s.restY + dy};
  }
  void tap(Vec2 p) {
    PointerRecognizer pointer(host_.game());
    pointer.press(p);
    pointer.release(p);
  }
  void drag(std::vector<Vec2> path) {
    PointerRecognizer pointer(host_.game());
    pointer.press(path.front());
    for (size_t i = 1; i < path.size(); ++i) pointer.motion(path[i]);
    pointer.release(path.back());
  }
  int count(Haptic h) const {
    return static_cast<int>(std::count(haptics_.performed.begin(), haptics_.performed.end(), h));
  }
  int strong() const { return count(Haptic::mediumImpact); }
  int light() const { return count(Haptic::selectionClick); }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  HeadlessHost host_;
  testing::FakeAudioPlayer player_;
  testing::FakeHaptics haptics_;
  AssetStore assets_{std::filesystem::path("/nonexistent-card-input-assets")};
  SoundEffects effects_{settings_, player_, haptics_, assets_, host_.scheduler()};
  GameLog log_;
  TableGame* game_ = nullptr;
  TaskScope scope_;
};

TEST_F(CardInputTest, HitTestOfTheFan) {
  // The fan runs upward: the king lies over the queen's right part.
  const CardSprite& qs = *view().spriteOf(card("QS"));
  const CardSprite& ks = *view().spriteOf(card("KS"));
  const double s = uiScale();
  const double raise = view().raiseHeight();
  EXPECT_DOUBLE_EQ(raise, 32 * s);
  const double top = qs.restY;
  ASSERT_LT(qs.order, ks.order);
  ASSERT_LT(ks.position().x, qs.position().x + 90 * s);
  struct Case {
    const char* name;
    Vec2 at;
    std::optional<Card> hit;
  };
  const Case cases[] = {
      {"overlap: the card on top", {ks.position().x + 2, top + 40}, card("KS")},
      {"the strip left of the overlap", {qs.position().x + 2, top + 40}, card("QS")},
      {"a raise height above the top", {qs.position().x + 2, top - raise}, card("QS")},
      {"higher misses", {qs.position().x + 2, top - raise - 1}, std::nullopt},
      {"below the card, inside the view", {qs.position().x + 2, 719}, card("QS")},
      {"below the view", {qs.position().x + 2, 721}, std::nullopt},
      {"beside the fan", {5, top + 40}, std::nullopt},
      {"an opponent's card", {5, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto hit = view().cardAt(c.at);
    EXPECT_EQ(hit ? std::optional<Card>(hit->card()) : std::nullopt, c.hit) << c.name;
  }
}

TEST_F(CardInputTest, PlayingByTapsAndDrags) {
  // Between asks the hand does not react.
  tap(on("AS"));
  EXPECT_EQ(view().raisedCard(), nullptr);
  EXPECT_EQ(strong(), 0);

  auto play = askPlay("KS QS JS", {Suit::spades, Suit::hearts});
  ASSERT_TRUE(game_->hasPendingPlay());

  // A card that may not be played: the alert at the press and again at the release.
  tap(on("AS"));
  EXPECT_EQ(strong(), 2);
  EXPECT_EQ(view().raisedCard(), nullptr);
  EXPECT_FALSE(play->value);

  // Pressing raises the card, and it follows the finger along the fan.
  {
    PointerRecognizer pointer(host_.game());
    pointer.press(on("QS"));
    ASSERT_NE(view().raisedCard(), nullptr);
    EXPECT_EQ(view().raisedCard()->card(), card("QS"));
    const CardSprite& qs = *view().spriteOf(card("QS"));
    EXPECT_DOUBLE_EQ(qs.position().y, qs.restY - view().raiseHeight());
    pointer.motion(on("JS"));
    EXPECT_EQ(view().raisedCard()->card(), card("JS"));
    EXPECT_DOUBLE_EQ(qs.position().y, qs.restY);
    // Over a card that may not be chosen: lowered, without feedback; the release plays nothing.
    pointer.motion(on("AS"));
    EXPECT_EQ(view().raisedCard(), nullptr);
    pointer.release(on("AS"));
  }
  EXPECT_EQ(strong(), 2);
  EXPECT_FALSE(play->value);

  // Off the fan, above the raised position: nothing either.
  drag({on("QS"), on("QS", -200)});
  EXPECT_FALSE(play->value);
  EXPECT_EQ(view().raisedCard(), nullptr);

  // A drag ends by committing the raised card, wherever the finger goes up.
  drag({on("QS"), on("JS"), on("KS")});
  ASSERT_TRUE(play->value);
  EXPECT_EQ(*play->value, (CardPlay{card("KS"), Suit::spades}));
  EXPECT_EQ(light(), 1);
  EXPECT_FALSE(game_->hasPendingPlay());
  EXPECT_TRUE(view().selectableCards().empty());
  // A network table's card starts for the trick at once.
  EXPECT_EQ(view().spriteOf(card("KS"))->zone, kZoneTrick);
  // A late tap answers nothing.
  tap(on("QS"));
  EXPECT_EQ(light(), 1);
  EXPECT_EQ(strong(), 2);
}

// A grab broken during a drag ends it as a release would: the raised card is played, and the
// tap's cancel after it does not pull the card back down.
TEST_F(CardInputTest, ABrokenGrabDuringADragPlaysTheRaisedCard) {
  auto play = askPlay("KS QS JS");
  PointerRecognizer pointer(host_.game());
  pointer.press(on("QS"));
  pointer.motion(on("JS"));
  ASSERT_NE(view().raisedCard(), nullptr);
  const CardSprite& js = *view().spriteOf(card("JS"));
  const double raisedY = js.position().y;
  ASSERT_DOUBLE_EQ(raisedY, js.restY - view().raiseHeight());
  pointer.cancel();
  ASSERT_TRUE(play->value);
  EXPECT_EQ(play->value->card, card("JS"));
  EXPECT_DOUBLE_EQ(js.position().y, raisedY);
  EXPECT_EQ(light(), 1);
}

TEST_F(CardInputTest, MarriagesFollowTheRequest) {
  struct Case {
    const char* card;
    std::optional<Suit> marriage;
  };
  for (const Case c : {Case{"QS", std::nullopt}, Case{"JS", std::nullopt}}) {
    auto play = askPlay("QS JS", {Suit::hearts});
    tap(on(c.card));
    ASSERT_TRUE(play->value) << c.card;
    EXPECT_EQ(play->value->declareMarriage, c.marriage) << c.card;
    settle();
  }
}

TEST_F(CardInputTest, GiftsInTapOrder) {
  DistributionRequest request;
  request.hand = shareCards(cards("AS KS QS JS 10S 9S AH"));
  request.seat = 0;
  request.opponents = {1, 2};
  request.contract = 100;
  settings_.setConfirmSteps(true);
  auto gifts = ask(game_->askDistribution(request));
  ASSERT_TRUE(game_->hasPendingChoice());

  tap(on("9S"));
  EXPECT_EQ(view().banner().text(), "Give away 1 more card");
  // The same card again is not selectable any more: chosen once, with the alert.
  game_->chooseGiftCard(view().spriteOf(card("9S")).get());
  EXPECT_EQ(strong(), 1);
  EXPECT_EQ(game_->chosenCards(), cards("9S"));
  tap(on("AH"));
  EXPECT_EQ(game_->chosenCards(), cards("9S AH"));
  EXPECT_FALSE(game_->hasPendingChoice());
  EXPECT_FALSE(view().banner().visible());
  EXPECT_EQ(light(), 2);
  // The second move waits for the first.
  EXPECT_EQ(view().spriteOf(card("9S"))->zone, kZoneChosen);
  EXPECT_EQ(view().spriteOf(card("AH"))->zone, 0);
  settle();
  for (const auto& [text, slot] : {std::pair{"9S", 0}, std::pair{"AH", 1}}) {
    const CardSprite& s = *view().spriteOf(card(text));
    EXPECT_EQ(s.zone, kZoneChosen) << text;
    EXPECT_EQ(s.order, slot) << text;
    const TablePoint target = view().chosenSlotPosition(slot);
    EXPECT_EQ(s.position(), (Vec2{target.x, target.y})) << text;
  }
  // The keep-or-undo prompt follows the moves; keeping gives the gifts in tap order.
  auto* undo = dynamic_cast<UndoPrompt*>(game_->prompts().currentPrompt().get());
  ASSERT_NE(undo, nullptr);
  undo->accept();
  host_.scheduler().runDue();
  ASSERT_TRUE(gifts->value);
  EXPECT_EQ(*gifts->value, (std::vector<CardGift>{{card("9S"), 1}, {card("AH"), 2}}));
}

}  // namespace
}  // namespace vellisar
