/*
 * Checks Cubic::transform against a table of known points, clamped inputs included, and
 * CurveInterval's mapping of part of an animation onto a whole curve.
 */
#include "toolkit/cubic.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(CubicTest, MatchesKnownPointsOfTheCurves) {
  struct Case {
    const char* name;
    Cubic curve;
    double t;
    double expected;
  };
  // Reference values solved independently (bisection on x(s) in double precision).
  const Case cases[] = {
      {"linear is the identity", {0, 0, 1, 1}, 0.3, 0.3},
      {"ends are exact", {0.645, 0.045, 0.355, 1.0}, 1.0, 1.0},
      {"start is exact", {0.645, 0.045, 0.355, 1.0}, 0.0, 0.0},
      {"ease-in-out cubic near the middle", {0.645, 0.045, 0.355, 1.0}, 0.5, 0.5169},
      {"ease-out cubic is ahead early", {0.215, 0.61, 0.355, 1.0}, 0.25, 0.6003},
      {"ease-out is ahead of linear", {0.0, 0.0, 0.58, 1.0}, 0.5, 0.6846},
      {"below zero clamps", {0.215, 0.61, 0.355, 1.0}, -0.5, 0.0},
      {"above one clamps", {0.215, 0.61, 0.355, 1.0}, 1.5, 1.0},
  };
  // The tolerance covers expected values rounded to four decimals; the name tells which row
  // failed.
  for (const auto& c : cases) EXPECT_NEAR(c.curve.transform(c.t), c.expected, 2e-3) << c.name;
}

TEST(CubicTest, IntervalHoldsItsEndsOutsideTheInterval) {
  // The control points (0, 0) and (1, 1) give x and y the same polynomial, so the curve is the
  // identity and only the interval's scaling is measured: 0.275 / 0.55 = 0.5.
  const CurveInterval icon{0, 0.55, {0, 0, 1, 1}};
  EXPECT_DOUBLE_EQ(icon.transform(0), 0);
  EXPECT_NEAR(icon.transform(0.275), 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(icon.transform(0.55), 1);
  EXPECT_DOUBLE_EQ(icon.transform(0.8), 1);
  const CurveInterval late{0.5, 1, {0, 0, 1, 1}};
  // 0.25 lies before the start at 0.5, so the negative ratio (0.25 - 0.5) / 0.5 is clamped to 0.
  EXPECT_DOUBLE_EQ(late.transform(0.25), 0);
}

}  // namespace
}  // namespace vellisar
