#include "table/panel_placement.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vellisar {
namespace {

// Post-frame actions held until the test says the frame was drawn.
struct Frames {
  std::vector<std::function<void()>> queued;
  AfterFrame hook() {
    return [this](std::function<void()> f) { queued.push_back(std::move(f)); };
  }
  void draw() {
    auto run = std::move(queued);
    queued.clear();
    for (auto& f : run) f();
  }
};

// A child of fixed height that takes the whole width it is offered up to its own.
struct Child {
  double width;
  double height;
  int measured = 0;
  PanelPlacementBox::Measure measure() {
    return [this](double limit) {
      ++measured;
      return Vec2{std::min(width, limit), height};
    };
  }
};

PanelPlacementBox boxOf(PanelPlacement config, Vec2 size, std::vector<Rect> obstacles = {}) {
  PanelPlacementBox box(std::move(config), {});
  box.setObstaclesForTest(size, std::move(obstacles));
  return box;
}

TEST(PanelPlacementTest, FitVerticallyBranches) {
  const PanelPlacement config{.handTop = 500, .bottomLimit = 700, .topLimit = 8, .margin = 16};
  const Vec2 size{1000, 800};
  const Rect upper{400, 0, 200, 100};  // bottom 100: the ceiling becomes 106
  const Rect lower{0, 400, 1000, 50};  // top 400: the floor becomes 394, above the hand
  const Rect aside{900, 0, 100, 300};  // beside the panel: does not count
  struct Case {
    const char* name;
    std::vector<Rect> obstacles;
    double ph;
    double y, scale;
    bool covers;
  };
  const Case cases[] = {
      {"between ceiling and hand", {}, 200, 8 + (492 - 200) / 2.0, 1, false},
      {"hangs into the hand", {}, 600, 8, 1, false},
      {"shrunk to the hard bottom", {}, 800, 8, 692 / 800.0, false},
      {"stands on the hard bottom", {}, 1000, 8, 0.692, false},
      {"stands over an upper obstacle", {upper, aside}, 1000, 8, 0.692, true},
      {"upper obstacle lowers the ceiling", {upper}, 200, 106 + (394 - 200) / 2.0, 1, false},
      {"lower obstacle is the floor", {lower}, 300, 8 + (386 - 300) / 2.0, 1, false},
      {"shrunk to the floor", {lower}, 400, 8, 386 / 400.0, false},
  };
  for (const auto& c : cases) {
    const auto box = boxOf(config, size, c.obstacles);
    const PanelSpot spot = box.fitVertically(300, 400, c.ph);
    EXPECT_DOUBLE_EQ(spot.y, c.y) << c.name;
    EXPECT_DOUBLE_EQ(spot.scale, c.scale) << c.name;
    EXPECT_EQ(spot.covers, c.covers) << c.name;
  }
  // Without hand or limit the hard bottom is the bottom reserve.
  const auto free = boxOf({.topLimit = 8, .bottomReserve = 8, .margin = 16}, size);
  EXPECT_DOUBLE_EQ(free.fitVertically(300, 400, 384).y, 8 + (784 - 384) / 2.0);
}

TEST(PanelPlacementTest, ScaleGainsOfAboutATenth) {
  // The centred place stands on a lower obstacle; the two beside it reach further down. In
  // doubles 0.4 - 0.3 exceeds 0.1 (the side wins) while 0.6 - 0.5 does not (the centre stays).
  struct Case {
    double floorTop, height;  // scales (floorTop - 6) / 100 and (height - 8) / 100
    double x;
  };
  for (const Case c : {Case{36, 48, 200}, Case{56, 68, 350}}) {
    const PanelPlacement config{.topLimit = 0, .bottomReserve = 8, .margin = 16};
    const Vec2 size{1000, c.height};
    const auto box = boxOf(config, size, {Rect{490, c.floorTop, 20, 10}});
    Child child{300, 132};
    const PanelSpot spot = box.bestPosition(1000, child.measure());
    EXPECT_DOUBLE_EQ(spot.x, c.x) << c.floorTop;
    EXPECT_EQ(child.measured, 1);
  }
}

TEST(PanelPlacementTest, NarrowWidthBetweenUpperObstacles) {
  const PanelPlacement config{.topLimit = 8, .bottomReserve = 8, .margin = 16};
  const Vec2 size{1280, 720};
  const Rect leftBubble{80, 100, 300, 200};    // right 380
  const Rect rightBubble{900, 100, 300, 200};  // left 900
  const Rect across{600, 0, 80, 300};          // over the centre line: ignored by the width
  const auto free = boxOf(config, size, {leftBubble, rightBubble, across});
  EXPECT_DOUBLE_EQ(free.narrowWidth(), 2 * (260 - 6 + 16));

  // Full width covers both bubbles; the narrow width fits between them.
  {
    auto box = boxOf(config, size, {leftBubble, rightBubble});
    Child child{592, 632};
    const PanelSpot spot = box.placeAtBestWidth(child.measure());
    EXPECT_FALSE(spot.covers);
    EXPECT_DOUBLE_EQ(spot.childSize.x, 540);
    EXPECT_DOUBLE_EQ(spot.x, 370);
    EXPECT_DOUBLE_EQ(spot.y, 8 + (704 - 600) / 2.0);
    EXPECT_EQ(child.measured, 2);
  }
  // Narrow still covers: laid out at full width once more, three measurements.
  {
    auto box = boxOf(config, size, {leftBubble, rightBubble, across});
    Child child{592, 632};
    const PanelSpot spot = box.placeAtBestWidth(child.measure());
    EXPECT_TRUE(spot.covers);
    EXPECT_DOUBLE_EQ(spot.childSize.x, 592);
    EXPECT_EQ(child.measured, 3);
  }
  // A narrow width below the floor is not tried.
  {
    auto box = boxOf(config, size, {Rect{80, 100, 420, 200}, rightBubble});
    Child child{592, 632};
    EXPECT_TRUE(box.placeAtBestWidth(child.measure()).covers);
    EXPECT_EQ(child.measured, 1);
  }
}

TEST(PanelPlacementTest, GroupsDropFromTheLast) {
  const Rect low{0, 0, 1000, 50};    // ceiling 56: the panel fits below it
  const Rect high{0, 0, 1000, 300};  // ceiling 306: too low a room
  struct Case {
    const char* name;
    std::vector<Rect> base;
    std::vector<std::vector<Rect>> groups;
    size_t obstaclesUsed;
    double y;
  };
  const Case cases[] = {
      {"all groups fit", {}, {{low}, {low}}, 2, 56 + 18},
      {"the last group goes", {}, {{low}, {high}}, 1, 56 + 18},
      {"both groups go", {}, {{high}, {high}}, 0, 8 + 42},
      // Every try covers: the last one, with the base obstacles alone, stands on the bottom.
      {"base obstacles stay", {high}, {{low}}, 1, 792 - 700},
  };
  for (const auto& c : cases) {
    PanelPlacementBox box(
        {.topLimit = 8, .bottomReserve = 8, .baseObstacles = c.base, .obstacleGroups = c.groups},
        {});
    Child child{400, 732};
    box.performLayout({1000, 800}, child.measure());
    EXPECT_EQ(box.obstacles().size(), c.obstaclesUsed) << c.name;
    EXPECT_DOUBLE_EQ(box.childOffset().y + 16 * box.scale(), c.y) << c.name;
  }
}

TEST(PanelPlacementTest, ShrunkChildKeepsItsCentreLineAndTop) {
  PanelPlacementBox box({.handTop = 500, .bottomLimit = 700, .topLimit = 8, .margin = 16}, {});
  Child child{432, 832};  // ph 800: shrunk to 692 / 800
  box.performLayout({1000, 800}, child.measure());
  const double s = 692 / 800.0;
  EXPECT_DOUBLE_EQ(box.scale(), s);
  EXPECT_DOUBLE_EQ(box.childOffset().x, 284 + 432 * (1 - s) / 2);
  EXPECT_DOUBLE_EQ(box.childOffset().y, 8 - s * 16);
  // Without a child only the size is taken.
  PanelPlacementBox empty({}, {});
  empty.performLayout({300, 200}, nullptr);
  EXPECT_EQ(empty.size(), (Vec2{300, 200}));
  EXPECT_DOUBLE_EQ(empty.lastExtent(), -1);
}

TEST(PanelPlacementTest, ExtentReportsAfterTheFrameOnHalfPixelChanges) {
  Frames frames;
  std::vector<double> reports;
  PanelPlacement config{.handTop = 500, .bottomLimit = 700, .topLimit = 8, .margin = 16};
  config.onPanelExtent = [&](double e) { reports.push_back(e); };
  PanelPlacementBox box(config, frames.hook());
  // The panel hangs from the ceiling at 8: its extent is 8 + ph - 500.
  for (double extent : {10.0, 10.4, 10.5, 10.5, 0.0}) {
    Child child{400, 500 - 8 + extent + 32};
    box.performLayout({1000, 800}, child.measure());
  }
  EXPECT_TRUE(reports.empty()) << "reported inside the layout";
  frames.draw();
  EXPECT_EQ(reports, (std::vector<double>{10.0, 10.5, 0.0}));

  // A new box reports its first extent even when that is 0 (no hand: round over).
  reports.clear();
  PanelPlacementBox fresh({.onPanelExtent = [&](double e) { reports.push_back(e); }},
                          frames.hook());
  Child small{300, 200};
  fresh.performLayout({1000, 800}, small.measure());
  fresh.performLayout({1000, 800}, small.measure());
  frames.draw();
  EXPECT_EQ(reports, (std::vector<double>{0.0}));
  // Centred between the top limit and the bottom reserve.
  EXPECT_DOUBLE_EQ(fresh.childOffset().y, 8 + (784 - 200) / 2.0);
  EXPECT_DOUBLE_EQ(fresh.childOffset().x, 350);
}

TEST(PanelPlacementTest, NewConfigurationsLayOutOnlyOnRealChanges) {
  const PanelPlacement base{.handTop = 500,
                            .baseObstacles = {Rect{1, 2, 3, 4}},
                            .obstacleGroups = {{Rect{5, 6, 7, 8}}, {Rect{9, 10, 11, 12}}}};
  PanelPlacementBox box(base, {});
  struct Case {
    const char* name;
    std::function<void(PanelPlacement&)> change;
    bool relayout;
  };
  const Case cases[] = {
      {"same values", [](PanelPlacement&) {}, false},
      {"new callback alone", [](PanelPlacement& p) { p.onPanelExtent = [](double) {}; }, false},
      {"hand top", [](PanelPlacement& p) { p.handTop = 501; }, true},
      {"no hand top", [](PanelPlacement& p) { p.handTop.reset(); }, true},
      {"bottom limit", [](PanelPlacement& p) { p.bottomLimit = 700; }, true},
      {"top limit", [](PanelPlacement& p) { p.topLimit = 9; }, true},
      {"bottom reserve", [](PanelPlacement& p) { p.bottomReserve = 9; }, true},
      {"left inset", [](PanelPlacement& p) { p.leftInset = 1; }, true},
      {"right inset", [](PanelPlacement& p) { p.rightInset = 1; }, true},
      {"margin", [](PanelPlacement& p) { p.margin = 8; }, true},
      {"a base rectangle", [](PanelPlacement& p) { p.baseObstacles[0].height = 5; }, true},
      {"a group rectangle", [](PanelPlacement& p) { p.obstacleGroups[1][0].x = 0; }, true},
      {"a group fewer", [](PanelPlacement& p) { p.obstacleGroups.pop_back(); }, true},
  };
  for (const auto& c : cases) {
    PanelPlacement next = base;
    c.change(next);
    EXPECT_EQ(box.setConfig(next), c.relayout) << c.name;
    box.setConfig(base);
  }
}

TEST(PanelPlacementTest, AnchoredPanels) {
  Frames frames;
  std::vector<double> reports;
  auto onExtent = [&](double e) { reports.push_back(e); };
  struct Case {
    const char* name;
    double anchor;
    std::optional<double> handTop, bottomLimit;
    Vec2 panel;
    Vec2 at;
    double extent;
  };
  const Case cases[] = {
      {"at the anchor", 300, 450, 600, {400, 200}, {300, 300}, 52},
      {"moved up from the bottom limit", 500, 450, 600, {400, 200}, {300, 398}, 150},
      {"never above the top", 600, std::nullopt, 500, {400, 700}, {300, 0}, 0},
      {"no limit: the anchor as it is", 650, std::nullopt, std::nullopt, {400, 200}, {300, 650}, 0},
  };
  for (const auto& c : cases) {
    reports.clear();
    AnchoredPanelDelegate delegate(c.anchor, c.handTop, c.bottomLimit, onExtent, frames.hook());
    EXPECT_EQ(delegate.place({1000, 800}, c.panel), c.at) << c.name;
    EXPECT_EQ(delegate.place({1000, 800}, c.panel), c.at) << c.name;
    frames.draw();
    EXPECT_EQ(reports, (std::vector<double>{c.extent})) << c.name;
  }
  const AnchoredPanelDelegate a(300, 450, 600, {}, {});
  EXPECT_FALSE(AnchoredPanelDelegate(300, 450, 600, onExtent, {}).needsRelayout(a));
  EXPECT_TRUE(AnchoredPanelDelegate(301, 450, 600, {}, {}).needsRelayout(a));
  EXPECT_TRUE(AnchoredPanelDelegate(300, std::nullopt, 600, {}, {}).needsRelayout(a));
  EXPECT_TRUE(AnchoredPanelDelegate(300, 450, 601, {}, {}).needsRelayout(a));
}

TEST(PanelPlacementTest, ShortScreens) {
  EXPECT_TRUE(isShortScreen(449.9));
  EXPECT_FALSE(isShortScreen(450));
}

}  // namespace
}  // namespace vellisar
