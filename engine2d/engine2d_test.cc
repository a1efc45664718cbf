/*
 * Drives the 2D engine through a headless host and checks what it draws, which hooks it calls and
 * how many frames it wants. A typical test mounts a Game, adds components, runs one frame or lets
 * runFrames go on until the game settles, then compares pixels, positions or counters. The
 * reference returned by add points into the tree, which may be the component's sole owner, so a
 * test that reads a component after its removal first takes a shared_ptr to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/spawn.h"
#include "engine2d/game.h"
#include "engine2d/headless_host.h"
#include "engine2d/pointer_recognizer.h"
#include "engine2d/shapes.h"

namespace vellisar {
namespace {

constexpr Color kRed = Color::rgb(0xFF0000);
constexpr Color kBlue = Color::rgb(0x0000FF);

std::shared_ptr<RectangleComponent> rect(Color c, Vec2 pos, Vec2 size, int priority = 0) {
  auto r = std::make_shared<RectangleComponent>(c);
  r->setPosition(pos);
  r->setSize(size);
  r->setPriority(priority);
  return r;
}

// Compares without tolerance and wants full alpha, so a faded or antialiased pixel does not match;
// sample points must lie inside a shape, not on its edge.
bool isColor(Rgba p, Color c) {
  return p.a == 255 && p.r == std::lround(c.r * 255) && p.g == std::lround(c.g * 255) &&
         p.b == std::lround(c.b * 255);
}

// A picture whose left half is red and right half blue, 20 x 10.
Picture halves() {
  // The colours meet at x = 10, a pixel boundary, so no blended column appears between them. Only
  // the context is destroyed here; the surface itself is handed on to the picture.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 10, 10);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 10, 0, 10, 10);
  cairo_fill(cr);
  cairo_destroy(cr);
  return Picture::adopt(s);
}

TEST(ComponentTest, ChildrenDrawInPriorityOrderAndResortOnChange) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& a = game.add(rect(kRed, {0, 0}, {50, 50}, 5));
  auto& b = game.add(rect(kBlue, {0, 0}, {50, 50}, 1));
  auto& c = game.add(rect(kBlue, {60, 0}, {10, 10}, 5));
  ASSERT_EQ(game.children().size(), 3u);
  // Lower priorities come first and later children are drawn over earlier ones, so red a (5)
  // covers blue b (1) at (25, 25).
  EXPECT_EQ(game.children()[0].get(), &b);
  EXPECT_EQ(game.children()[1].get(), &a);  // ties keep the order they were added in
  EXPECT_EQ(game.children()[2].get(), &c);
  EXPECT_TRUE(isColor(host.snapshot().at(25, 25), kRed));
  // Changing the priority of a child already in the tree must move it: b, a, c becomes a, c, b.
  b.setPriority(9);
  EXPECT_EQ(game.children()[2].get(), &b);
  EXPECT_TRUE(isColor(host.snapshot().at(25, 25), kBlue));
}

TEST(ComponentTest, AnchorScaleAndMirrorPlaceThePixels) {
  struct Case {
    const char* name;
    Anchor anchor;
    Vec2 scale;
    // The points are canvas positions. With a centre anchor the sprite spans x 40 to 60 and y 45
    // to 55, so x = 42 is red, 58 is blue and 61 is empty. Mirrored about its top left it spans x
    // 30 to 50 with red next to the anchor, so 48 is red and 32 is blue.
    Vec2 redAt, blueAt, emptyAt;
  };
  // The sprite is 20 x 10 at (50, 50): left half red, right half blue.
  const Case cases[] = {
      {"top left", Anchor::topLeft(), {1, 1}, {52, 55}, {68, 55}, {48, 55}},
      {"centre", Anchor::center(), {1, 1}, {42, 47}, {58, 52}, {61, 50}},
      {"bottom right", Anchor::bottomRight(), {1, 1}, {32, 42}, {48, 48}, {52, 48}},
      {"doubled", Anchor::topLeft(), {2, 2}, {60, 65}, {85, 65}, {91, 55}},
      {"mirrored about the anchor", Anchor::topLeft(), {-1, 1}, {48, 55}, {32, 55}, {52, 55}},
      {"mirrored around the centre", Anchor::center(), {-1, 1}, {58, 50}, {42, 50}, {61, 50}},
      {"upside down", Anchor::topLeft(), {1, -1}, {52, 45}, {68, 45}, {52, 55}},
  };
  for (const auto& c : cases) {
    HeadlessHost host(100, 100);
    auto& game = host.mount<Game>();
    auto& s = game.add(std::make_shared<SpriteComponent>(halves()));
    s.setPosition({50, 50});
    s.setAnchor(c.anchor);
    s.setScale(c.scale);
    const auto shot = host.snapshot();
    EXPECT_TRUE(isColor(shot.at(c.redAt.x, c.redAt.y), kRed)) << c.name;
    EXPECT_TRUE(isColor(shot.at(c.blueAt.x, c.blueAt.y), kBlue)) << c.name;
    EXPECT_EQ(shot.at(c.emptyAt.x, c.emptyAt.y).a, 0) << c.name;
    // Hit testing follows the same transform.
    EXPECT_TRUE(s.toLocal(c.redAt).has_value()) << c.name;
    // Local coordinates are unscaled and start at the sprite's own top left, whatever the anchor.
    // Doubled, canvas x = 60 gives (60 - 50) / 2 = 5, in the red half, and 85 gives 17.5, in the
    // blue half.
    EXPECT_LT(s.toLocal(c.redAt)->x, 10) << c.name;
    EXPECT_GE(s.toLocal(c.blueAt)->x, 10) << c.name;
  }
}

TEST(ComponentTest, OpacityAppliesToTheWholeSubtree) {
  HeadlessHost host(40, 40);
  auto& game = host.mount<Game>();
  auto& group = game.add(rect(kRed, {0, 0}, {20, 20}));
  group.add(rect(kBlue, {10, 0}, {20, 20}));
  // Fading each component separately would give a different result where they overlap: alpha 0.5 +
  // 0.5 * 0.5 = 0.75, about 191, with red showing through. Fading the finished group gives about
  // 128 and no red.
  group.setOpacity(0.5);
  const auto shot = host.snapshot();
  EXPECT_NEAR(shot.at(5, 5).a, 128, 2);
  EXPECT_NEAR(shot.at(15, 5).a, 128, 2);  // the child covers its parent, then both fade
  EXPECT_EQ(shot.at(15, 5).r, 0);
}

// Counts the pointer hooks it receives. With takes set to false it declines taps and drags, so
// that hit testing goes on to what lies below.
struct Tappable : RectangleComponent {
  using RectangleComponent::RectangleComponent;
  int downs = 0, ups = 0, cancels = 0, dragUpdates = 0, dragEnds = 0;
  bool takes = true;
  bool onTapDown(const PointerEvent&) override {
    ++downs;
    return takes;
  }
  void onTapUp(const PointerEvent&) override { ++ups; }
  void onTapCancel(const PointerEvent&) override { ++cancels; }
  bool onDragStart(const PointerEvent&) override { return takes; }
  void onDragUpdate(const PointerEvent&) override { ++dragUpdates; }
  void onDragEnd(const PointerEvent&) override { ++dragEnds; }
};

TEST(ComponentTest, UndrawableTransformsAreNeitherDrawnNorHitNorPassedToCairo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Vec2 position, scale;
  };
  const Case cases[] = {
      {"squeezed to nothing", {10, 10}, {0, 0}}, {"zero width", {10, 10}, {0, 1}},
      {"nan scale", {10, 10}, {nan, 1}},         {"infinite position", {inf, 10}, {1, 1}},
      {"nan position", {nan, nan}, {1, 1}},
  };
  for (const auto& c : cases) {
    HeadlessHost host(60, 60);
    auto& game = host.mount<Game>();
    auto bad = std::make_shared<Tappable>(kRed);
    bad->setPosition(c.position);
    bad->setSize({30, 30});
    bad->setScale(c.scale);
    // Places this component after the blue one, which has priority 0, so it is children()[1] when
    // its taps are checked below.
    bad->setPriority(1);
    auto& child = bad->add(rect(kRed, {0, 0}, {10, 10}));
    game.add(std::move(bad));
    game.add(rect(kBlue, {40, 40}, {10, 10}));
    const auto shot = host.snapshot();
    EXPECT_TRUE(isColor(shot.at(45, 45), kBlue)) << c.name << ": the frame stays drawn";
    // With an ordinary transform the 30 x 30 rectangle at (10, 10) would cover this point.
    EXPECT_EQ(shot.at(15, 15).a, 0) << c.name;
    // The child's own position and scale are plain; it cannot be hit because its parent's
    // transform is unusable.
    EXPECT_FALSE(child.toLocal({15, 15}).has_value()) << c.name;
    host.tap(15, 15);
    EXPECT_EQ(static_cast<Tappable&>(*game.children()[1]).downs, 0) << c.name;
  }
}

TEST(EffectTest, CurvesAreExactAtTheEnds) {
  const Curve curves[] = {Curve::linear(), Curve::easeInOut(),
                          Curve::cubic(0.55, 0.055, 0.675, 0.19),
                          Curve::cubic(0.175, 0.885, 0.32, 1.275)};
  for (const auto& c : curves) {
    // Exact comparison is right here: transform returns 0 and 1 directly at and beyond the ends,
    // without evaluating the curve.
    EXPECT_EQ(c.transform(0), 0);
    EXPECT_EQ(c.transform(1), 1);
    EXPECT_EQ(c.transform(-0.5), 0);
    EXPECT_EQ(c.transform(1.5), 1);
  }
  // The control points (0, 0) and (1, 1) each have x equal to y, so transform returns its input
  // without solving.
  EXPECT_NEAR(Curve::linear().transform(0.25), 0.25, 1e-12);
  // The control points (0.42, 0) and (0.58, 1) mirror each other about the middle. At u = 0.5 both
  // coordinates are 0.375 * 1 + 0.125 = 0.5.
  EXPECT_NEAR(Curve::easeInOut().transform(0.5), 0.5, 1e-6);
  // The overshooting curve passes 1 before it settles.
  EXPECT_GT(Curve::cubic(0.175, 0.885, 0.32, 1.275).transform(0.7), 1.0);
}

TEST(EffectTest, MoveCopiesItsStartAndLandsExactlyOnTarget) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& r = game.add(rect(kRed, {0, 0}, {5, 5}));
  Vec2 target{30.3, 70.7};
  r.addEffect(std::make_unique<MoveEffect>(target, 0.1, Curve::easeInOut()));
  target = {0, 0};  // the effect holds its own copy
  // One frame is much shorter than the 0.1 s move, so the component must be caught strictly
  // between start and target.
  host.runFrame();
  const Vec2 afterOne = r.position();
  EXPECT_GT(afterOne.x, 0);
  EXPECT_LT(afterOne.x, 30.3);
  host.runFrames();
  // Exact equality holds because the last update assigns the target itself instead of
  // interpolating to it.
  EXPECT_EQ(r.position(), (Vec2{30.3, 70.7}));
  EXPECT_TRUE(r.effects().empty());
  EXPECT_FALSE(r.hasRunningEffects());
  // Asked after the end, the arrival of an effect kept attached is complete already.
  auto& kept = r.addEffect(std::make_unique<ScaleEffect>(Vec2{2, 2}, 0.05));
  // Must come before the frames run: by default the component drops an ended effect, and the
  // reference would then dangle.
  kept.setRemoveOnFinish(false);
  host.runFrames();
  EXPECT_EQ(r.scale(), (Vec2{2, 2}));
  EXPECT_TRUE(kept.arrival().isCompleted());
}

TEST(EffectTest, ArrivalCompletesAfterTheTreeWalkAndACompletionMayRemoveComponents) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& a = game.add(rect(kRed, {0, 0}, {5, 5}));
  auto& b = game.add(rect(kBlue, {0, 0}, {5, 5}));
  // Both moves are short enough to end in the first frame, so their completions wait in the same
  // list when A's callback runs.
  auto& moveA = a.addEffect(std::make_unique<MoveEffect>(Vec2{10, 0}, 0.016));
  auto& moveB = b.addEffect(std::make_unique<MoveEffect>(Vec2{20, 0}, 0.016));
  auto arrivalB = moveB.arrival();
  bool completedA = false;
  // A's completion runs first and removes B, whose move ended in the same frame.
  moveA.setOnComplete([&] {
    completedA = true;
    EXPECT_EQ(game.children().size(), 2u);
    // The tree is B's only owner, so neither b nor moveB may be used after this; the arrival taken
    // earlier stays usable.
    b.removeFromParent();
  });
  auto arrivalA = moveA.arrival();
  host.runFrame();
  EXPECT_TRUE(completedA);
  EXPECT_TRUE(arrivalA.isCompleted());
  // B's effect had ended and its completion was already collected, but Game::step checks again for
  // a mounted owner before running each one.
  EXPECT_FALSE(arrivalB.isCompleted());
  EXPECT_EQ(game.children().size(), 1u);
  host.runFrames();
  EXPECT_FALSE(arrivalB.isCompleted());
}

TEST(EffectTest, ARemovedComponentsEffectsStopAndItsArrivalNeverCompletes) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& r = game.add(rect(kRed, {0, 0}, {5, 5}));
  auto& move = r.addEffect(std::make_unique<MoveEffect>(Vec2{50, 0}, 0.2));
  bool arrived = false;
  // Captures nothing, because a coroutine lambda's captures live in the lambda object while its
  // parameters are kept in the coroutine frame. The future is therefore passed by value.
  auto waiter = [](Future<void> f, bool& out) -> Task<void> {
    co_await f;
    out = true;
  };
  TaskScope waiting;  // the arrivals never come: the scope ends the waits with the test
  waiting.spawn(waiter(move.arrival(), arrived));
  host.runFrame();
  const double x = r.position().x;
  // A second owner keeps the component readable after its removal, to show that its position froze
  // and its effects are gone.
  auto keep = game.children()[0];
  r.removeFromParent();
  host.runFrames();
  EXPECT_FALSE(arrived);
  EXPECT_EQ(keep->position().x, x);
  EXPECT_TRUE(keep->effects().empty());

  // Freed mid-move, with its arrival awaited: later frames touch nothing of it.
  auto& gone = game.add(rect(kBlue, {0, 0}, {5, 5}));
  bool goneArrived = false;
  waiting.spawn(
      waiter(gone.addEffect(std::make_unique<MoveEffect>(Vec2{9, 9}, 0.1)).arrival(), goneArrived));
  host.runFrame();
  gone.removeFromParent();  // the game held the only reference
  host.runFrames();
  EXPECT_FALSE(goneArrived);
}

TEST(GameTest, AnIdleGameAsksForNoFrames) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& r = game.add(rect(kRed, {0, 0}, {5, 5}));
  host.runFrames();
  // Mounting and adding cost some frames of their own; the checks below start from a settled game.
  const int settled = host.frameCount();
  EXPECT_GE(settled, 1);
  EXPECT_FALSE(game.needsFrame());
  EXPECT_EQ(host.runFrames(), 0);
  // Setting an equal value must not mark the game dirty, or an idle game that repeats its state
  // would keep drawing.
  r.setPosition({0, 0});  // no change
  EXPECT_EQ(host.runFrames(), 0);
  r.setPosition({1, 0});
  EXPECT_EQ(host.runFrames(), 1);
  r.addEffect(std::make_unique<MoveEffect>(Vec2{10, 0}, 0.1));
  const int moving = host.runFrames();
  // A range, because the elapsed time is a sum of rounded frame times: falling just short of 0.1 s
  // costs one more frame.
  EXPECT_GE(moving, 6);
  EXPECT_LE(moving, 8);
  EXPECT_EQ(host.runFrames(), 0);
}

TEST(GameTest, PostFrameCallbacksRunOnceAfterThePaintedFrame) {
  HeadlessHost host(10, 10);
  auto& game = host.mount<Game>();
  host.runFrames();
  int calls = 0;
  // Registering also asks for a frame, so the callback runs even though the game is idle and
  // nothing has changed.
  game.addPostFrameCallback([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  host.runFrame();
  EXPECT_EQ(calls, 1);
  host.runFrames();
  EXPECT_EQ(calls, 1);
}

struct Sized : Game {
  std::vector<Vec2> sizes;
  void onGameResize(Vec2 s) override { sizes.push_back(s); }
};

TEST(GameTest, ResizeHookAndOverlays) {
  HeadlessHost host(100, 50);
  auto& game = host.mount<Sized>();
  // Repeats the size the host was built with. The list below holds it once, since Game::resize
  // ignores an unchanged size after its first call.
  host.resize(100, 50);
  host.resize(200, 80);
  EXPECT_EQ(game.sizes, (std::vector<Vec2>{{100, 50}, {200, 80}}));
  int changes = 0;
  game.overlays().addListener([&] { ++changes; });
  game.overlays().add("prompt");
  game.overlays().add("prompt");
  game.overlays().add("menu");
  game.overlays().remove("prompt");
  // Four calls give three notifications, as adding an active name again changes nothing.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(game.overlays().activeNames(), std::vector<std::string>{"menu"});
}

TEST(GameTest, TapsAndDragsReachTheTopmostTaker) {
  HeadlessHost host(100, 100);
  auto& game = host.mount<Game>();
  auto& below = game.add(std::make_shared<Tappable>(kRed));
  below.setSize({50, 50});
  auto& above = game.add(std::make_shared<Tappable>(kBlue));
  above.setSize({30, 30});
  above.setPriority(1);
  // Both rectangles cover (10, 10), and the one with the higher priority is asked first.
  host.tap(10, 10);
  EXPECT_EQ(above.downs, 1);
  EXPECT_EQ(above.ups, 1);
  EXPECT_EQ(below.downs, 0);
  above.takes = false;  // declines: the event goes on down
  host.tap(10, 10);
  EXPECT_EQ(below.downs, 1);
  // Outside the 30 x 30 rectangle above, so only the one below is hit.
  host.tap(40, 40);
  EXPECT_EQ(below.downs, 2);
  // The drag ends far outside the 50 x 50 target. It still gets all three updates because the
  // target is chosen at the start and not looked up again.
  host.drag({45, 45}, {90, 90}, 3);
  EXPECT_EQ(below.dragUpdates, 3);
  EXPECT_EQ(below.dragEnds, 1);
  // A target removed between down and up hears nothing more.
  above.takes = true;
  game.tapDown(1, {5, 5});
  // Above has the highest priority and so is last. Holding it keeps it alive, which shows that
  // tapUp rejects a target for having left the tree, not merely for having been freed.
  auto keep = game.children().back();
  above.removeFromParent();
  game.tapUp(1, {5, 5});
  EXPECT_EQ(above.ups, 1);
}

// Gets its size only after a 100 ms wait on the game's scheduler, so a component drawn too early
// could not show the red that the test looks for.
struct SlowLoad : RectangleComponent {
  explicit SlowLoad(bool& mounted) : RectangleComponent(kRed), mounted_(mounted) {}
  Task<void> onLoad() override {
    co_await sleepFor(game()->scheduler(), Millis(100));
    setSize({20, 20});
  }
  void onMount() override { mounted_ = true; }
  // Refers to the test's own flag, which can still be read after the component has been removed
  // and freed.
  bool& mounted_;
};

TEST(GameTest, AChildIsDrawnOnlyOnceItsLoadHasFinished) {
  HeadlessHost host(40, 40);
  auto& game = host.mount<Game>();
  bool mounted = false;
  auto& slow = game.add(std::make_shared<SlowLoad>(mounted));
  auto loaded = slow.loaded();
  host.runFrame();
  EXPECT_FALSE(mounted);
  EXPECT_EQ(host.snapshot().at(5, 5).a, 0);
  host.runFrames();
  EXPECT_TRUE(mounted);
  EXPECT_TRUE(loaded.isCompleted());
  EXPECT_TRUE(isColor(host.snapshot().at(5, 5), kRed));

  // Removed while loading: the load is abandoned and never mounts.
  bool second = false;
  auto& other = game.add(std::make_shared<SlowLoad>(second));
  host.runFrame();
  // Removal comes while the load is still waiting, so the later frames must not bring it to
  // onMount.
  other.removeFromParent();
  host.runFrames();
  EXPECT_FALSE(second);
}

TEST(TextComponentTest, PlainTextIsMeasuredAndSqueezed) {
  TextStyle style;
  style.family = "DejaVu Sans";
  style.fontSize = 20;
  TextComponent plain("<b>x</b>", style);
  TextComponent x("x", style);
  EXPECT_GT(plain.measuredSize().x, 3 * x.measuredSize().x);  // tags are text, not markup
  EXPECT_DOUBLE_EQ(x.measuredSize().y, 20);                   // line height 1.0
  TextComponent wide("10", style);
  const double natural = wide.measuredSize().x;
  // Squeezing only narrows: half the natural width gives a factor of 0.5, while a limit of twice
  // that width leaves the text as it was.
  wide.setSqueezeWidth(natural / 2);
  EXPECT_DOUBLE_EQ(wide.size().x, natural / 2);
  EXPECT_DOUBLE_EQ(wide.squeezeFactor(), 0.5);
  wide.setSqueezeWidth(natural * 2);
  EXPECT_DOUBLE_EQ(wide.size().x, natural);

  HeadlessHost host(80, 40);
  auto& game = host.mount<Game>();
  style.color = kBlue;
  auto& t = game.add(std::make_shared<TextComponent>("W", style));
  t.setPosition({40, 0});
  t.setAnchor(Anchor::topCenter());
  const auto shot = host.snapshot();
  // Counts strongly blue pixels instead of testing a fixed one, since glyph edges are antialiased
  // and their exact shape depends on the font.
  int blue = 0;
  for (int yy = 0; yy < 20; ++yy)
    for (int xx = 0; xx < 80; ++xx) blue += shot.at(xx, yy).a > 128 && shot.at(xx, yy).b > 128;
  EXPECT_GT(blue, 10);
}

// Writes each hook it receives as a word, with the canvas x cut to a whole number, so a single
// string checks both order and positions. The cancel hooks log no position.
struct PointerLog : RectangleComponent {
  std::string log;
  static std::string at(const PointerEvent& e) {
    return "@" + std::to_string(static_cast<int>(e.canvasPosition.x));
  }
  bool onTapDown(const PointerEvent& e) override {
    log += " down" + at(e);
    return true;
  }
  void onTapUp(const PointerEvent& e) override { log += " up" + at(e); }
  void onTapCancel(const PointerEvent&) override { log += " tapCancel"; }
  bool onDragStart(const PointerEvent& e) override {
    log += " start" + at(e);
    return true;
  }
  void onDragUpdate(const PointerEvent& e) override { log += " move" + at(e); }
  void onDragEnd(const PointerEvent& e) override { log += " end" + at(e); }
  void onDragCancel(const PointerEvent&) override { log += " dragCancel"; }
};

TEST(PointerRecognizerTest, PressMotionAndReleaseBecomeTapsAndDrags) {
  struct Step {
    char kind;  // p press, m motion, r release, c cancel
    double x;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* log;
  };
  // A press at 10 followed by motion to 18 stays a tap at a distance of 8; motion to 19 is 9 away
  // and starts a drag. The start is reported at the press point, 10, and the crossing point
  // follows as the first move. Releasing a drag logs no up, and a grab broken during one cancels
  // the drag before the tap.
  const Case cases[] = {
      {"tap", {{'p', 10}, {'r', 10}}, " down@10 up@10"},
      {"within the slop", {{'p', 10}, {'m', 18}, {'r', 18}}, " down@10 up@18"},
      {"past the slop",
       {{'p', 10}, {'m', 19}, {'m', 40}, {'r', 41}},
       " down@10 start@10 move@19 move@40 end@41"},
      {"broken grab while dragging",
       {{'p', 10}, {'m', 30}, {'c', 0}},
       " down@10 start@10 move@30 dragCancel tapCancel"},
      {"broken grab before moving", {{'p', 10}, {'c', 0}, {'r', 10}}, " down@10 tapCancel"},
      {"motion without a press", {{'m', 30}, {'r', 30}}, ""},
  };
  for (const auto& c : cases) {
    HeadlessHost host(100, 100);
    auto& game = host.mount<Game>();
    auto& target = game.add(std::make_shared<PointerLog>());
    // Covers the whole canvas, so each press in the table lands on it.
    target.setSize({100, 100});
    PointerRecognizer recognizer(game);
    for (const auto& s : c.steps) {
      // The fixed y makes the distance from the press depend on x alone.
      const Vec2 p{s.x, 50};
      switch (s.kind) {
        case 'p':
          recognizer.press(p);
          break;
        case 'm':
          recognizer.motion(p);
          break;
        case 'r':
          recognizer.release(p);
          break;
        default:
          // Takes no point, so the x given with a 'c' step is ignored.
          recognizer.cancel();
      }
    }
    EXPECT_EQ(target.log, c.log) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
