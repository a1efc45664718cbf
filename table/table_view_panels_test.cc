/*
 * Checks what stands around the cards: seat panels, bubbles and the banner, with their places,
 * texts and lifetimes. The fixture tests mount a view on a headless host, swap in a text measurer
 * with fixed character widths so that sizes can be worked out by hand, and move a virtual clock to
 * let banner timers run out. Obstacles come in through the reserved rectangle, followed by a
 * relayout. The last test builds its own game with felt under the view and reads a pixel of it at
 * two window sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "l10n/app_strings.h"
#include "table/felt.h"
#include "table/table_scale.h"
#include "table/table_texts.h"
#include "table/table_view.h"
#include "table/table_view_fixture.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHand0 = "AS 9C QD KH 10S JD 9H";
constexpr const char* kHand1 = "9S QS KC AC 10D AD QH";
constexpr const char* kHand2 = "JS KS JC 10C 9D KD JH";
constexpr const char* kWidow = "QC 10H AH";

double right(const Rect& r) { return r.x + r.width; }
double bottom(const Rect& r) { return r.y + r.height; }
// The comparisons are strict, so rectangles that merely share an edge do not overlap: for x 0 to
// 10 and 10 to 20, 10 < 10 is false.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}
// A banner's position is its centre, so half the scaled size comes off to reach the top left
// corner. One factor serves both axes: 432 x 34 at scale 0.5 becomes 216 x 17.
Rect bannerRect(const TableBanner& b) {
  const Vec2 s = b.size() * b.scale().x;
  return {b.position().x - s.x / 2, b.position().y - s.y / 2, s.x, s.y};
}

// Writes down the clock's time once the wait ends; an empty optional means it is still waiting.
// The parameters are references held across the suspension, so what they refer to has to outlive
// the wait.
Task<void> awaitBanner(TableView& view, VirtualScheduler& clock, std::optional<Millis>& released) {
  co_await view.untilTimedBannerGone();
  released = clock.now();
}

class TableViewPanelsTest : public testing::TableViewFixture {
 protected:
  explicit TableViewPanelsTest(double w = 1280, double h = 720) : TableViewFixture(w, h) {}
  void mountFixed() {
    mount();
    view().setTextMeasurer(std::make_shared<FixedWidthTextMeasurer>(10, 18));
    view().relayout();
  }
  void dealStandard() { deal(kHand0, kHand1, kHand2, kWidow); }
  VirtualScheduler& clock() { return host_.scheduler(); }
};

// Counted from the start, A is shown at 0 ms, the wait begins at 500, B replaces A at 1000 and
// goes at 3000, since a timed banner lasts 2000 ms. When the banner it waits on completes, the
// wait has to look for a newer one.
TEST_F(TableViewPanelsTest, ALaterTimedBannerHoldsTheWaitUntilItGoes) {
  mountFixed();
  const Millis start = clock().now();
  view().showBanner("A");
  auto first = view().bannerWaiter();
  ASSERT_TRUE(first.has_value());
  clock().advance(500ms);
  std::optional<Millis> released;
  scope_.spawn(awaitBanner(view(), clock(), released));
  clock().advance(500ms);
  view().showBanner("B");
  EXPECT_TRUE(first->isCompleted()) << "a replaced banner's own waiter completes";
  EXPECT_FALSE(released.has_value()) << "the wait goes on to the banner that replaced it";
  clock().advance(1900ms);
  EXPECT_TRUE(view().banner().visible());
  EXPECT_EQ(view().banner().text(), "B");
  clock().advance(100ms);
  EXPECT_FALSE(view().banner().visible());
  ASSERT_TRUE(released.has_value());
  EXPECT_EQ(*released - start, 3000ms);
  EXPECT_FALSE(view().bannerWaiter().has_value());
}

TEST_F(TableViewPanelsTest, AStayingBannerHoldsNothing) {
  mountFixed();
  view().setBanner("Stay");
  EXPECT_FALSE(view().bannerWaiter().has_value());
  std::optional<Millis> released;
  // With no timed banner to wait for, the coroutine runs to its end inside spawn, before the clock
  // moves.
  scope_.spawn(awaitBanner(view(), clock(), released));
  EXPECT_TRUE(released.has_value());
  clock().advance(10s);
  EXPECT_EQ(view().banner().text(), "Stay");
  // A timed banner ended by a staying one completes its waiter; a deal clears both.
  view().showBanner("Timed");
  auto waiter = view().bannerWaiter();
  view().setBanner("Next");
  EXPECT_TRUE(waiter->isCompleted());
  // Longer than the 2 s of a timed banner: the timer started for "Timed" must not take down the
  // banner set after it.
  clock().advance(3s);
  EXPECT_EQ(view().banner().text(), "Next");
  view().showBanner("Timed again");
  view().showSeatBubble(1, "120", false);
  dealStandard();
  EXPECT_FALSE(view().banner().visible());
  EXPECT_FALSE(view().seatBubble(1).visible());
  EXPECT_FALSE(view().bannerWaiter().has_value());
}

TEST_F(TableViewPanelsTest, TheBannerTimerGoesWithTheView) {
  mountFixed();
  view().showBanner("Gone soon");
  host_.detach();
  clock().advance(3s);
  // Nothing is left to ask after the detach; what counts is that the clock got past the moment at
  // which the pending timer was due.
  SUCCEED();
}

TEST_F(TableViewPanelsTest, TheBannerFitsBetweenItsObstacles) {
  mountFixed();
  dealStandard();
  // 200 characters give 200 * 10 + 32 = 2032, wider than the table's 1280, so the banner has to
  // shrink.
  view().setBanner(std::string(200, 'x'));
  const TableBanner& banner = view().banner();
  const double k = banner.scale().x;
  EXPECT_GT(k, 0);
  EXPECT_LT(k, 1);
  const Rect placed = bannerRect(banner);
  for (int seat = 0; seat < 3; ++seat) {
    EXPECT_FALSE(overlaps(placed, view().seatPanel(seat).frameRect())) << seat;
  }
  for (const Rect& o : view().cardObstacles()) EXPECT_FALSE(overlaps(placed, o));
  EXPECT_LE(placed.width, 1280 - 12 + 1e-9);

  // A short text at its full size.
  view().setBanner("Short");
  EXPECT_EQ(view().banner().scale().x, 1);
}

TEST_F(TableViewPanelsTest, ABlockedFirstPlaceMovesBelowTheCards) {
  mountFixed();
  dealStandard();
  view().setBanner("Golden deal");
  const double y0 = view().banner().position().y;
  // Something across the centre line at the first place: its fit there is 0.
  view().setReservedRect(Rect{600, y0 - 2, 80, 4});
  view().relayout();
  double lowest = 0;
  for (const Rect& o : view().cardObstacles()) lowest = std::max(lowest, bottom(o));
  // The gap between cards and hand must take the banner's 34 of height plus 12, or its middle
  // would not be the expected place.
  ASSERT_GE(view().handBaseline() - lowest, view().banner().size().y + 12);
  EXPECT_EQ(view().banner().position().y, (view().handBaseline() + lowest) / 2);
  EXPECT_GT(view().banner().scale().x, 0.8);
}

TEST_F(TableViewPanelsTest, ASideObstacleShrinksTheBannerOrMovesIt) {
  mountFixed();
  dealStandard();
  view().setBanner(std::string(40, 'x'));  // 432 x 34
  const double y0 = view().banner().position().y;
  ASSERT_EQ(view().banner().scale().x, 1);
  // Right of the centre line, 200 away: half = 194, fit 388 / 432, kept at the first place.
  view().setReservedRect(Rect{640 + 200, y0 - 2, 50, 4});
  view().relayout();
  EXPECT_EQ(view().banner().position().y, y0);
  // The half width is 200 less a gap of 6. 388 / 432 is about 0.898, above the 0.8 that lets the
  // banner stay.
  EXPECT_DOUBLE_EQ(view().banner().scale().x, 388.0 / 432);
  // Left of it, 100 away: fit 188 / 432 is below 0.8, so the place below the cards wins.
  view().setReservedRect(Rect{640 - 150, y0 - 2, 50, 4});
  view().relayout();
  EXPECT_GT(view().banner().position().y, y0);
  // The strip ends at 540, 100 short of the centre line, which leaves 2 * (100 - 6) = 188, about
  // 0.44 of the width. Below the cards nothing narrows the banner, so it is back at full size.
  EXPECT_EQ(view().banner().scale().x, 1);
}

TEST_F(TableViewPanelsTest, SeatOneDropsBelowTheReservedRectangleAndSeatTwoFollows) {
  mountFixed();
  view().setSeatName(1, "Scheherazade");
  view().setSeatName(2, "Merlin");
  const double y0 = view().seatPanel(2).position().y;
  EXPECT_EQ(view().seatPanel(1).position().y, y0);
  // Reaches 900 across and 10 below the top of the panel row, so seat 1 has no room beside it.
  // Both opponents' panels go to 6 below its bottom edge and stay level.
  const Rect reserved{0, 0, 900, y0 + 10};
  view().setReservedRect(reserved);
  view().relayout();
  EXPECT_EQ(view().seatPanel(1).position().y, bottom(reserved) + 6);
  EXPECT_EQ(view().seatPanel(2).position().y, bottom(reserved) + 6);
  // A narrow one leaves room beside it: the row stays.
  view().setReservedRect(Rect{0, 0, 60, y0 + 10});
  view().relayout();
  EXPECT_EQ(view().seatPanel(1).position().y, y0);
  EXPECT_GE(view().seatPanel(1).position().x, 70);
}

TEST_F(TableViewPanelsTest, PanelsTakeNamesFiguresAndTheHighlight) {
  mountFixed();
  view().setSeatName(1, std::string(200, 'n'));
  const SeatPanel& p1 = view().seatPanel(1);
  ASSERT_TRUE(p1.maxWidth().has_value());
  EXPECT_LE(p1.size().x, *p1.maxWidth() + 1e-9);
  // The ellipsis takes three bytes in UTF-8, which is why the last three bytes are compared.
  EXPECT_EQ(p1.shownName().substr(p1.shownName().size() - 3), "…");
  view().updateSeatPanel(2, SeatFigures{120, 35, 4, 1, false, 0, true, Suit::hearts});
  EXPECT_EQ(view().seatPanel(2).countTexts().front(), "3+");
  view().highlightSeat(2);
  EXPECT_TRUE(view().seatPanel(2).highlighted());
  EXPECT_FALSE(view().seatPanel(0).highlighted());
  view().highlightSeat(std::nullopt);
  EXPECT_FALSE(view().seatPanel(2).highlighted());
  EXPECT_THROW(view().seatPanel(3), ArgumentError);
}

class CompactTableTest : public TableViewPanelsTest {
 protected:
  // 800 x 360 is low enough for the classic landscape layout, but that layout also needs its
  // setting: one test below leaves it off and gets the regular layout, the other turns it on
  // before mounting.
  CompactTableTest() : TableViewPanelsTest(800, 360) {}
};

TEST_F(CompactTableTest, SeatZeroBubbleStandsBesideItsPanel) {
  mountFixed();
  ASSERT_FALSE(classicLandscapeActive());
  dealStandard();
  view().setSeatName(0, "You");
  view().showSeatBubble(0, "120", false);
  const SeatBubble& bubble = view().seatBubble(0);
  EXPECT_EQ(bubble.position().x, right(view().seatPanel(0).frameRect()) + 6 + bubble.size().x / 2);
  view().showSeatBubble(1, "Pass", true);
  EXPECT_TRUE(view().seatBubble(1).muted());
  view().clearBubbles();
  EXPECT_FALSE(view().seatBubble(0).visible());
}

TEST_F(CompactTableTest, ClassicPanelsStandAtTheirGridPlaces) {
  settings_.setClassicLandscape(true);
  mountFixed();
  ASSERT_TRUE(classicLandscapeActive());
  dealStandard();
  for (int seat = 0; seat < 3; ++seat) view().setSeatName(seat, "Scheherazade");
  const ClassicLandscapeLayout& c = *view().classicLayout();
  const SeatPanel& p2 = view().seatPanel(2);
  // The panel is placed by its right edge, 50 grid units plus the horizontal offset in from the
  // right of a 1920-wide grid; screenX turns grid units into view coordinates.
  EXPECT_DOUBLE_EQ(p2.position().x + p2.size().x, c.screenX(1920 - c.xOffset() - 50));
  EXPECT_DOUBLE_EQ(view().seatPanel(1).position().y, c.screenY(c.yOffset() + 220));
  EXPECT_EQ(*view().seatPanel(1).maxWidth(), 560 * c.factor());
  // Seat 2's name stands right-aligned under its row.
  EXPECT_LT(p2.nameLabelPosition().x, p2.size().x);
  EXPECT_GT(p2.nameLabelPosition().y, 0);
  const Rect r1 = view().seatPanel(1).frameRect();
  const Rect grown{r1.x - 2, r1.y - 2, r1.width + 4, r1.height + 4};
  EXPECT_FALSE(overlaps(grown, view().seatPanel(0).frameRect()));
}

// The table as the table game shows it: the felt under the view.
class FeltTableGame : public Game {
 public:
  FeltTableGame(SettingsStore& settings, Scheduler& scheduler)
      : felt_(std::make_shared<FeltBackground>(settings, scheduler)),
        view_(std::make_shared<TableView>(settings, testing::tableArt().faces(),
                                          testing::tableArt().atlas(),
                                          testing::tableArt().statusIcons())) {
    add(felt_);
    add(view_);
  }
  TableView& view() { return *view_; }
  // Both children get the new size before the relayout, because the view places its parts by its
  // own size.
  void onGameResize(Vec2 size) override {
    felt_->setSize(size);
    view_->setSize(size);
    view_->relayout();
  }

 private:
  std::shared_ptr<FeltBackground> felt_;
  std::shared_ptr<TableView> view_;
};

TEST(TableViewPanelsRender, FeltPanelsBubblesAndBanner) {
  AppStrings::load(englishLocale());
  struct Case {
    const char* name;
    double width, height;
    bool classic;
  };
  const Case cases[] = {{"table-panels-regular-1280x720", 1280, 720, false},
                        {"table-panels-classic-800x360", 800, 360, true}};
  for (const Case& c : cases) {
    // The felt noise is shared by the process. Dropping it makes this case produce its own, which
    // the image check further down relies on.
    resetFeltNoiseForTests();
    testing::MemoryKeyValueStore memory;
    SettingsStore settings(memory);
    settings.setClassicLandscape(c.classic);
    HeadlessHost host(c.width, c.height);
    auto& game = host.mount<FeltTableGame>(settings, host.scheduler());
    host.runFrames(200ms);
    TableView& view = game.view();
    const Future<void> dealt =
        view.dealCards({testing::cards(kHand0), testing::cards(kHand1), testing::cards(kHand2)},
                       testing::cards(kWidow));
    host.runFrames(20s);
    ASSERT_TRUE(dealt.isCompleted()) << c.name;
    ASSERT_EQ(classicLandscapeActive(), c.classic) << c.name;
    const std::vector<std::string> names{
        "You",
        "Василиса Премудрая, дочь Морского царя, из Тридевятого царства за синими морями, "
        "за высокими горами, за дремучими лесами",
        "Robin Hood"};
    view.setSeatName(0, "You");
    view.setSeatName(1, names[1]);
    view.setSeatName(2, names[2]);
    view.updateSeatPanel(0, SeatFigures{240, 35, 0, 1, false, 0, true, std::nullopt});
    view.updateSeatPanel(1, SeatFigures{880, 12, 4, 0, true, 2, true, std::nullopt});
    view.updateSeatPanel(2, SeatFigures{-120, 0, 1, 0, false, 0, true, Suit::hearts});
    view.highlightSeat(2);
    view.showSeatBubble(2, bidBubble(120), false);
    view.showSeatBubble(1, passBubble(), true);
    view.setBanner(playingBanner(2, names, 120));
    host.runFrames(1s);
    const Snapshot shot = host.snapshot();
    shot.writePngIfAsked(c.name);
    EXPECT_NE(view.seatPanel(1).shownName(), names[1]) << c.name;
    EXPECT_EQ(view.seatPanel(1).countTexts().front(), "3+") << c.name;
    EXPECT_FALSE(feltNoise().image.empty()) << c.name;
    // The felt shows green where nothing covers it.
    const Rgba p = shot.at(c.width / 2, 6);
    EXPECT_GT(p.g, p.r) << c.name;
    host.detach();
  }
  // Noise and strings are process-wide, so both are reset to keep them from reaching tests that
  // run later.
  resetFeltNoiseForTests();
  AppStrings::resetForTesting();
}

}  // namespace
}  // namespace vellisar
