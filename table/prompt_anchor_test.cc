/*
 * Checks where a TableGame puts prompt anchors and when it announces that they may have moved. The
 * fixture mounts the game in a headless host whose frames advance only when a test runs them, so
 * values can be read before loading, between a layout change and its frame, and after disposal.
 * Expected heights are plain numbers in table coordinates, tied to the exact window sizes used.
 */
#include <gtest/gtest.h>

#include "base/debug_log.h"
#include "table/table_game.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

// A network table (nothing asks while the test looks) at a given size.
class PromptAnchorTest : public ::testing::Test {
 protected:
  PromptAnchorTest() : settings_(memory_), host_(1280, 720) {
    AppStrings::load(englishLocale());
    settings_.setAnimationSpeed(AnimationSpeed::instant);
  }
  // Runs before the members are destroyed, so the game leaves the host while log_ and settings_,
  // which it was given, still exist.
  ~PromptAnchorTest() override { host_.detach(); }

  TableGame& mount(double width, double height) {
    host_.resize(width, height);
    game_ = &host_.mount<TableGame>(settings_, host_.scheduler(), testing::tableArt(),
                                    TableMatchSetup{.online = true, .seed = 3},
                                    std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
    // Loading takes frames; the cap turns a load that never finishes into a null presenter instead
    // of a hang.
    for (int i = 0; i < 2000 && !game_->presenter(); ++i) host_.runFrame();
    return *game_;
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  HeadlessHost host_;
  GameLog log_;
  TableGame* game_ = nullptr;
};

TEST_F(PromptAnchorTest, BelowTheTableCards) {
  struct Case {
    const char* name;
    double width, height;
    bool classic;
    double y;
  };
  // The three regular cases each land differently: 411.4 is 28 below a, 210 is 19 above the
  // midpoint 229, and 168 is 42 above b.
  const Case cases[] = {
      // a = 383.4, b = 552: room for a button under the row.
      {"regular 1280 x 720", 1280, 720, false, 411.4},
      // a = 198, b = 260: halfway between the row and the hand, less a button.
      {"regular 1280 x 400", 1280, 400, false, 210},
      // a = 184, b = 210: just above the hand.
      {"regular 1280 x 300", 1280, 300, false, 168},
      {"classic 800 x 360", 800, 360, true, 217.29},
  };
  for (const auto& c : cases) {
    settings_.setClassicLandscape(c.classic);
    TableGame& game = mount(c.width, c.height);
    ASSERT_NE(game.presenter(), nullptr) << c.name;
    // Makes sure the intended layout is in force before its number is compared.
    ASSERT_EQ(game.view()->classicLayout().has_value(), c.classic) << c.name;
    const auto y = game.promptAnchorY(PromptAnchor::belowTableCards);
    ASSERT_TRUE(y) << c.name;
    EXPECT_NEAR(*y, c.y, 0.005) << c.name;
    host_.detach();
  }
}

TEST_F(PromptAnchorTest, BelowTheBannerAndBeforeTheLoad) {
  settings_.setClassicLandscape(false);
  host_.resize(1280, 720);
  // Mounted by hand, because mount() would run the frames that end the unloaded state.
  auto& game = host_.mount<TableGame>(settings_, host_.scheduler(), testing::tableArt(),
                                      TableMatchSetup{.online = true, .seed = 3},
                                      std::array<std::string, 3>{"You", "Anna", "Boris"}, log_);
  EXPECT_FALSE(game.promptAnchorY(PromptAnchor::belowTableCards));
  EXPECT_FALSE(game.promptAnchorY(PromptAnchor::belowBanner));
  for (int i = 0; i < 2000 && !game.presenter(); ++i) host_.runFrame();
  // No banner: the top of widow slot 0.
  EXPECT_EQ(game.promptAnchorY(PromptAnchor::belowBanner), game.view()->widowSlotPosition(0).y);
  game.view()->setBanner("Anna plays 120");
  const TableBanner& banner = game.view()->banner();
  // Half the height below the banner's position, then a gap of 14: position 100 and height 40
  // would give 134.
  EXPECT_DOUBLE_EQ(*game.promptAnchorY(PromptAnchor::belowBanner),
                   banner.position().y + banner.size().y / 2 + 14);
  game.dispose();
  EXPECT_FALSE(game.promptAnchorY(PromptAnchor::belowBanner));
}

TEST_F(PromptAnchorTest, LayoutTickAfterTheFrameOfEachLayoutChange) {
  TableGame& game = mount(1280, 720);
  // Lets frames left from mounting pass before the baseline is read.
  host_.runFrames();
  const int before = game.layoutTick().value();
  int heard = 0;
  const_cast<Observable<int>&>(game.layoutTick()).addListener([&] { ++heard; });
  host_.resize(1280, 449);
  EXPECT_EQ(game.layoutTick().value(), before) << "raised inside the layout";
  host_.runFrame();
  EXPECT_EQ(game.layoutTick().value(), before + 1);
  game.setInsets(TableInsets{0, 20, 0, 0});
  game.setSideReserve(160);
  game.setReservedRect(Rect{0, 0, 200, 80});
  host_.runFrame();
  // One frame, three changes: each registered its own tick.
  EXPECT_EQ(game.layoutTick().value(), before + 4);
  EXPECT_EQ(heard, 4);
  game.setSideReserve(160);  // no change, no tick
  // A tick shows only after a frame, so without this one the check below would prove nothing.
  host_.runFrame();
  EXPECT_EQ(game.layoutTick().value(), before + 4);
}

}  // namespace
}  // namespace vellisar
