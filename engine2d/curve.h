#pragma once

namespace vellisar {

// A timing curve: progress 0..1 in, eased value out. The cubic Bézier form runs from (0, 0) to
// (1, 1) through the control points (x1, y1) and (x2, y2); y may overshoot 1 in between.
class Curve {
 public:
  static constexpr Curve linear() { return Curve(0, 0, 1, 1); }
  static constexpr Curve cubic(double x1, double y1, double x2, double y2) {
    return Curve(x1, y1, x2, y2);
  }
  static constexpr Curve easeInOut() { return Curve(0.42, 0, 0.58, 1); }

  // Exactly 0 at t <= 0 and exactly 1 at t >= 1.
  double transform(double t) const;

 private:
  constexpr Curve(double x1, double y1, double x2, double y2)
      : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  double x1_, y1_, x2_, y2_;
};

}  // namespace vellisar
