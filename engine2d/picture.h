#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/future.h"
#include "base/scheduler.h"
#include "engine2d/geometry.h"

namespace vellisar {

// An image that cannot be decoded or drawn: a bad PNG, SVG or pixel buffer.
class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const std::string& message) : std::runtime_error(message) {}
};

// Straight-alpha pixel of a picture, 0 to 255 per channel.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// An image surface with its device pixel ratio, or a rectangle of one (an atlas frame). Its
// logical size is its pixel size divided by the ratio. Copies share the pixels.
class Picture {
 public:
  Picture() = default;

  // Adopts a reference to an ARGB32 image surface.
  static Picture adopt(cairo_surface_t* surface, double pixelRatio = 1);
  // Throws PictureError for bytes that are no PNG.
  static Picture fromPng(std::span<const std::uint8_t> bytes, double pixelRatio = 1);
  // Raw 8-bit RGBA rows, premultiplied or not; the picture is ready a loop turn later, like a
  // decoder's. A buffer of the wrong length fails the future.
  static Future<Picture> fromRgba(Scheduler& scheduler, std::vector<std::uint8_t> rgba, int width,
                                  int height, bool premultiplied, double pixelRatio = 1);
  // Renders SVG text into ceil(width x ratio) x ceil(height x ratio) pixels, its view box fitted
  // into the logical size keeping proportions and centred. Throws PictureError for text that
  // does not parse.
  static Picture fromSvg(std::string_view svg, double width, double height, double pixelRatio);

  bool empty() const { return !surface_; }
  // Logical size.
  double width() const { return pixelRect_.width / pixelRatio_; }
  double height() const { return pixelRect_.height / pixelRatio_; }
  Vec2 size() const { return {width(), height()}; }
  double pixelRatio() const { return pixelRatio_; }
  int pixelWidth() const { return static_cast<int>(pixelRect_.width); }
  int pixelHeight() const { return static_cast<int>(pixelRect_.height); }
  cairo_surface_t* surface() const { return surface_.get(); }

  // A rectangle of this picture in its pixels (clamped to it), sharing the surface.
  Picture region(int x, int y, int width, int height) const;
  // Straight-alpha pixel at (x, y) of this picture's pixels; transparent outside.
  Rgba pixel(int x, int y) const;

  // Draws the picture scaled into (0, 0, width, height) of the current user space.
  void draw(cairo_t* cr, double width, double height, double opacity = 1) const;

  // The pixels as a PNG file; throws PictureError when the file cannot be written.
  void writePng(const std::string& path) const;

 private:
  std::shared_ptr<cairo_surface_t> surface_;
  Rect pixelRect_;
  double pixelRatio_ = 1;
};

}  // namespace vellisar
