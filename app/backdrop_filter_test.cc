/*
 * Checks the dialog backdrop's filter by comparing single pixels with values worked out by hand or
 * by formula. Small pictures are painted with cairo, run through the filter and read back as
 * channels. The cases cover the colour matrix, flat colours out to the rim, the width of the blur
 * and a page with nothing painted on it.
 */
#include "app/backdrop_filter.h"

#include <cairomm/context.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vellisar {
namespace {

struct Px {
  int r, g, b, a;
};

Px pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  s->flush();
  // An ARGB32 pixel is a native 32-bit word with alpha in the top byte, so the shifts hold for
  // either byte order. The channels are premultiplied.
  const auto v = reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride())[x];
  return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
          static_cast<int>(v & 0xff), static_cast<int>(v >> 24)};
}

Cairo::RefPtr<Cairo::ImageSurface> uniform(int w, int h, double r, double g, double b) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(s);
  cr->set_source_rgb(r, g, b);
  cr->paint();
  return s;
}

TEST(BackdropFilterTest, SaturationMatrixRowsKeepGreyAndFollowTheWeights) {
  const auto m = saturationMatrix(0.45);
  EXPECT_NEAR(m[0][0], 0.213 * 0.55 + 0.45, 1e-12);
  EXPECT_NEAR(m[0][1], 0.715 * 0.55, 1e-12);
  EXPECT_NEAR(m[2][2], 0.072 * 0.55 + 0.45, 1e-12);
  // Rows that add up to 1 leave grey unchanged.
  for (const auto& row : m) EXPECT_NEAR(row[0] + row[1] + row[2], 1.0, 1e-12);
}

TEST(BackdropFilterTest, UniformAreasComeOutDesaturatedAndDimmedEverywhere) {
  struct Case {
    const char* name;
    double r, g, b;
    Px expected;
  };
  // Red keeps (0.213 x 0.55 + 0.45) x 255 x 0.58 = 84 in its own channel and puts 0.213 x 0.55 x
  // 255 x 0.58 = 17 into the others. Grey only dims: 200 x 0.58 = 116.
  const Case cases[] = {
      {"red", 1, 0, 0, {84, 17, 17, 255}},
      {"grey 200", 200 / 255., 200 / 255., 200 / 255., {116, 116, 116, 255}},
      {"grey 90", 90 / 255., 90 / 255., 90 / 255., {52, 52, 52, 255}},
      {"white", 1, 1, 1, {148, 148, 148, 255}},
      {"black", 0, 0, 0, {0, 0, 0, 255}},
  };
  for (double scale : {1.0, 2.0}) {
    for (const Case& c : cases) {
      // Neither side divides evenly by the filter's reduction, 4 at scale 1 and 8 at scale 2, so
      // partly filled edge blocks are tested too.
      const auto out = filterBackdrop(uniform(97, 61, c.r, c.g, c.b), scale);
      ASSERT_EQ(out->get_width(), 97);
      ASSERT_EQ(out->get_height(), 61);
      // The rim too: the blur repeats the edge instead of fading into nothing.
      for (auto [x, y] : {std::pair{48, 30}, {0, 0}, {96, 60}, {96, 0}}) {
        const Px p = pixel(out, x, y);
        EXPECT_NEAR(p.r, c.expected.r, 1) << c.name << " at " << x << "," << y;
        EXPECT_NEAR(p.g, c.expected.g, 1) << c.name;
        EXPECT_NEAR(p.b, c.expected.b, 1) << c.name;
        EXPECT_EQ(p.a, 255) << c.name;
      }
    }
  }
}

TEST(BackdropFilterTest, BlurSigmaIsSevenLogicalPixelsAtEveryScale) {
  for (int scale : {1, 2}) {
    // White left of x = 100 (logical), black right of it.
    const int w = 200 * scale, h = 40 * scale;
    auto page = uniform(w, h, 0, 0, 0);
    {
      auto cr = Cairo::Context::create(page);
      cr->set_source_rgb(1, 1, 1);
      cr->rectangle(0, 0, w / 2, h);
      cr->fill();
    }
    const auto out = filterBackdrop(page, scale);
    const double sigma = 7.0 * scale;
    for (int dx : {-14, -7, -3, 0, 3, 7, 14, 30}) {
      const int x = w / 2 + dx * scale;
      const double centre = x + 0.5 - w / 2.0;
      // A blurred step follows the Gaussian's integral. At scale 1 and dx 0 the pixel's middle
      // lies 0.5 past the edge, so about 0.47 of the white remains and 0.47 x 255 x 0.58 gives
      // about 70.
      const double white = 0.5 * std::erfc(centre / (sigma * std::sqrt(2.0)));
      EXPECT_NEAR(pixel(out, x, h / 2).r, 255 * white * 0.58, 3)
          << "scale " << scale << ", " << dx << " from the edge";
    }
  }
}

TEST(BackdropFilterTest, TransparentAreasTurnIntoTheDimmingBlack) {
  // A new ARGB32 surface starts fully transparent, so only the black is left: 0.42 x 255 = 107.
  auto page = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 30);
  const Px p = pixel(filterBackdrop(page, 1), 20, 15);
  EXPECT_EQ(p.r + p.g + p.b, 0);
  EXPECT_NEAR(p.a, 107, 1) << "42 % black";
}

}  // namespace
}  // namespace vellisar
