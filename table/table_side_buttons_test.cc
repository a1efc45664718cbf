/*
 * Checks the corner formulas of both side button rows: the classic one on a small and on a wide,
 * low window, the regular one with zero and with large insets.
 */
#include "table/table_side_buttons.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(TableSideButtonsTest, TheClassicRowRunsRightToLeftAlongTheBottomRight) {
  struct Case {
    const char* name;
    double width;
    double height;
    double x0;
    double y0;
    double step;
  };
  const Case cases[] = {
      // f = 800 / 1920: 120 f is 50, below the least step.
      {"800 x 360", 800, 360, 735.58, 206, 58},
      // f = 1, the grid cut by 270 at the top and the bottom.
      {"1920 x 540", 1920, 540, 1799, 204, 120},
  };
  for (const auto& c : cases) {
    const auto layout = ClassicLandscapeLayout::fit(TableInsets{}, c.width, c.height);
    for (int j = 0; j < 4; ++j) {
      const TablePoint slot = classicSideButtonSlot(layout, j);
      // Only x depends on j: at 800 x 360 slot 3 is expected at 735.58 - 3 * 58 = 561.58, on the
      // same y as slot 0.
      EXPECT_NEAR(slot.x, c.x0 - j * c.step, 0.01) << c.name << " slot " << j;
      EXPECT_NEAR(slot.y, c.y0, 0.01) << c.name << " slot " << j;
    }
  }
}

TEST(TableSideButtonsTest, TheRegularRowKeepsClearOfTheInsetsButNotOfAWideLeftOne) {
  EXPECT_EQ(regularSideButtonRow({}), (TablePoint{12, 12}));
  EXPECT_EQ(regularSideButtonRow({.left = 40, .top = 24}), (TablePoint{28, 36}));
}

}  // namespace
}  // namespace vellisar
