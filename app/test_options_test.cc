/*
 * Drives the process-wide tap counter with haptics routed into a fake, and checks the count, the
 * unlock, the clicks and the notifications. The counter, the installed sound effects and
 * isReleaseInstall all outlive a single test, so the fixture's destructor puts each of them back.
 */
#include "app/test_options.h"

#include <gtest/gtest.h>

#include "app/crash_reports.h"
#include "app/sound_effects.h"
#include "testing/fake_audio_player.h"
#include "testing/fake_haptics.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

class TestOptionsTest : public ::testing::Test {
 protected:
  TestOptionsTest() {
    settings_.setHapticsOn(false);  // the unlock is felt all the same
    setSoundEffects(&effects_);
    TestOptions::instance().resetForTesting();
  }
  ~TestOptionsTest() override {
    // Must happen before the members are destroyed: the constructor handed out the address of
    // effects_.
    setSoundEffects(nullptr);
    TestOptions::instance().resetForTesting();
    isReleaseInstall = true;
  }

  void tap(int times) {
    for (int i = 0; i < times; ++i) TestOptions::instance().registerVersionTap();
    // Runs what the taps may have put off, so the expectations see the finished state.
    scheduler_.runUntilIdle();
  }

  testing::MemoryKeyValueStore store_;
  SettingsStore settings_{store_};
  VirtualScheduler scheduler_;
  testing::FakeAudioPlayer player_;
  testing::FakeHaptics haptics_;
  AssetStore assets_{"/nonexistent"};
  // Declared last because it is built from the members above, which are constructed earlier and
  // destroyed later.
  SoundEffects effects_{settings_, player_, haptics_, assets_, scheduler_};
};

TEST_F(TestOptionsTest, TenTapsUnlockOnlyOnATestInstallation) {
  struct Case {
    const char* name;
    bool release;
    int taps;
    int count;
    bool unlocked;
    int haptics;
    int notifications;
  };
  // Eleven and thirty taps still end at count 0 with one notification: the tenth tap resets the
  // count, and the later ones return at the unlocked check.
  const Case cases[] = {
      {"release, ten taps", true, 10, 0, false, 0, 0},
      {"release, a hundred taps", true, 100, 0, false, 0, 0},
      {"test, nine taps", false, 9, 9, false, 0, 0},
      {"test, ten taps", false, 10, 0, true, 1, 1},
      {"test, eleven taps", false, 11, 0, true, 1, 1},
      {"test, thirty taps", false, 30, 0, true, 1, 1},
  };
  for (const auto& c : cases) {
    TestOptions& options = TestOptions::instance();
    options.resetForTesting();
    haptics_.performed.clear();
    isReleaseInstall = c.release;
    int notifications = 0;
    const ListenerId id = options.addListener([&] { ++notifications; });
    tap(c.taps);
    // The listener refers to a local of this iteration, so it has to go before the next one.
    options.removeListener(id);
    EXPECT_EQ(options.tapCount(), c.count) << c.name;
    EXPECT_EQ(options.unlocked(), c.unlocked) << c.name;
    EXPECT_EQ(cheatsAvailable(), c.unlocked) << c.name;
    EXPECT_EQ(static_cast<int>(haptics_.performed.size()), c.haptics) << c.name;
    if (c.haptics > 0) {
      EXPECT_EQ(haptics_.performed[0], Haptic::selectionClick) << c.name;
    }
    EXPECT_EQ(notifications, c.notifications) << c.name;
  }
}

TEST_F(TestOptionsTest, TapsCountAcrossOpeningsAndCheatsNeedATestInstallation) {
  isReleaseInstall = false;
  tap(9);  // the dialog closes and opens again: the count stays
  EXPECT_EQ(TestOptions::instance().tapCount(), 9);
  EXPECT_FALSE(cheatsAvailable());
  tap(1);
  EXPECT_TRUE(cheatsAvailable());
  // Unlocked but on a release installation (as a test that sets it would leave it): no cheats.
  isReleaseInstall = true;
  EXPECT_FALSE(cheatsAvailable());
}

}  // namespace
}  // namespace vellisar
