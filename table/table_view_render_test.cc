/*
 * Renders dealt tables on a headless host and reads single pixels back, telling light cards from
 * the near-black ground by brightness. One deal serves the tests, which look at it in the regular
 * layout, at two classic sizes and halfway through a gift. Many sample points start from a
 * sprite's position, so they follow the layout.
 */
#include <gtest/gtest.h>

#include "table/table_scale.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

using testing::card;

// A dealt table: ten cards in the human's hand, both piles, a trick of two and the widow.
class TableViewRenderTest : public testing::TableViewFixture,
                            public ::testing::WithParamInterface<int> {
 protected:
  // The human holds ten cards, the piles five and six and the widow three: 24 together, two of
  // which then go to the trick. Mounting anew on each call lets a test deal again at another
  // window size.
  void dealTable() {
    mount();
    deal("AS 10S KS 9C JC QD KD 10D 9H AH", "9S QS KC AC 10C", "JS QC 9D JD QH KH", "AD JH 10H");
    view().turnTalonUp();
    view().relayout();
    finish(view().playCardToTrick(card("KC"), 0));
    finish(view().playCardToTrick(card("9D"), 1));
    host_.runFrames();
  }
  bool isCard(Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; }
  // The two thresholds leave a gap between them: a mid grey such as 120, 120, 120 counts as
  // neither card nor felt.
  bool isFelt(Rgba p) { return p.r < 40 && p.g < 40 && p.b < 40; }
};

TEST_F(TableViewRenderTest, RegularAt1280x720) {
  dealTable();
  const Snapshot shot = host_.snapshot();
  shot.writePngIfAsked("table-view-regular-1280x720");
  const auto& hand = sprite("AS");
  EXPECT_TRUE(isCard(shot.at(hand.position().x + 60, 700)));
  EXPECT_TRUE(isFelt(shot.at(640, 150)));
  EXPECT_TRUE(isFelt(shot.at(20, 700))) << "the fan leaves the margins free";
  const auto& trick = sprite("9D");
  EXPECT_TRUE(isCard(shot.at(trick.position().x + 50, trick.position().y + 120)));
}

TEST_F(TableViewRenderTest, ClassicLayouts) {
  settings_.setClassicLandscape(true);
  struct Case {
    const char* name;
    double width, height;
  };
  const Case cases[] = {{"table-view-classic-800x360", 800, 360},
                        {"table-view-classic-700x500", 700, 500}};
  for (const auto& c : cases) {
    // The resize comes before mounting, so the layout is chosen for this window.
    host_.resize(c.width, c.height);
    dealTable();
    ASSERT_TRUE(classicLandscapeActive()) << c.name;
    const Snapshot shot = host_.snapshot();
    shot.writePngIfAsked(c.name);
    const auto& widow = sprite("AD");
    EXPECT_TRUE(isCard(shot.at(widow.position().x + 5, widow.position().y + 5))) << c.name;
    const auto& last = sprite("JS");  // seat 2's row runs right to left
    EXPECT_LT(sprite("KH").position().x, last.position().x) << c.name;
    EXPECT_TRUE(isCard(shot.at(sprite("AH").position().x + 40, c.height - 2))) << c.name;
  }
}

TEST_F(TableViewRenderTest, MidGift) {
  dealTable();
  auto out = start(view().giveCard(card("QS"), true, 0));
  const TablePoint middle = view().anchors().tableMiddle();
  // Through the hold in the middle, then a few frames of the flight into the hand.
  const Vec2 mid{middle.x, middle.y};
  bool held = false;
  // Runs until the gift has stood at the middle and left it again; the bound of 400 frames ends
  // the loop if that does not happen.
  for (int i = 0; i < 400 && !(held && sprite("QS").position() != mid); ++i) {
    step();
    held = held || sprite("QS").position() == mid;
  }
  for (int i = 0; i < 6; ++i) step();
  const Snapshot shot = host_.snapshot();
  shot.writePngIfAsked("table-view-mid-gift-1280x720");
  const CardSprite& gift = sprite("QS");
  EXPECT_EQ(gift.zone, kZoneInFlight);
  EXPECT_GT(gift.position().y, middle.y);
  EXPECT_LT(gift.position().y, view().handBaseline());
  EXPECT_FALSE(isFelt(shot.at(gift.position().x + 50, gift.position().y + 130)));
  settle();
  EXPECT_TRUE(out->done);
  EXPECT_EQ(sprite("QS").zone, 0);
}

}  // namespace
}  // namespace vellisar
