/*
 * Drives the splash state through release, hold, fade and disposal on virtual time. Building a
 * SplashRig starts the state on the icon's future; a test then completes that future or moves the
 * clock, runs a frame by hand and reads the opacities and the release count. Readiness alone does
 * not call the release callback: a frame has to run after it, so the tests run one before they
 * advance into the hold.
 */
#include "app/splash_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace vellisar {
namespace {

// The splash timeline on virtual time with frames on demand.
struct SplashRig {
  VirtualScheduler scheduler;
  ManualFrameCallbacks frames;
  Completer<void> icon;
  std::optional<Millis> releasedAt;
  int releases = 0;
  // Declared last because it takes references to the scheduler and the frames, and its callback
  // writes the two release fields. Members are destroyed in reverse order, so the state goes
  // before what it uses. The callback captures this, so a rig must stay where it was built.
  std::shared_ptr<SplashOverlayState> state =
      std::make_shared<SplashOverlayState>(scheduler, frames, [this] {
        ++releases;
        releasedAt = scheduler.now();
      });

  SplashRig() { state->start(icon.future()); }
  // Advances to the absolute virtual time `at`, producing a frame at every step when asked.
  void advanceTo(Millis at) { scheduler.advance(at - scheduler.now()); }
};

TEST(SplashOverlayStateTest, TheIconOrItsFallbackReleasesTheFrameThenHoldAndFade) {
  struct Case {
    const char* name;
    std::optional<Millis> iconAt;  // none: never
    bool broken;
    Millis readyAt;
  };
  const Case cases[] = {
      {"icon ready at 200 ms", Millis(200), false, Millis(200)},
      {"icon never loads", std::nullopt, false, Millis(1000)},
      {"icon broken at 200 ms", Millis(200), true, Millis(200)},
      {"icon after the fallback", Millis(1300), false, Millis(1000)},
  };
  for (const auto& c : cases) {
    SplashRig rig;
    EXPECT_TRUE(rig.state->precacheStarted());
    // An icon due before 1000 ms is completed at its own time. The other two cases stop at 999 ms
    // to show that nothing is released yet, then step to the fallback at 1000 ms.
    if (c.iconAt && *c.iconAt < Millis(1000)) {
      rig.advanceTo(*c.iconAt);
      c.broken ? rig.icon.completeError(std::make_exception_ptr(std::runtime_error("bad png")))
               : rig.icon.complete();
    } else {
      rig.advanceTo(Millis(999));
      EXPECT_FALSE(rig.state->released()) << c.name;
      rig.advanceTo(Millis(1000));
    }
    EXPECT_TRUE(rig.state->released()) << c.name;
    EXPECT_EQ(rig.releases, 0) << c.name << ": released only after the next frame";
    EXPECT_EQ(rig.frames.pendingCount(), 1u) << c.name;
    rig.frames.runFrame();
    EXPECT_EQ(rig.releasedAt, c.readyAt) << c.name;

    // Times count from the release. With the icon at 200 ms, the layer is still opaque at 1099 ms,
    // halfway through its 600 ms fade at 1400 ms and gone at 1700 ms.
    rig.advanceTo(c.readyAt + Millis(899));
    EXPECT_DOUBLE_EQ(rig.state->layerOpacity(), 1.0) << c.name << ": still held";
    // The clock stands at 1899 ms here, so the late icon arrives during the hold; the release
    // count of 1 below shows that it starts nothing again.
    if (c.iconAt && *c.iconAt >= Millis(1000)) rig.icon.complete();  // changes nothing
    rig.advanceTo(c.readyAt + Millis(900 + 300));
    EXPECT_GT(rig.state->layerOpacity(), 0.2) << c.name;
    EXPECT_LT(rig.state->layerOpacity(), 0.8) << c.name;
    EXPECT_GT(rig.state->iconOpacity(), 0.0) << c.name;
    EXPECT_LT(rig.state->iconOpacity(), 0.05) << c.name << ": the icon fades ahead of the layer";
    EXPECT_TRUE(rig.state->showing()) << c.name;
    rig.advanceTo(c.readyAt + Millis(900 + 600));
    EXPECT_FALSE(rig.state->showing()) << c.name << ": gone about 1.5 s after the icon";
    EXPECT_NEAR(rig.state->iconScale(), 1.08, 1e-9) << c.name;
    EXPECT_EQ(rig.releases, 1) << c.name;
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u) << c.name;
  }
}

TEST(SplashOverlayStateTest, IconFadesOutByFiftyFivePercentOfTheFade) {
  SplashRig rig;
  rig.icon.complete();
  rig.frames.runFrame();
  // The icon completes at time zero, so the fade starts at 900 ms, and 336 of 600 ms is 0.56, just
  // past the point where the icon must be fully gone.
  rig.advanceTo(Millis(900) + Millis(336));  // t = 0.56
  EXPECT_EQ(rig.state->iconOpacity(), 0.0);
  EXPECT_GT(rig.state->layerOpacity(), 0.0);
}

TEST(SplashOverlayStateTest, DisposalCancelsEveryTimerAndLateEventsDoNothing) {
  struct Case {
    const char* name;
    std::function<void(SplashRig&)> before;
  };
  const Case cases[] = {
      {"fallback pending", [](SplashRig& r) { r.advanceTo(Millis(500)); }},
      {"frame pending", [](SplashRig& r) { r.icon.complete(); }},
      {"hold pending",
       [](SplashRig& r) {
         r.icon.complete();
         r.frames.runFrame();
         r.advanceTo(Millis(400));
       }},
      {"fading",
       [](SplashRig& r) {
         r.icon.complete();
         r.frames.runFrame();
         r.advanceTo(Millis(1100));
       }},
  };
  for (const auto& c : cases) {
    SplashRig rig;
    c.before(rig);
    // The first two cases have released nothing yet and the last two have released once, so
    // disposal must freeze the values found here, not return them to a fixed state.
    const int releases = rig.releases;
    const bool showing = rig.state->showing();
    rig.state->dispose();
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u) << c.name;
    // Only the fallback case gets here with its icon still outstanding.
    if (!rig.icon.isCompleted()) rig.icon.complete();
    rig.frames.runFrame();
    rig.advanceTo(Millis(5000));
    EXPECT_EQ(rig.releases, releases) << c.name;
    EXPECT_EQ(rig.state->showing(), showing) << c.name;
  }
}

TEST(SplashOverlayStateTest, AStateDestroyedWhileWaitingIgnoresItsFrame) {
  SplashRig rig;
  rig.icon.complete();
  rig.state.reset();  // the overlay went with its state
  rig.frames.runFrame();
  rig.advanceTo(Millis(3000));
  EXPECT_EQ(rig.releases, 0);
}

}  // namespace
}  // namespace vellisar
