#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/settings_values.h"
#include "base/scheduler.h"
#include "engine2d/geometry.h"
#include "engine2d/picture.h"
#include "engine2d/shapes.h"

namespace vellisar {

class SettingsStore;

struct FeltColours {
  Color centre;
  Color edge;
  friend bool operator==(const FeltColours&, const FeltColours&) = default;
};

FeltColours feltColours(TableFelt felt);
// The cloth's radial gradient for an area `width` wide: centred at (width / 2, 200), reaching
// the edge colour at max(width / 1.7, 600). The caller destroys the pattern.
cairo_pattern_t* createFeltGradient(double width, const FeltColours& colours);

// The gradient without grain, for covers drawn outside the table game.
class FeltPainter {
 public:
  explicit FeltPainter(FeltColours colours) : colours_(colours) {}
  const FeltColours& colours() const { return colours_; }
  void paint(cairo_t* cr, Rect area) const;
  bool shouldRepaint(const FeltPainter& old) const { return old.colours_ != colours_; }

 private:
  FeltColours colours_;
};

// The grain texture's size for a table: each side rounded and kept within [1, 1600].
std::pair<int, int> feltNoiseSize(Vec2 tableSize);
// Premultiplied RGBA rows of the grain: faint dark and light specks from a generator seeded
// with 42, the same every time.
std::vector<std::uint8_t> feltNoiseBytes(int width, int height);

// The grain shared by every table of the process.
struct FeltNoise {
  Picture image;
  int width = 0;
  int height = 0;
  bool building = false;
  int builds = 0;       // builds started, for tests
  uint64_t stored = 0;  // images stored so far: tells a drawn cloth that its grain changed
};
const FeltNoise& feltNoise();
// Forgets the texture; a decode still running then lands in the fresh state.
void resetFeltNoiseForTests();

// The table's cloth under the table view: the felt gradient of the setting with the shared grain
// stretched over it. A resize rebuilds the grain only 220 ms after the last change of size.
class FeltBackground : public Component {
 public:
  static constexpr Millis kRebuildDelay{220};

  FeltBackground(SettingsStore& settings, Scheduler& scheduler);
  ~FeltBackground() override;

  // The table's size: the gradient is made anew in the current felt colours.
  void setSize(Vec2 size);
  const FeltColours& colours() const { return colours_; }
  bool rebuildPending() const { return rebuildTimer_.isActive(); }

  void render(cairo_t* cr) override;
  void onRemove() override;

 private:
  std::pair<int, int> targetSize() const { return feltNoiseSize(size()); }
  void refreshNoise();
  void buildNoise();

  SettingsStore& settings_;
  Scheduler& scheduler_;
  FeltColours colours_;
  TimerHandle rebuildTimer_;
  std::shared_ptr<cairo_surface_t> cache_;
  int cacheWidth_ = 0;
  int cacheHeight_ = 0;
  FeltColours cacheColours_;
  uint64_t cacheNoise_ = 0;
  // Cleared when the component goes: a decode finishing later reaches nothing of it.
  std::shared_ptr<FeltBackground*> self_;
};

}  // namespace vellisar
