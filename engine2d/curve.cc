#include "engine2d/curve.h"

#include <cmath>

namespace vellisar {
namespace {

double bezier(double a, double b, double u) {
  // One coordinate of the curve with end points 0 and 1.
  const double v = 1 - u;
  return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
}

double bezierSlope(double a, double b, double u) {
  const double v = 1 - u;
  return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
}

}  // namespace

double Curve::transform(double t) const {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  if (x1_ == y1_ && x2_ == y2_) return t;
  // Newton steps from t, then bisection when the slope is too flat to trust.
  double u = t;
  for (int i = 0; i < 8; ++i) {
    const double err = bezier(x1_, x2_, u) - t;
    if (std::fabs(err) < 1e-9) return bezier(y1_, y2_, u);
    const double slope = bezierSlope(x1_, x2_, u);
    if (std::fabs(slope) < 1e-6) break;
    u -= err / slope;
  }
  double lo = 0, hi = 1;
  u = t;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier(x1_, x2_, u);
    if (std::fabs(x - t) < 1e-9) break;
    (x < t ? lo : hi) = u;
    u = (lo + hi) / 2;
  }
  return bezier(y1_, y2_, u);
}

}  // namespace vellisar
