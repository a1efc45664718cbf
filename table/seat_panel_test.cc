/*
 * Checks the panel's public results, namely badges, count texts, shown name, sizes and positions,
 * against widths worked out by hand. The fixture's measurer gives every character a width of 10
 * and a line a height of 18, so each expected number is plain arithmetic. The tests feed figures,
 * name and layout flags into a panel and read back what it arranged, with no window or drawing
 * involved.
 */
#include "table/seat_panel.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

Picture square() { return Picture::adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16)); }

std::map<std::string, Picture> icons() {
  std::map<std::string, Picture> m;
  for (const char* name :
       {"bolt", "distr", "cask", "golden", "spades", "clubs", "diamonds", "hearts"}) {
    m[name] = square();
  }
  return m;
}

class SeatPanelTest : public ::testing::Test {
 protected:
  std::shared_ptr<const TextMeasurer> fixed_ = std::make_shared<FixedWidthTextMeasurer>(10, 18);
  std::map<std::string, Picture> icons_ = icons();
};

TEST(SeatPanelBadges, DroppingKeepsTheBarrelAndTheTrump) {
  using B = std::vector<StatusBadge>;
  // With 18 for a plain badge and 26 for a counted one, this row needs 26 + 26 + 26 + 18 + 18 =
  // 114. A room of 113 costs the bolt (88 left), 70 also the distr (62 left), and 44 also the
  // golden one (exactly 44 left). A room of 0 still keeps those last two.
  const B all{{"bolt", 2}, {"distr", 1}, {"cask", 1}, {"golden", {}}, {"hearts", {}}};
  struct Case {
    std::optional<double> room;
    B expected;
  };
  const Case cases[] = {
      {std::nullopt, all},
      {114, all},
      {113, {{"distr", 1}, {"cask", 1}, {"golden", {}}, {"hearts", {}}}},
      {70, {{"cask", 1}, {"golden", {}}, {"hearts", {}}}},
      {44, {{"cask", 1}, {"hearts", {}}}},
      {0, {{"cask", 1}, {"hearts", {}}}},
  };
  for (const Case& c : cases) {
    // The -1 only marks the case without a room in a failure message.
    EXPECT_EQ(dropBadgesToFit(all, c.room), c.expected) << c.room.value_or(-1);
  }
  EXPECT_EQ(badgeCountText(3), "3");
  EXPECT_EQ(badgeCountText(4), "3+");
  EXPECT_EQ(badgeCountText(0), "0");
}

TEST_F(SeatPanelTest, IconsCountsAndSkippedPictures) {
  SeatPanel panel(0, fixed_, &icons_);
  // Zero distributions give no badge at all, while zero barrel tries still give the cask, only
  // without a count.
  panel.update(120, 35, 4, 0, true, 0, true, Suit::spades);
  EXPECT_EQ(panel.placedBadges(),
            (std::vector<StatusBadge>{{"bolt", 4}, {"cask", {}}, {"golden", {}}, {"spades", {}}}));
  EXPECT_EQ(panel.countTexts(), (std::vector<std::string>{"3+", "", "", ""}));
  // 16 + 8 for the counted icon, 16 for each other, 2 between them.
  EXPECT_EQ(panel.badgesWidth(), 24 + 2 + 16 + 2 + 16 + 2 + 16);
  panel.update(120, 35, 3, 0, false, 0, false, std::nullopt);
  EXPECT_EQ(panel.countTexts(), (std::vector<std::string>{"3"}));
  // Another measurer keeps the figures.
  panel.setTextMeasurer(std::make_shared<FixedWidthTextMeasurer>(5, 10));
  EXPECT_EQ(panel.countTexts(), (std::vector<std::string>{"3"}));
  // A line height of 10 plus 4 gives 14, so the new measurer did resize the badges.
  EXPECT_EQ(panel.size().y, 14);

  std::map<std::string, Picture> noBolt = icons_;
  // Two bolts would earn a badge, but without a picture for it only the distr badge is placed. The
  // panel takes the map by pointer, so the map is declared first and outlives it.
  noBolt.erase("bolt");
  SeatPanel without(1, fixed_, &noBolt);
  without.update(0, 0, 2, 1, false, 0, false, std::nullopt);
  EXPECT_EQ(without.placedBadges(), (std::vector<StatusBadge>{{"distr", 1}}));
}

TEST_F(SeatPanelTest, TheNameIsCutToTheRoomLeft) {
  SeatPanel panel(0, fixed_, &icons_);
  panel.setLayoutFlags(false, false, false, false);
  panel.update(100, 0, 0, 0, false, 0, false, std::nullopt);
  // Badges "0" and "100": 14 and 34 wide, then 6 before the name.
  panel.setNameText("Scheherazade");
  EXPECT_EQ(panel.shownName(), "Scheherazade");
  // After the 54 taken by the badges and the gap, 60 holds five letters and the ellipsis at 10
  // each. One unit less costs a whole letter, and no room at all gives an empty label rather than
  // a lone ellipsis.
  panel.setMaxWidth(54 + 60);
  EXPECT_EQ(panel.shownName(), "Scheh…");
  panel.setMaxWidth(54 + 59);
  EXPECT_EQ(panel.shownName(), "Sche…");
  panel.setMaxWidth(54);
  EXPECT_EQ(panel.shownName(), "");
  // Markup stays text.
  panel.setMaxWidth(std::nullopt);
  panel.setNameText("<b>Ann</b>");
  EXPECT_EQ(panel.shownName(), "<b>Ann</b>");
  // The classic layout gives the name the whole width, under the badges.
  panel.setNameText("Scheherazade");
  panel.setMaxWidth(60);
  panel.setLayoutFlags(true, false, false, false);
  EXPECT_EQ(panel.shownName(), "Scheh…");
  // The badges are 18 + 4 high and the name starts 2 below them.
  EXPECT_EQ(panel.nameLabelPosition().y, 18 + 4 + 2);
}

TEST_F(SeatPanelTest, InnerArrangements) {
  SeatPanel seat1(1, fixed_, &icons_);
  seat1.update(100, 0, 1, 0, false, 0, false, std::nullopt);
  seat1.setNameText("Ann");
  seat1.setLayoutFlags(false, true, false, false);
  // Name, 6, badges (14 + 34), 6, icons (16 + 8).
  EXPECT_EQ(seat1.nameLabelPosition().x, 0);
  EXPECT_EQ(seat1.size().x, 30 + 6 + 48 + 24 + 6);
  const Rect frame = seat1.frameRect();
  EXPECT_EQ(frame.x, -6);
  // The frame reaches 6 beyond the panel on both sides, hence 12 more in width.
  EXPECT_EQ(frame.width, seat1.size().x + 12);

  SeatPanel seat2(2, fixed_, &icons_);
  seat2.update(100, 0, 1, 0, false, 0, false, std::nullopt);
  seat2.setNameText("Bob");
  seat2.setLayoutFlags(true, false, true, true);
  // Classic, right-aligned under a row of icons, 6, badges: m = 48 + 6 + 24.
  EXPECT_EQ(seat2.size().x, 78);
  // The 30 wide name ends at the panel's right edge, 78, so it starts at 48.
  EXPECT_EQ(seat2.nameLabelPosition().x, 78 - 30);
  EXPECT_EQ(seat2.size().y, 22 + 2 + 18);
}

}  // namespace
}  // namespace vellisar
