#include "app/backdrop_filter.h"

#include <cairomm/context.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vellisar {

namespace {

// Four premultiplied channels per pixel in the order of cairo's ARGB32 word: b, g, r, a.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> px;
  float* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Averages blocks of `factor` x `factor` pixels (fewer at the right and bottom edges).
Plane readReduced(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int factor) {
  const int w = surface->get_width(), h = surface->get_height();
  const int stride = surface->get_stride();
  const unsigned char* data = surface->get_data();
  Plane out{(w + factor - 1) / factor, (h + factor - 1) / factor, {}};
  out.px.assign(static_cast<size_t>(out.width) * out.height * 4, 0.f);
  std::vector<float> counts(static_cast<size_t>(out.width) * out.height, 0.f);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    const int oy = y / factor;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = row[x];
      float* o = out.at(x / factor, oy);
      o[0] += static_cast<float>(v & 0xff);
      o[1] += static_cast<float>((v >> 8) & 0xff);
      o[2] += static_cast<float>((v >> 16) & 0xff);
      o[3] += static_cast<float>(v >> 24);
      counts[static_cast<size_t>(oy) * out.width + x / factor] += 1.f;
    }
  }
  for (size_t i = 0; i < counts.size(); ++i)
    for (int c = 0; c < 4; ++c) out.px[i * 4 + c] /= counts[i];
  return out;
}

std::vector<float> gaussianKernel(double sigma) {
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> k(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2 * sigma * sigma));
    k[i + radius] = static_cast<float>(v);
    sum += v;
  }
  for (float& v : k) v = static_cast<float>(v / sum);
  return k;
}

// One axis of the blur; pixels beyond the edge repeat the edge, so the rim does not darken.
void blurAxis(Plane& p, const std::vector<float>& k, bool horizontal) {
  const int radius = static_cast<int>(k.size() / 2);
  const int length = horizontal ? p.width : p.height;
  const int lines = horizontal ? p.height : p.width;
  std::vector<float> line(static_cast<size_t>(length + 2 * radius) * 4);
  for (int l = 0; l < lines; ++l) {
    auto src = [&](int i) { return horizontal ? p.at(i, l) : p.at(l, i); };
    for (int i = -radius; i < length + radius; ++i) {
      const float* s = src(std::clamp(i, 0, length - 1));
      std::copy(s, s + 4, &line[static_cast<size_t>(i + radius) * 4]);
    }
    for (int i = 0; i < length; ++i) {
      float acc[4] = {0, 0, 0, 0};
      const float* base = &line[static_cast<size_t>(i) * 4];
      for (size_t j = 0; j < k.size(); ++j)
        for (int c = 0; c < 4; ++c) acc[c] += k[j] * base[j * 4 + c];
      std::copy(acc, acc + 4, src(i));
    }
  }
}

Cairo::RefPtr<Cairo::ImageSurface> toSurface(const Plane& p) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, p.width, p.height);
  surface->flush();
  unsigned char* data = surface->get_data();
  const int stride = surface->get_stride();
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < p.width; ++x) {
      const float* s = &p.px[(static_cast<size_t>(y) * p.width + x) * 4];
      const uint32_t a = byte(s[3]);
      // Premultiplied: no channel above alpha.
      auto ch = [&](float v) { return std::min(byte(v), a); };
      row[x] = (a << 24) | (ch(s[2]) << 16) | (ch(s[1]) << 8) | ch(s[0]);
    }
  }
  surface->mark_dirty();
  return surface;
}

}  // namespace

std::array<std::array<double, 3>, 3> saturationMatrix(double s) {
  const double weights[3] = {0.213, 0.715, 0.072};
  std::array<std::array<double, 3>, 3> m{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[row][col] = weights[col] * (1 - s) + (row == col ? s : 0);
  return m;
}

Cairo::RefPtr<Cairo::ImageSurface> filterBackdrop(const Cairo::RefPtr<Cairo::ImageSurface>& page,
                                                  double scale, const BackdropFilter& filter) {
  if (page->get_format() != Cairo::FORMAT_ARGB32 && page->get_format() != Cairo::FORMAT_RGB24)
    throw std::invalid_argument("the backdrop is made from an ARGB32 picture");
  page->flush();
  const double sigma = filter.sigma * scale;
  // Halving the resolution while the blur keeps at least 3 pixels of sigma loses nothing that
  // the blur would not remove, and cuts the work by four each time.
  int factor = 1;
  while (sigma / (2 * factor) >= 3) factor *= 2;
  Plane p = readReduced(page, factor);
  if (page->get_format() == Cairo::FORMAT_RGB24)
    for (size_t i = 3; i < p.px.size(); i += 4) p.px[i] = 255.f;

  const auto kernel = gaussianKernel(sigma / factor);
  blurAxis(p, kernel, true);
  blurAxis(p, kernel, false);

  // On premultiplied colour the matrix gives the same as on straight colour, since it is linear
  // and leaves alpha alone. Black over it at `dim`: colour x (1 - dim), alpha towards opaque.
  const auto m = saturationMatrix(filter.saturation);
  const float keep = static_cast<float>(1 - filter.dim);
  const float cover = static_cast<float>(filter.dim);
  for (size_t i = 0; i < p.px.size(); i += 4) {
    const float b = p.px[i], g = p.px[i + 1], r = p.px[i + 2], a = p.px[i + 3];
    const float rgb[3] = {r, g, b};
    float out[3];
    for (int row = 0; row < 3; ++row)
      out[row] = static_cast<float>(m[row][0] * rgb[0] + m[row][1] * rgb[1] + m[row][2] * rgb[2]);
    p.px[i + 2] = out[0] * keep;
    p.px[i + 1] = out[1] * keep;
    p.px[i] = out[2] * keep;
    p.px[i + 3] = a * keep + 255.f * cover;
  }

  auto small = toSurface(p);
  if (factor == 1) return small;
  auto full =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, page->get_width(), page->get_height());
  auto cr = Cairo::Context::create(full);
  cr->scale(factor, factor);
  auto pattern = Cairo::SurfacePattern::create(small);
  pattern->set_filter(Cairo::FILTER_BILINEAR);
  pattern->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(pattern);
  cr->set_operator(Cairo::OPERATOR_SOURCE);
  cr->paint();
  full->flush();
  return full;
}

}  // namespace vellisar
