#include <benchmark/benchmark.h>
#include <cairomm/context.h>

#include "app/backdrop_filter.h"

namespace vellisar {
namespace {

// A page-like picture: a radial gradient with panels and text-sized detail on it.
Cairo::RefPtr<Cairo::ImageSurface> pagePicture(int width, int height) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  auto cr = Cairo::Context::create(surface);
  auto gradient = Cairo::RadialGradient::create(width / 2.0, height * 0.275, 0, width / 2.0,
                                                height * 0.275, 1.25 * std::min(width, height));
  gradient->add_color_stop_rgb(0, 0x5A / 255.0, 0x25 / 255.0, 0x30 / 255.0);
  gradient->add_color_stop_rgb(1, 0x2A / 255.0, 0x10 / 255.0, 0x16 / 255.0);
  cr->set_source(gradient);
  cr->paint();
  for (int i = 0; i < 40; ++i) {
    cr->set_source_rgb((i % 3) / 2.0, 0.7, ((i * 7) % 5) / 4.0);
    cr->rectangle((i * 97) % width, (i * 53) % height, width / 9.0, 3 + i % 11);
    cr->fill();
  }
  return surface;
}

// The dialog layer builds the backdrop when a dialog opens and on every resize; it should take
// a frame or two at most.
void BM_FilterBackdrop(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const auto page = pagePicture(1280 * scale, 720 * scale);
  for (auto _ : state) {
    auto out = filterBackdrop(page, scale);
    benchmark::DoNotOptimize(out->get_data());
  }
  state.SetLabel(std::to_string(1280 * scale) + "x" + std::to_string(720 * scale));
}
BENCHMARK(BM_FilterBackdrop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
