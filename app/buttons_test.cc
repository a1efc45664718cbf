/*
 * Pins the face colours for the application theme: the red face is compared with fixed numbers
 * from light at the top to dark at the base, the gold one with four theme colours taken unchanged.
 */
#include "app/buttons.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(ButtonFaceTest, DestructiveFaceIsTheRedBlendedTowardsBlack) {
  const ButtonFaceColours face = destructiveFaceColours(kAppTheme);
  EXPECT_EQ(face.top, (ThemeColour{239, 122, 122}));
  EXPECT_EQ(face.middle, (ThemeColour{191, 98, 98}));
  EXPECT_EQ(face.bottom, (ThemeColour{143, 73, 73}));
  EXPECT_EQ(face.base, (ThemeColour{91, 46, 46}));
  const ButtonFaceColours gold = goldFaceColours(kAppTheme);
  EXPECT_EQ(gold.top, kAppTheme.gold);
  EXPECT_EQ(gold.middle, kAppTheme.goldMid);
  EXPECT_EQ(gold.bottom, kAppTheme.goldDeep);
  EXPECT_EQ(gold.base, kAppTheme.goldShade);
}

}  // namespace
}  // namespace vellisar
