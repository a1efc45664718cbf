/*
 * Small value types for positions, boxes and colours, made of doubles and passed by copy. Their
 * equality is defaulted and therefore exact, with no tolerance for rounding.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace vellisar {

struct Vec2 {
  double x = 0;
  double y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2, Vec2) = default;
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
  // hypot avoids the overflow that squaring very large components would cause.
  double length() const { return std::hypot(x, y); }
};

// Where a component's position lies within its own box, as fractions of its size.
struct Anchor {
  // y runs from 0 at the top to 1 at the bottom: in a box of 20 x 10, bottomRight stands for the
  // offset (20, 10).
  double x = 0;
  double y = 0;

  static constexpr Anchor topLeft() { return {0, 0}; }
  static constexpr Anchor topCenter() { return {0.5, 0}; }
  static constexpr Anchor topRight() { return {1, 0}; }
  static constexpr Anchor centerLeft() { return {0, 0.5}; }
  static constexpr Anchor center() { return {0.5, 0.5}; }
  static constexpr Anchor centerRight() { return {1, 0.5}; }
  static constexpr Anchor bottomLeft() { return {0, 1}; }
  static constexpr Anchor bottomCenter() { return {0.5, 1}; }
  static constexpr Anchor bottomRight() { return {1, 1}; }
  friend bool operator==(Anchor, Anchor) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool contains(Vec2 p) const {
    // The right and bottom edges are excluded, so a point on the border of two adjoining boxes
    // lies in just one. A box of zero width or height contains nothing.
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour with straight (not premultiplied) alpha, components 0 to 1.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // 0xRRGGBB with the given alpha.
  static constexpr Color rgb(std::uint32_t hex, double alpha = 1) {
    // 0xFF8000 gives r = 1, g = 128 / 255 and b = 0; bits above the lowest 24 are masked away.
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace vellisar
