/*
 * Draws the table's cloth, a radial gradient under a fine grain, and looks after the one grain
 * texture the process shares. A resize ends in refreshNoise, which reuses the texture, builds one
 * at once or arms a timer. A build decodes generated bytes in a coroutine, stores the picture in
 * the shared state and calls back the component that asked, if it is still there. Rendering keeps
 * gradient and grain in a cached surface, redrawn when the stored counter shows a new grain.
 */
#include "table/felt.h"

#include <algorithm>
#include <cmath>

#include "app/settings_store.h"
#include "base/debug_log.h"
#include "base/spawn.h"
#include "base/task.h"
#include "game/lcg_random.h"

namespace vellisar {
namespace {

FeltNoise& noise() {
  static FeltNoise* state = new FeltNoise;
  return *state;
}

// Bumped by a reset, so a decode begun before it leaves the fresh state alone.
uint64_t& noiseGeneration() {
  static uint64_t generation = 0;
  return generation;
}

void addStop(cairo_pattern_t* p, double offset, const Color& c) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

// The coroutine owns the bytes and shares the owner cell, since the component may be gone when the
// decode ends. The picture is stored even then, for other tables; only the callback needs a live
// owner.
Task<void> decodeNoise(Scheduler& scheduler, std::vector<std::uint8_t> bytes, int width, int height,
                       std::shared_ptr<FeltBackground*> owner,
                       std::function<void(FeltBackground&)> whenReady) {
  const uint64_t generation = noiseGeneration();
  Picture picture;
  try {
    picture = co_await Picture::fromRgba(scheduler, std::move(bytes), width, height, true);
  } catch (const PictureError& e) {
    debugLog(std::string("felt grain not decoded: ") + e.what());
  }
  // A reset has already cleared building and may have let a newer build start, so nothing may be
  // written here.
  if (generation != noiseGeneration()) co_return;
  FeltNoise& state = noise();
  state.building = false;
  if (picture.empty()) {
    // Target sides are at least 1, so 0 matches no table and a later resize tries again.
    state.width = state.height = 0;
    co_return;
  }
  state.image = std::move(picture);
  ++state.stored;
  if (*owner) whenReady(**owner);
}

}  // namespace

FeltColours feltColours(TableFelt felt) {
  switch (felt) {
    case TableFelt::green:
      break;
    case TableFelt::blue:
      return {Color::rgb(0x1E6FD0), Color::rgb(0x0B3F8F)};
    case TableFelt::crimson:
      return {Color::rgb(0xB0203A), Color::rgb(0x7A0F22)};
    case TableFelt::charcoal:
      return {Color::rgb(0x3A3F45), Color::rgb(0x202327)};
  }
  return {Color::rgb(0x0DB24A), Color::rgb(0x087F32)};
}

cairo_pattern_t* createFeltGradient(double width, const FeltColours& colours) {
  // The two terms meet at a width of 1020; a width of 3000 gives a radius of about 1765.
  const double radius = std::max(width / 1.7, 600.0);
  cairo_pattern_t* p = cairo_pattern_create_radial(width / 2, 200, 0, width / 2, 200, radius);
  addStop(p, 0, colours.centre);
  addStop(p, 1, colours.edge);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  return p;
}

void FeltPainter::paint(cairo_t* cr, Rect area) const {
  cairo_save(cr);
  cairo_translate(cr, area.x, area.y);
  cairo_pattern_t* p = createFeltGradient(area.width, colours_);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, area.width, area.height);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

std::pair<int, int> feltNoiseSize(Vec2 tableSize) {
  auto side = [](double v) {
    // NaN and infinity become 1, and the clamp comes before the cast because converting a double
    // beyond int's range is undefined.
    const double r = std::isfinite(v) ? std::round(v) : 1;
    return static_cast<int>(std::clamp(r, 1.0, 1600.0));
  };
  return {side(tableSize.x), side(tableSize.y)};
}

std::vector<std::uint8_t> feltNoiseBytes(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  LcgRandom random(42);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    // One draw per pixel, in row order. A v of 5 gives 5,5,5,5, faint white; -2 gives 0,0,0,2,
    // faint black. No colour byte exceeds its alpha, as premultiplied data requires.
    const int v = random.next() % 14 - 7;
    const auto grey = static_cast<std::uint8_t>(v > 0 ? v : 0);
    bytes[i] = bytes[i + 1] = bytes[i + 2] = grey;
    bytes[i + 3] = static_cast<std::uint8_t>(v < 0 ? -v : v);
  }
  return bytes;
}

const FeltNoise& feltNoise() { return noise(); }

void resetFeltNoiseForTests() {
  ++noiseGeneration();
  noise() = FeltNoise{};
}

FeltBackground::FeltBackground(SettingsStore& settings, Scheduler& scheduler)
    : settings_(settings),
      scheduler_(scheduler),
      colours_(feltColours(settings.tableFelt())),
      self_(std::make_shared<FeltBackground*>(this)) {}

FeltBackground::~FeltBackground() {
  *self_ = nullptr;
  rebuildTimer_.cancel();
}

void FeltBackground::setSize(Vec2 size) {
  // The base goes first: refreshNoise reads the new size through size().
  Component::setSize(size);
  colours_ = feltColours(settings_.tableFelt());
  markNeedsPaint();
  refreshNoise();
}

void FeltBackground::refreshNoise() {
  const FeltNoise& state = noise();
  const auto [tw, th] = targetSize();
  const bool sameSize = tw == state.width && th == state.height;
  if (sameSize && (!state.image.empty() || state.building)) return;
  if (state.image.empty()) {
    buildNoise();
    return;
  }
  rebuildTimer_.cancel();
  // The size is compared again because it may have gone back meanwhile: 800 to 810 and back to 800
  // leaves the timer running, but it then builds nothing.
  rebuildTimer_ = scheduler_.after(kRebuildDelay, [this] {
    const auto [w, h] = targetSize();
    if (w != noise().width || h != noise().height) buildNoise();
  });
}

void FeltBackground::buildNoise() {
  FeltNoise& state = noise();
  if (state.building) return;
  const auto [tw, th] = targetSize();
  state.building = true;
  // Claimed before the picture exists, so a table of the same size does not ask for another build.
  state.width = tw;
  state.height = th;
  ++state.builds;
  spawn(decodeNoise(scheduler_, feltNoiseBytes(tw, th), tw, th, self_, [](FeltBackground& felt) {
    felt.markNeedsPaint();
    // Sizes set while building was true started no build, so the owner checks its own once more.
    const auto [w, h] = felt.targetSize();
    if (felt.isMounted() && (w != noise().width || h != noise().height)) felt.refreshNoise();
  }));
}

void FeltBackground::render(cairo_t* cr) {
  const Vec2 s = size();
  if (!(s.x > 0 && s.y > 0)) return;
  // The cloth is drawn once per size, colour and grain into a surface of the device's pixels; a
  // frame then only copies it.
  double dx = s.x, dy = s.y;
  cairo_user_to_device_distance(cr, &dx, &dy);
  const int pw = std::max(1, static_cast<int>(std::ceil(std::abs(dx))));
  const int ph = std::max(1, static_cast<int>(std::ceil(std::abs(dy))));
  const Picture& image = noise().image;
  const bool stale = !cache_ || cacheWidth_ != pw || cacheHeight_ != ph ||
                     cacheColours_ != colours_ || cacheNoise_ != noise().stored;
  if (stale) {
    cache_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph), cairo_surface_destroy);
    cairo_t* c = cairo_create(cache_.get());
    // Painting stays in table units: a width of 300.5 at scale 1 fills 301 pixels.
    cairo_scale(c, pw / s.x, ph / s.y);
    FeltPainter(colours_).paint(c, Rect{0, 0, s.x, s.y});
    if (!image.empty()) image.draw(c, s.x, s.y);
    cairo_destroy(c);
    cacheWidth_ = pw;
    cacheHeight_ = ph;
    cacheColours_ = colours_;
    cacheNoise_ = noise().stored;
  }
  cairo_save(cr);
  cairo_scale(cr, s.x / pw, s.y / ph);
  cairo_set_source_surface(cr, cache_.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_fill(cr);
  cairo_restore(cr);
}

void FeltBackground::onRemove() {
  // The timer's callback captures this, so it must not outlive the component's stay in the game.
  rebuildTimer_.cancel();
  *self_ = nullptr;
}

}  // namespace vellisar
