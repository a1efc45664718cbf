/*
 * Checks pictures through known pixels: raw buffers in both alpha forms, a PNG round trip, SVG
 * fitting and regions. The last test covers the asset cache on a temporary folder. Pictures from
 * raw buffers arrive through futures, so those tests run the virtual scheduler first and then
 * collect the results in a spawned coroutine.
 */
#include "engine2d/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/spawn.h"
#include "engine2d/asset_cache.h"
#include "testing/scratch_folder.h"

namespace vellisar {
namespace {

// writePng only writes to a path, so the bytes take a detour through a temporary file.
std::vector<std::uint8_t> pngBytes(const Picture& p) {
  const testing::ScratchFolder scratch("engine2d-picture");
  const auto path = scratch / "picture.png";
  p.writePng(path.string());
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureTest, RgbaIsReadyALoopTurnLaterInBothAlphaForms) {
  VirtualScheduler scheduler;
  // One pixel of red at half alpha, given both ways.
  auto straight = Picture::fromRgba(scheduler, {255, 0, 0, 128}, 1, 1, false);
  // Red 255 at alpha 128 is stored as 128, so both forms end up as the same word and read back as
  // 255.
  auto premultiplied = Picture::fromRgba(scheduler, {128, 0, 0, 128}, 1, 1, true);
  // One pixel needs four bytes, so three must fail.
  auto wrongLength = Picture::fromRgba(scheduler, {1, 2, 3}, 1, 1, false);
  EXPECT_FALSE(straight.isCompleted());
  scheduler.runDue();
  ASSERT_TRUE(straight.isCompleted());
  Picture a, b;
  bool failed = false;
  auto collect = [&]() -> Task<void> {
    a = co_await straight;
    b = co_await premultiplied;
    try {
      // The error stored in the future is thrown again at the co_await, inside the coroutine.
      co_await wrongLength;
    } catch (const PictureError&) {
      failed = true;
    }
  };
  // All three futures are complete by now, so the results are checked right after spawn without
  // another loop turn.
  spawn(collect());
  EXPECT_EQ(a.pixel(0, 0), (Rgba{255, 0, 0, 128}));
  EXPECT_EQ(b.pixel(0, 0), (Rgba{255, 0, 0, 128}));
  EXPECT_TRUE(failed);
}

TEST(PictureTest, PngRoundTripsAndBadBytesFail) {
  VirtualScheduler scheduler;
  // Two pixels, blue and then green; checking the second one shows that the order survives.
  auto future = Picture::fromRgba(scheduler, {0, 0, 255, 255, 0, 255, 0, 255}, 2, 1, false);
  scheduler.runDue();
  Picture source;
  auto take = [&]() -> Task<void> { source = co_await future; };
  spawn(take());
  const auto bytes = pngBytes(source);
  const Picture back = Picture::fromPng(bytes, 2);
  EXPECT_EQ(back.pixelWidth(), 2);
  EXPECT_DOUBLE_EQ(back.width(), 1);  // logical size at ratio 2
  EXPECT_EQ(back.pixel(1, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_THROW(Picture::fromPng(std::vector<std::uint8_t>{1, 2, 3}), PictureError);
  // The beginning is still a valid PNG, so the failure comes from the data running out halfway.
  auto truncated = bytes;
  truncated.resize(bytes.size() / 2);
  EXPECT_THROW(Picture::fromPng(truncated), PictureError);
}

TEST(PictureTest, SvgRendersAtThePixelRatioFittedAndCentred) {
  // A view box twice as wide as high, filled: fitted into a square it covers the middle half.
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">)"
                          R"(<rect x="0" y="0" width="20" height="10" fill="#ff0000"/></svg>)";
  const Picture p = Picture::fromSvg(svg, 10.3, 10.3, 2);
  EXPECT_EQ(p.pixelWidth(), 21);  // ceil(10.3 x 2)
  EXPECT_EQ(p.pixelHeight(), 21);
  EXPECT_DOUBLE_EQ(p.width(), 10.5);
  // The view box becomes 10.3 x 5.15 logical units, starting 2.575 down. At ratio 2 that fills
  // pixel rows from about 5.2 to 15.5, so rows 2 and 18 are clear and row 10 is red.
  EXPECT_EQ(p.pixel(10, 2).a, 0);
  EXPECT_EQ(p.pixel(10, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(p.pixel(10, 18).a, 0);
  EXPECT_THROW(Picture::fromSvg("<svg", 10, 10, 1), PictureError);
  EXPECT_THROW(Picture::fromSvg("not svg at all", 10, 10, 1), PictureError);
}

TEST(PictureTest, RegionsShareThePixelsAndClampToThePicture) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 2">)"
                          R"(<rect x="2" y="0" width="2" height="2" fill="#0000ff"/></svg>)";
  const Picture p = Picture::fromSvg(svg, 4, 2, 1);
  // Five columns are asked for but only two are left. The region's pixel 0 is column 2 of the
  // picture, where the blue starts.
  const Picture right = p.region(2, 0, 5, 2);
  EXPECT_EQ(right.pixelWidth(), 2);
  EXPECT_EQ(right.pixel(0, 0), (Rgba{0, 0, 255, 255}));
  // Column 2 is just past the region's right edge.
  EXPECT_EQ(right.pixel(2, 0).a, 0);
  // A region wholly outside is empty rather than an error.
  EXPECT_EQ(p.region(10, 10, 3, 3).pixelWidth(), 0);
}

TEST(AssetCacheTest, ReadsEachPathOnceUnderItsKindsFolder) {
  const testing::ScratchFolder scratch("engine2d-asset-cache");
  const auto& root = scratch.path();
  std::filesystem::create_directories(root / "images" / "status");
  std::ofstream(root / "face.svg") << "<svg/>";
  std::ofstream(root / "images" / "status" / "bad.png") << "no png";
  AssetCache cache{AssetStore(root)};
  EXPECT_EQ(cache.text("face.svg"), "<svg/>");
  // Equal addresses show that the cache hands out the same stored string; the count below shows
  // that three calls cost one read.
  EXPECT_EQ(&cache.text("face.svg"), &cache.text("face.svg"));
  EXPECT_EQ(cache.storeReads(), 1);
  EXPECT_THROW(cache.text("missing.svg"), AssetNotFoundError);
  EXPECT_THROW(cache.image("face.svg"), AssetNotFoundError);  // images live under images/
  // This file exists but cannot be decoded, so the error differs from that for a missing one.
  EXPECT_THROW(cache.image("status/bad.png"), PictureError);
  // A path that climbs out of the root is reported like a missing file.
  EXPECT_THROW(cache.text("../etc/passwd"), AssetNotFoundError);
}

}  // namespace
}  // namespace vellisar
