#include "app/backdrop_filter.h"

#include <cairomm/context.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vellisar {

namespace {

// One pixel's four premultiplied channels in the order of cairo's ARGB32 word in memory (b, g,
// r, a), as one SIMD value.
typedef float Pixel __attribute__((vector_size(16)));

struct Plane {
  int width = 0;
  int height = 0;
  std::vector<Pixel> px;
  Pixel* row(int y) { return &px[static_cast<size_t>(y) * width]; }
};

// Averages blocks of `factor` x `factor` pixels (fewer at the right and bottom edges).
Plane readReduced(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int factor) {
  const int w = surface->get_width(), h = surface->get_height();
  const int stride = surface->get_stride();
  const unsigned char* data = surface->get_data();
  Plane out{(w + factor - 1) / factor, (h + factor - 1) / factor, {}};
  out.px.assign(static_cast<size_t>(out.width) * out.height, Pixel{0, 0, 0, 0});
  for (int oy = 0; oy < out.height; ++oy) {
    const int y0 = oy * factor, y1 = std::min(h, y0 + factor);
    Pixel* o = out.row(oy);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* in = data + static_cast<size_t>(y) * stride;
      for (int ox = 0; ox < out.width; ++ox) {
        const int x1 = std::min(w, (ox + 1) * factor);
        Pixel sum{0, 0, 0, 0};
        for (int x = ox * factor; x < x1; ++x) {
          const unsigned char* b = in + x * 4;
          sum += Pixel{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                       static_cast<float>(b[3])};
        }
        o[ox] += sum;
      }
    }
    for (int ox = 0; ox < out.width; ++ox) {
      const int count = (std::min(w, (ox + 1) * factor) - ox * factor) * (y1 - y0);
      o[ox] *= 1.f / static_cast<float>(count);
    }
  }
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

// Beyond the edge the edge pixel repeats, so the rim does not darken.
void blurRows(Plane& p, const std::vector<float>& k) {
  const int radius = static_cast<int>(k.size() / 2);
  std::vector<Pixel> padded(static_cast<size_t>(p.width) + 2 * radius);
  for (int y = 0; y < p.height; ++y) {
    Pixel* row = p.row(y);
    for (int i = 0; i < radius; ++i) {
      padded[i] = row[0];
      padded[p.width + radius + i] = row[p.width - 1];
    }
    std::copy(row, row + p.width, &padded[radius]);
    std::fill(row, row + p.width, Pixel{0, 0, 0, 0});
    for (size_t j = 0; j < k.size(); ++j) {
      const float kj = k[j];
      const Pixel* src = &padded[j];
      for (int x = 0; x < p.width; ++x) row[x] += kj * src[x];
    }
  }
}

void blurColumns(Plane& p, const std::vector<float>& k) {
  const int radius = static_cast<int>(k.size() / 2);
  std::vector<Pixel> out(p.px.size(), Pixel{0, 0, 0, 0});
  for (int y = 0; y < p.height; ++y) {
    Pixel* dst = &out[static_cast<size_t>(y) * p.width];
    for (size_t j = 0; j < k.size(); ++j) {
      const float kj = k[j];
      const Pixel* src = p.row(std::clamp(y + static_cast<int>(j) - radius, 0, p.height - 1));
      for (int x = 0; x < p.width; ++x) dst[x] += kj * src[x];
    }
  }
  p.px.swap(out);
}

Cairo::RefPtr<Cairo::ImageSurface> toSurface(Plane& p) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, p.width, p.height);
  surface->flush();
  unsigned char* data = surface->get_data();
  const int stride = surface->get_stride();
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
  for (int y = 0; y < p.height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const Pixel* in = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      const uint32_t a = byte(in[x][3]);
      // Premultiplied: no channel above alpha.
      auto ch = [&](float v) { return std::min(byte(v), a); };
      out[x] = (a << 24) | (ch(in[x][2]) << 16) | (ch(in[x][1]) << 8) | ch(in[x][0]);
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
  // Halving the resolution while the blur keeps at least 1.75 pixels of sigma loses nothing
  // that the blur would not remove (the error after bilinear scaling back stays within 3 of
  // 255), and cuts the work by four each time.
  int factor = 1;
  while (sigma / (2 * factor) >= 1.75) factor *= 2;
  Plane p = readReduced(page, factor);
  if (page->get_format() == Cairo::FORMAT_RGB24)
    for (Pixel& v : p.px) v[3] = 255.f;

  const auto kernel = gaussianKernel(sigma / factor);
  blurRows(p, kernel);
  blurColumns(p, kernel);

  // On premultiplied colour the matrix gives the same as on straight colour, since it is linear
  // and leaves alpha alone. Black over it at `dim`: colour x (1 - dim), alpha towards opaque.
  const auto m = saturationMatrix(filter.saturation);
  const float keep = static_cast<float>(1 - filter.dim);
  const float cover = static_cast<float>(filter.dim) * 255.f;
  auto weight = [&](int row, int col) { return static_cast<float>(m[row][col]) * keep; };
  // Columns of the matrix in memory order (b, g, r, a), each scaled by what the black keeps.
  const Pixel fromB{weight(2, 2), weight(1, 2), weight(0, 2), 0};
  const Pixel fromG{weight(2, 1), weight(1, 1), weight(0, 1), 0};
  const Pixel fromR{weight(2, 0), weight(1, 0), weight(0, 0), 0};
  const Pixel fromA{0, 0, 0, keep};
  const Pixel black{0, 0, 0, cover};
  for (Pixel& v : p.px) v = v[0] * fromB + v[1] * fromG + v[2] * fromR + v[3] * fromA + black;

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
