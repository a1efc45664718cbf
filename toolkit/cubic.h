#pragma once

namespace vellisar {

// A cubic Bézier easing curve from (0, 0) to (1, 1) through the control points (a, b) and
// (c, d), as CSS's cubic-bezier() reads them.
struct Cubic {
  double a;
  double b;
  double c;
  double d;

  // The curve's y at x = t; t is clamped to 0..1, and the ends map to exactly 0 and 1.
  double transform(double t) const;
};

// `curve` run over the part [begin, end] of a 0..1 animation value: 0 before it, 1 after it.
struct CurveInterval {
  double begin;
  double end;
  Cubic curve;

  double transform(double t) const;
};

}  // namespace vellisar
