/*
 * Turns PNG bytes, raw RGBA and SVG text into cairo surfaces, and cuts, reads, draws and saves
 * them. The loaders end in adopt, which takes over the surface; regions share it and differ only
 * in pixelRect_. Cairo keeps ARGB32 pixels as 32-bit words with premultiplied alpha, so raw input
 * is converted on the way in and pixel() converts back on the way out. Bad input ends in a
 * PictureError, which fromRgba delivers through its future.
 */
#include "engine2d/picture.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellisar {
namespace {

// Takes over the caller's reference without adding one; the last copy of the pointer releases it.
std::shared_ptr<cairo_surface_t> own(cairo_surface_t* s) {
  return std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
}

// Read position in bytes it does not own, so they must outlive the decoding.
struct ByteReader {
  std::span<const std::uint8_t> bytes;
  size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  // The offset never passes the size, so this subtraction cannot wrap around. Cairo expects the
  // full length or an error, which is how a truncated PNG is noticed.
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* newImage(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than null, so the status has to be asked
  // for.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw PictureError("cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                       " image");
  }
  return s;
}

Picture pictureFromRgba(const std::vector<std::uint8_t>& rgba, int width, int height,
                        bool premultiplied, double pixelRatio) {
  // Everything below indexes the buffer by these sizes. They are widened before multiplying so
  // that a large image cannot overflow int; 2 x 1 pixels need exactly 8 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    throw PictureError("RGBA buffer does not match " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels");
  }
  cairo_surface_t* s = newImage(width, height);
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards, or
  // it may go on using stale content.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    // Rows start a stride apart, a distance that cairo decides, so it is not computed from the
    // width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      std::uint32_t r = p[0], g = p[1], b = p[2];
      const std::uint32_t a = p[3];
      if (!premultiplied) {
        // Adding 127 rounds to the nearest value: 201 at alpha 128 gives 25855 / 255 = 101, where
        // plain division would give 100.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      } else {
        // A premultiplied channel cannot exceed its alpha, so 200 at alpha 128 is cut to 128.
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
      }
      // Built as a whole word, not byte by byte, which gives the order cairo expects on either
      // endianness.
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return Picture::adopt(s, pixelRatio);
}

}  // namespace

// The reference is consumed in both outcomes: on failure it is released before the throw. Callers
// must not destroy the surface after this call.
Picture Picture::adopt(cairo_surface_t* surface, double pixelRatio) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    throw PictureError("not an image surface");
  }
  Picture p;
  p.surface_ = own(surface);
  p.pixelRect_ = {0, 0, static_cast<double>(cairo_image_surface_get_width(surface)),
                  static_cast<double>(cairo_image_surface_get_height(surface))};
  // width() and height() divide by the ratio, so zero, negative and NaN values become 1.
  p.pixelRatio_ = pixelRatio > 0 ? pixelRatio : 1;
  return p;
}

Picture Picture::fromPng(std::span<const std::uint8_t> bytes, double pixelRatio) {
  ByteReader reader{bytes};
  // The stream is read to its end within this call, so a reader on the stack is enough.
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw PictureError("not a PNG image");
  }
  // A PNG without alpha can arrive as RGB24, whose top byte is unused. Painting it onto an ARGB32
  // image gives those pixels the alpha of 255 that pixel() reads.
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    // One format everywhere keeps pixel reads and drawing simple.
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = newImage(w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    s = argb;
  }
  return adopt(s, pixelRatio);
}

Future<Picture> Picture::fromRgba(Scheduler& scheduler, std::vector<std::uint8_t> rgba, int width,
                                  int height, bool premultiplied, double pixelRatio) {
  Completer<Picture> done;
  // The buffer moves into the posted task, so it outlives this call. Size errors are found when
  // the task runs and fail the future instead of being thrown here.
  scheduler.post(
      [done, rgba = std::move(rgba), width, height, premultiplied, pixelRatio]() mutable {
        try {
          done.complete(pictureFromRgba(rgba, width, height, premultiplied, pixelRatio));
        } catch (const PictureError&) {
          done.completeError(std::current_exception());
        }
      });
  return done.future();
}

Picture Picture::fromSvg(std::string_view svg, double width, double height, double pixelRatio) {
  // Written as a negated "greater than zero" so that NaN is refused as well; the second test
  // refuses infinite sizes.
  if (!(width > 0 && height > 0 && pixelRatio > 0) || !std::isfinite(width * height * pixelRatio)) {
    throw PictureError("bad SVG picture size");
  }
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    // The message is copied first, because freeing the error frees its text.
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw PictureError("cannot parse SVG: " + message);
  }
  cairo_surface_t* s = newImage(static_cast<int>(std::ceil(width * pixelRatio)),
                                static_cast<int>(std::ceil(height * pixelRatio)));
  cairo_t* cr = cairo_create(s);
  // The viewport is given in logical units and this scale turns them into pixels.
  cairo_scale(cr, pixelRatio, pixelRatio);
  const RsvgRectangle viewport{0, 0, width, height};
  const gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  // The context and the handle are released before the result is checked, so both outcomes free
  // them. The surface is destroyed only on failure, since otherwise adopt takes it.
  g_object_unref(handle);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    cairo_surface_destroy(s);
    throw PictureError("cannot render SVG: " + message);
  }
  cairo_surface_flush(s);
  return adopt(s, pixelRatio);
}

Picture Picture::region(int x, int y, int width, int height) const {
  Picture p = *this;
  if (empty()) return p;
  const double x0 = std::clamp<double>(x, 0, pixelRect_.width);
  const double y0 = std::clamp<double>(y, 0, pixelRect_.height);
  // The sum is made in double, so it cannot overflow int, and the lower bound x0 keeps the width
  // from going negative. On a picture 4 wide, x = 2 with width 5 gives 2 to 4, and x = 10 gives an
  // empty region at 4.
  const double x1 = std::clamp<double>(static_cast<double>(x) + width, x0, pixelRect_.width);
  const double y1 = std::clamp<double>(static_cast<double>(y) + height, y0, pixelRect_.height);
  // Adding the parent's origin keeps the result in surface pixels: a region at 2 inside one at 4
  // starts at 6.
  p.pixelRect_ = {pixelRect_.x + x0, pixelRect_.y + y0, x1 - x0, y1 - y0};
  return p;
}

Rgba Picture::pixel(int x, int y) const {
  // Bounds are those of this region, not of the surface, so neighbouring frames of an atlas cannot
  // be read through it.
  if (empty() || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return {};
  cairo_surface_t* s = surface_.get();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int px = static_cast<int>(pixelRect_.x) + x, py = static_cast<int>(pixelRect_.y) + y;
  const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + py * stride)[px];
  const std::uint32_t a = v >> 24;
  // Undoes the premultiplication with rounding: 128 at alpha 128 gives 32704 / 128 = 255. Alpha 0
  // yields 0 because there is nothing to divide by, and the cap covers a channel larger than its
  // alpha.
  auto straight = [a](std::uint32_t c) {
    return static_cast<std::uint8_t>(a == 0 ? 0
                                            : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return {straight((v >> 16) & 0xFF), straight((v >> 8) & 0xFF), straight(v & 0xFF),
          static_cast<std::uint8_t>(a)};
}

void Picture::draw(cairo_t* cr, double width, double height, double opacity) const {
  if (empty() || pixelRect_.width <= 0 || pixelRect_.height <= 0 || width <= 0 || height <= 0 ||
      opacity <= 0 || !std::isfinite(width) || !std::isfinite(height)) {
    return;
  }
  cairo_save(cr);
  // The clip is set before the scale, so it is measured in the caller's units. After the scale one
  // unit is one picture pixel.
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_scale(cr, width / pixelRect_.width, height / pixelRect_.height);
  cairo_set_source_surface(cr, surface_.get(), -pixelRect_.x, -pixelRect_.y);
  // Bilinear: pictures are rendered near their drawn size, and pixman's GOOD filter turns every
  // downscale into a convolution that alone takes a whole frame on a full table.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  // Edge pixels repeat outward, so a frame of an atlas never samples its neighbours.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // Padding repeats the edges of the whole surface, which is not enough for a region inside a
  // larger one. A sub-surface has the region's edges as its own. It becomes a new source, so
  // filter and extend are set again, and the context holds its own reference, so it can be
  // released at once.
  if (pixelRect_.x != 0 || pixelRect_.y != 0 ||
      pixelRect_.width != cairo_image_surface_get_width(surface_.get()) ||
      pixelRect_.height != cairo_image_surface_get_height(surface_.get())) {
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(
        surface_.get(), pixelRect_.x, pixelRect_.y, pixelRect_.width, pixelRect_.height);
    cairo_set_source_surface(cr, sub, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_surface_destroy(sub);
  }
  if (opacity >= 1) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

void Picture::writePng(const std::string& path) const {
  if (empty()) throw PictureError("no picture to write to " + path);
  // Cairo writes whole surfaces, so the region is first copied into an image of its own; otherwise
  // an atlas frame would save the entire atlas.
  cairo_surface_t* out = newImage(pixelWidth(), pixelHeight());
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, surface_.get(), -pixelRect_.x, -pixelRect_.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(out, path.c_str());
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS) throw PictureError("cannot write " + path);
}

}  // namespace vellisar
