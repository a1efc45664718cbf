#include "toolkit/cubic.h"

#include <algorithm>
#include <cmath>

namespace vellisar {

namespace {
// One coordinate of the Bézier with ends 0 and 1 and control values p1, p2.
double bezier(double p1, double p2, double s) {
  const double r = 1 - s;
  return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}
}  // namespace

double Cubic::transform(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(s) is monotonic for control x values within 0..1, so bisection always converges.
  double lo = 0, hi = 1;
  for (int i = 0; i < 60 && hi - lo > 1e-9; ++i) {
    const double mid = (lo + hi) / 2;
    if (bezier(a, c, mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return bezier(b, d, (lo + hi) / 2);
}

double CurveInterval::transform(double t) const {
  if (end <= begin) return t < begin ? 0 : 1;
  return curve.transform(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}

}  // namespace vellisar
