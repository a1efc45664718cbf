#include "table/prompt_overlay_inputs.h"

#include <gtest/gtest.h>

#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

class PromptObstaclesTest : public testing::TableViewFixture {
 protected:
  void SetUp() override {
    mount();
    view().setTextMeasurer(std::make_shared<FixedWidthTextMeasurer>(10, 18));
    for (int seat = 0; seat < 3; ++seat) view().setSeatName(seat, "Seat" + std::to_string(seat));
    view().relayout();
  }
};

TEST_F(PromptObstaclesTest, BubblesBannerAndNameLinesInTheirOrder) {
  // Nothing shown: only the opponents' name lines.
  auto base = promptBaseObstacles(view());
  ASSERT_EQ(base.size(), 2u);
  EXPECT_EQ(base[0], view().seatPanel(1).nameLineRect());
  EXPECT_EQ(base[1], view().seatPanel(2).nameLineRect());

  view().showSeatBubble(0, "Pass", true);
  view().showSeatBubble(2, "120", false);
  view().showSeatBubble(1, "115", false);
  view().setBanner("Seat1 plays 120");
  base = promptBaseObstacles(view());
  ASSERT_EQ(base.size(), 6u);
  EXPECT_EQ(base[0], view().seatBubble(1).rect());
  EXPECT_EQ(base[1], view().seatBubble(2).rect());
  EXPECT_EQ(base[2], view().seatBubble(0).rect());
  // The banner at its scaled size about its centre.
  const TableBanner& banner = view().banner();
  EXPECT_DOUBLE_EQ(base[3].width, banner.size().x * banner.scale().x);
  EXPECT_DOUBLE_EQ(base[3].x + base[3].width / 2, banner.position().x);
  EXPECT_DOUBLE_EQ(base[3].y + base[3].height / 2, banner.position().y);
  EXPECT_EQ(base[4], view().seatPanel(1).nameLineRect());

  // A name line: as wide as name and score together, as high as the name.
  const Rect line = view().seatPanel(1).nameLineRect();
  EXPECT_GT(line.width, 50);  // "Seat1" is 50 wide in the fixed measure, the score beside it
  EXPECT_DOUBLE_EQ(line.height, 18);

  const auto groups = promptObstacleGroups(view());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (std::vector<Rect>{view().seatPanel(0).nameLineRect()}));
  EXPECT_EQ(groups[1],
            (std::vector<Rect>{view().seatPanel(1).frameRect(), view().seatPanel(2).frameRect()}));
}

}  // namespace
}  // namespace vellisar
