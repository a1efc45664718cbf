#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

#include "app/settings_store.h"
#include "base/spawn.h"
#include "engine2d/game.h"
#include "engine2d/headless_host.h"
#include "table/table_view.h"
#include "table/test_art.h"
#include "testing/card_text.h"
#include "testing/memory_key_value_store.h"

namespace vellisar::testing {

// The English card art at pixel ratio 1, loaded once for the test program.
inline CardArtStore& tableArt() {
  static TestArt* art = [] {
    auto* a = new TestArt(englishLocale(), 1);
    a->loaded();
    return a;
  }();
  return *art->store;
}

// A game that holds one table view over a dark fill, sized like the game.
class TableTestGame : public Game {
 public:
  explicit TableTestGame(SettingsStore& settings, CardArtStore& art = tableArt())
      : view_(std::make_shared<TableView>(settings, art.faces(), art.atlas(), art.statusIcons())) {
    add(view_);
  }
  TableView& view() { return *view_; }
  std::shared_ptr<TableView> viewPtr() { return view_; }

  void onGameResize(Vec2 size) override {
    view_->setSize(size);
    view_->relayout();
  }
  void render(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0.1, 0.11, 0.12);
    cairo_paint(cr);
  }

 private:
  std::shared_ptr<TableView> view_;
};

// What became of an awaited motion.
struct Outcome {
  bool done = false;
  std::exception_ptr error;
};

inline Task<void> watch(Future<void> f, std::shared_ptr<Outcome> out) {
  try {
    co_await f;
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

// What an ask gave, once it has answered.
template <typename T>
struct Answer {
  std::optional<T> value;
};

template <typename T>
Task<void> collect(Task<T> task, std::shared_ptr<Answer<T>> out) {
  out->value.emplace(co_await task);
}

// One frame of the host, painted into one pixel: the frame counts as drawn at almost no cost.
inline void stepFrame(HeadlessHost& host) {
  host.scheduler().advance(HeadlessHost::kFrame);
  host.game().step(std::chrono::duration<double>(HeadlessHost::kFrame).count());
  cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(pixel);
  host.game().renderFrame(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(pixel);
  host.game().didPaint();
}

class TableViewFixture : public ::testing::Test {
 protected:
  explicit TableViewFixture(double width = 1280, double height = 720)
      : settings_(memory_), host_(width, height) {
    settings_.setAnimationSpeed(AnimationSpeed::normal);
  }

  void mount() { game_ = &host_.mount<TableTestGame>(settings_); }
  TableView& view() { return game_->view(); }

  // Starts awaiting the motion as a presenter would.
  std::shared_ptr<Outcome> start(Future<void> motion) {
    auto out = std::make_shared<Outcome>();
    scope_.spawn(watch(std::move(motion), out));
    return out;
  }
  // Runs frames until the motion is done; fails the test when it is not within `limit`.
  void finish(Future<void> motion, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto out = start(std::move(motion));
    const auto end = host_.scheduler().now() + limit;
    while (!out->done && host_.scheduler().now() < end) step();
    ASSERT_TRUE(out->done) << "motion did not finish";
    if (out->error) std::rethrow_exception(out->error);
  }
  // One frame without painting it: what the logic tests need, at a fraction of the cost.
  void step() { stepFrame(host_); }
  // Frames until nothing runs or waits.
  void settle() {
    for (int i = 0; i < 10000 && (host_.frameRequested() || host_.scheduler().pendingCount() > 0);
         ++i) {
      step();
    }
  }
  void deal(const char* h0, const char* h1, const char* h2, const char* widow) {
    finish(view().dealCards({cards(h0), cards(h1), cards(h2)}, cards(widow)));
  }
  CardSprite& sprite(const char* text) {
    auto s = view().spriteOf(card(text));
    if (!s) throw StateError(std::string("no sprite ") + text);
    return *s;
  }

  MemoryKeyValueStore memory_;
  SettingsStore settings_;
  HeadlessHost host_;
  TableTestGame* game_ = nullptr;
  TaskScope scope_;
};

}  // namespace vellisar::testing
