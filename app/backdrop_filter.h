#pragma once
#include <cairomm/surface.h>

#include <array>

namespace vellisar {

// What every application dialog does to the page behind it: a Gaussian blur, less
// saturation, and black laid over it.
struct BackdropFilter {
  double sigma = 7;          // logical pixels, on both axes
  double saturation = 0.45;  // s of the colour matrix
  double dim = 0.42;         // opacity of the black laid over it
};

// The colour matrix's 3 x 3 part on (r, g, b): every row takes luminance weight x (1 - s) of
// each channel plus s of its own. Alpha stays.
std::array<std::array<double, 3>, 3> saturationMatrix(double s);

// The filtered picture of `page` (ARGB32, premultiplied), of the same pixel size. `scale` is
// the page's device pixels per logical pixel, so the blur's sigma is `filter.sigma` x `scale`
// pixels of the picture. A large sigma is applied at a reduced resolution, which the blur
// cannot tell apart, and brought back to full size smoothly.
Cairo::RefPtr<Cairo::ImageSurface> filterBackdrop(const Cairo::RefPtr<Cairo::ImageSurface>& page,
                                                  double scale, const BackdropFilter& filter = {});

}  // namespace vellisar
