/*
 * Checks SoundEffects on a virtual clock with a fake player and fake haptics: which pools are
 * created, disposed and played, and what reaches the debug log. Most tests use the fixture's one
 * instance over temporary sound files, while the large table builds a new set of objects for each
 * row. A test sets up failures first, then triggers, then drains or advances the scheduler, and
 * only then compares, because loads and plays finish in the background. Failures are numbered by
 * the player's running count of creations, so later loads carry on from earlier ones.
 */
#include "app/sound_effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "testing/fake_audio_player.h"
#include "testing/fake_haptics.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using testing::FakeAudioPlayer;
using testing::FakeHaptics;

// The four sound files (their bytes do not matter to the fake player).
class AssetFolder {
 public:
  AssetFolder() {
    // The process id keeps parallel test processes apart, and the counter keeps apart the folders
    // made within one process.
    root_ = std::filesystem::temp_directory_path() /
            ("sound_effects_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(root_ / "audio");
    // The files have to exist, since a missing asset fails the load before the player is asked for
    // that pool.
    for (const auto& pool : kSoundPools) std::ofstream(root_ / "audio" / pool.asset) << "mp3";
  }
  ~AssetFolder() { std::filesystem::remove_all(root_); }
  const std::filesystem::path& root() const { return root_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

std::vector<std::string> linesStartingWith(const DebugLogCapture& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : log.lines()) {
    // Searching back from position 0 can match only at the start, so a line with the prefix
    // further in is not counted.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

class SoundEffectsTest : public ::testing::Test {
 protected:
  explicit SoundEffectsTest(Millis createDelay = 0ms) : player_(scheduler_, createDelay) {
    setDebugLogEcho(false);
  }
  ~SoundEffectsTest() override { setDebugLogEcho(true); }

  // Completion does not mean success, as a failed load or a running back-off completes the future
  // too; callers check poolsLoaded() or the counts. The ASSERT ends only this helper, not the test
  // that called it.
  void preloadAndWait() {
    const auto load = effects_.preloadSounds();
    scheduler_.runUntilIdle();
    ASSERT_TRUE(load.isCompleted());
  }
  std::vector<std::string> preloadFailures() const {
    return linesStartingWith(log_, "Failed to preload audio: ");
  }

  // The order matters: each member is built after those it refers to, and effects_ comes last so
  // that it is destroyed while the player, settings and scheduler still exist.
  DebugLogCapture log_;
  testing::MemoryKeyValueStore store_;
  SettingsStore settings_{store_};
  VirtualScheduler scheduler_;
  FakeAudioPlayer player_;
  FakeHaptics haptics_;
  AssetFolder folder_;
  AssetStore assets_{folder_.root()};
  SoundEffects effects_{settings_, player_, haptics_, assets_, scheduler_};
};

TEST_F(SoundEffectsTest, LoadMakesTheFourPoolsInOrderWithTheirSizes) {
  preloadAndWait();
  ASSERT_EQ(player_.created().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto& made = player_.created()[i];
    EXPECT_EQ(made.file, folder_.root() / "audio" / kSoundPools[i].asset);
    EXPECT_EQ(made.minPlayers, kSoundPools[i].minPlayers) << made.file;
    EXPECT_EQ(made.maxPlayers, kSoundPools[i].maxPlayers) << made.file;
  }
  // The loop compares with the table itself and would follow any change to it; these literals pin
  // the first entry.
  EXPECT_EQ(kSoundPools[0].asset, std::string("move.mp3"));
  EXPECT_EQ(kSoundPools[0].minPlayers, 2);
  EXPECT_EQ(kSoundPools[0].maxPlayers, 4);
  EXPECT_TRUE(effects_.poolsLoaded());

  preloadAndWait();
  EXPECT_EQ(player_.creationCalls(), 4) << "loaded pools are kept for the run";
}

// One move trigger after the given history: what was created, disposed and played, and what
// was logged.
TEST_F(SoundEffectsTest, MoveTriggerAcrossSettingsPoolsAndFailures) {
  struct Case {
    const char* name;
    bool soundOn;
    bool fastForward;
    bool preloaded;                      // the pools were loaded before
    std::optional<Millis> sinceFailure;  // an earlier load failed this long ago
    int failAt;                          // the trigger's own load fails at this pool (0: none)
    // Counts attempts, including the one that fails: a failure at the third pool gives 3 creations
    // and 2 disposals.
    int creations;                       // by the trigger
    int disposed;                        // by the trigger
    bool loadedAfter;
    int movePlays;
    std::string failureLine;  // logged by the trigger, if any
  };
  const Case cases[] = {
      {"first trigger loads, then plays", true, false, false, {}, 0, 4, 0, true, 1, ""},
      {"pools present: plays at once", true, false, true, {}, 0, 0, 0, true, 1, ""},
      {"sound off: no load, no sound", false, false, false, {}, 0, 0, 0, false, 0, ""},
      {"sound off with pools present", false, false, true, {}, 0, 0, 0, true, 0, ""},
      {"fast-forward: no load", true, true, false, {}, 0, 0, 0, false, 0, ""},
      {"fast-forward with pools present", true, true, true, {}, 0, 0, 0, true, 0, ""},
      {"load fails at the first pool",
       true,
       false,
       false,
       {},
       1,
       1,
       0,
       false,
       0,
       "Failed to preload audio: no audio device"},
      {"load fails at the third pool",
       true,
       false,
       false,
       {},
       3,
       3,
       2,
       false,
       0,
       "Failed to preload audio: no audio device"},
      {"load fails at the last pool",
       true,
       false,
       false,
       {},
       4,
       4,
       3,
       false,
       0,
       "Failed to preload audio: no audio device"},
      {"29 s after a failure: silent, no attempt", true, false, false, 29s, 0, 0, 0, false, 0, ""},
      {"30 s after a failure: loads and plays", true, false, false, 30s, 0, 4, 0, true, 1, ""},
      {"30 s after a failure: fails again", true, false, false, 30s, 2, 2, 1, false, 0,
       "Failed to preload audio: no audio device"},
  };
  // Each row has its own player, settings and clock, so neither pools nor a back-off carry over;
  // only the asset folder is shared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DebugLogCapture log;
    testing::MemoryKeyValueStore store;
    SettingsStore settings(store);
    VirtualScheduler scheduler;
    FakeAudioPlayer player;
    FakeHaptics haptics;
    SoundEffects effects(settings, player, haptics, assets_, scheduler);

    if (c.preloaded) effects.preloadSounds();
    if (c.sinceFailure) {
      // The next creation is the first of this load, so the load fails with no pool made. The
      // clock then moves on by the age the row asks for.
      player.failCreation(player.creationCalls() + 1, "earlier failure");
      effects.preloadSounds();
      scheduler.advance(*c.sinceFailure);
    }
    // Finishes what the history left due before the counts are taken, so that the differences
    // below belong to the trigger alone.
    scheduler.runDue();
    const int creationsBefore = player.creationCalls();
    const size_t disposedBefore = player.disposed().size();
    const size_t failuresBefore = linesStartingWith(log, "Failed to preload audio: ").size();
    // Positions count from the player's first creation. In the row that fails again, one creation
    // has already failed, so failAt 2 becomes creation 3: the trigger makes 2 attempts and
    // disposes 1 pool.
    if (c.failAt > 0) player.failCreation(creationsBefore + c.failAt, "no audio device");
    // Set only after the history, because with sound off the preload above would have loaded
    // nothing.
    settings.setSoundOn(c.soundOn);
    settings.setFastForward(c.fastForward);

    effects.playMoveSound();
    scheduler.runUntilIdle();

    EXPECT_EQ(player.creationCalls() - creationsBefore, c.creations);
    EXPECT_EQ(player.disposed().size() - disposedBefore, static_cast<size_t>(c.disposed));
    EXPECT_EQ(effects.poolsLoaded(), c.loadedAfter);
    EXPECT_EQ(player.livePools().size(), c.loadedAfter ? 4u : 0u) << "a failed load keeps none";
    EXPECT_EQ(player.playsOf("move.mp3"), c.movePlays);
    EXPECT_EQ(player.plays().size(), static_cast<size_t>(c.movePlays)) << "no other pool plays";
    const auto failures = linesStartingWith(log, "Failed to preload audio: ");
    // Stops here on a mismatch, since back() below needs a line to read. The row that fails again
    // does log, because its text differs from "earlier failure".
    ASSERT_EQ(failures.size() - failuresBefore, c.failureLine.empty() ? 0u : 1u);
    if (!c.failureLine.empty()) {
      EXPECT_EQ(failures.back(), c.failureLine);
    }
    EXPECT_FALSE(effects.loading());
  }
}

TEST_F(SoundEffectsTest, BackOffStartsAgainFromTheLatestFailure) {
  // Creation 1 belongs to the first load and creation 2 to the second, as each load stops at its
  // first pool. The third load then makes creations 3 to 6.
  player_.failCreation(1, "no audio device");
  player_.failCreation(2, "no audio device");
  preloadAndWait();
  scheduler_.advance(30s);
  preloadAndWait();
  EXPECT_EQ(player_.creationCalls(), 2);
  // The failures fall at 0 s and 30 s, so this is 59 s: a back-off still counted from the first
  // failure would allow an attempt here. At 60 s the load runs.
  scheduler_.advance(29s);
  preloadAndWait();
  EXPECT_EQ(player_.creationCalls(), 2) << "29 s after the second failure";
  scheduler_.advance(1s);
  preloadAndWait();
  EXPECT_EQ(player_.creationCalls(), 6);
  EXPECT_TRUE(effects_.poolsLoaded());
  EXPECT_EQ(preloadFailures(), std::vector<std::string>{"Failed to preload audio: no audio device"})
      << "the same failure again is not logged again";
}

TEST_F(SoundEffectsTest, AFailureIsLoggedOnceAndAgainOnlyWhenItChanges) {
  const char* failures[] = {"no audio device", "no audio device", "no audio device",
                            "device busy",     "device busy",     "no audio device"};
  for (const char* failure : failures) {
    player_.failCreation(player_.creationCalls() + 1, failure);
    effects_.playMoveSound();
    scheduler_.runUntilIdle();
    // A full back-off passes after each failure, the last one included, so every trigger in the
    // loop and the one after it makes a real attempt.
    scheduler_.advance(kSoundLoadBackOff);
  }
  EXPECT_EQ(player_.creationCalls(), 6) << "one attempt per back-off period";
  // Six failures give three lines. Only the last logged text is remembered, so "no audio device"
  // is logged again once "device busy" has come between.
  EXPECT_EQ(preloadFailures(),
            (std::vector<std::string>{"Failed to preload audio: no audio device",
                                      "Failed to preload audio: device busy",
                                      "Failed to preload audio: no audio device"}));
  effects_.playMoveSound();
  scheduler_.runUntilIdle();
  EXPECT_TRUE(effects_.poolsLoaded());
  // One play, not seven: a trigger whose load failed is dropped and not made up for later.
  EXPECT_EQ(player_.playsOf("move.mp3"), 1);
}

TEST(DesktopHapticsTest, ImpulsesTheDesktopCannotGiveAreIgnoredSilently) {
  DebugLogCapture log;
  DesktopHaptics haptics;
  for (Haptic haptic : {Haptic::selectionClick, Haptic::mediumImpact}) {
    bool done = false;
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would go with the temporary lambda.
    spawn([](DesktopHaptics& h, Haptic kind, bool& finished) -> Task<void> {
      co_await h.perform(kind);
      finished = true;
    }(haptics, haptic, done));
    // No scheduler runs here, so perform() has to finish within the spawn call itself.
    EXPECT_TRUE(done);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SoundEffectsTest, MissingAssetFailsTheLoadAndDisposesThePoolsMadeSoFar) {
  // The marriage pool is the last in the table, so three pools exist when the lookup fails. The
  // player never sees a fourth request, hence 3 creations and not 4.
  std::filesystem::remove(folder_.root() / "audio" / "marriage.mp3");
  preloadAndWait();
  EXPECT_EQ(player_.creationCalls(), 3);
  EXPECT_EQ(player_.disposed().size(), 3u);
  EXPECT_TRUE(player_.livePools().empty());
  EXPECT_EQ(preloadFailures(),
            std::vector<std::string>{
                "Failed to preload audio: asset not found: assets/audio/marriage.mp3"});
}

// Each creation takes 10 ms and they run one after another, so a load lasts about 40 ms and a test
// can stop the clock in the middle of it.
class SlowSoundEffectsTest : public SoundEffectsTest {
 protected:
  SlowSoundEffectsTest() : SoundEffectsTest(10ms) {}
};

TEST_F(SlowSoundEffectsTest, TriggersDuringOneLoadShareItAndEachPlaysOnce) {
  effects_.playMoveSound();
  scheduler_.advance(15ms);  // the move pool exists in the player, the load still runs
  ASSERT_TRUE(effects_.loading());
  effects_.playMoveSound();
  const auto matchStart = effects_.preloadSounds();
  EXPECT_EQ(player_.plays().size(), 0u) << "nothing plays before the load has finished";
  scheduler_.runUntilIdle();
  EXPECT_TRUE(matchStart.isCompleted());
  EXPECT_EQ(player_.creationCalls(), 4) << "one load";
  // Both triggers waited for the same load, and each still plays its own sound; the preload adds
  // none.
  EXPECT_EQ(player_.playsOf("move.mp3"), 2);
  EXPECT_FALSE(effects_.loading());
}

TEST_F(SlowSoundEffectsTest, LateErrorFailsARunningLoadAndIsLoggedOtherwise) {
  const auto load = effects_.preloadSounds();
  scheduler_.advance(5ms);  // the first creation is under way
  // Fails the load at 5 ms, while the first creation is due at 10 ms. Its pool therefore arrives
  // with no load left to keep it.
  player_.reportLateError("device unplugged");
  scheduler_.runUntilIdle();
  EXPECT_TRUE(load.isCompleted());
  EXPECT_EQ(preloadFailures(),
            std::vector<std::string>{"Failed to preload audio: device unplugged"});
  EXPECT_TRUE(player_.livePools().empty()) << "the pool made after the error is disposed";
  // An error that fails a guarded call is reported only as the load's failure, not a second time
  // as a player error.
  EXPECT_TRUE(linesStartingWith(log_, "Audio player error: ").empty());

  scheduler_.advance(30s);
  preloadAndWait();
  ASSERT_TRUE(effects_.poolsLoaded());
  // No guarded call is running now, so the report goes straight to the log, without the scheduler
  // having to run.
  player_.reportLateError("buffer underrun");
  EXPECT_EQ(linesStartingWith(log_, "Audio player error: "),
            std::vector<std::string>{"Audio player error: buffer underrun"});
}

TEST_F(SoundEffectsTest, FailedPlayIsLogged) {
  preloadAndWait();
  player_.failPlays("no free channel");
  effects_.playShuffleSound();
  scheduler_.runUntilIdle();
  EXPECT_EQ(linesStartingWith(log_, "Failed to play pooled sound: "),
            std::vector<std::string>{"Failed to play pooled sound: no free channel"});
}

TEST_F(SoundEffectsTest, EachTriggerPlaysItsOwnPool) {
  preloadAndWait();
  effects_.playShuffleSound();
  effects_.playMarriageSound();
  // Played twice so that a mix-up with the shuffle or alert pool would change a count.
  effects_.playMarriageSound();
  effects_.playAlertSound();
  scheduler_.runUntilIdle();
  EXPECT_EQ(player_.playsOf("move.mp3"), 0);
  EXPECT_EQ(player_.playsOf("shuffle.mp3"), 1);
  EXPECT_EQ(player_.playsOf("marriage.mp3"), 2);
  EXPECT_EQ(player_.playsOf("alert.mp3"), 1);
}

TEST_F(SoundEffectsTest, HapticsFollowTheSettingAndFastForward) {
  struct Case {
    bool hapticsOn;
    bool fastForward;
    std::vector<Haptic> expected;
  };
  const Case cases[] = {
      {true, false, {Haptic::selectionClick, Haptic::mediumImpact}},
      {false, false, {}},
      {true, true, {}},
      {false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "haptics " << c.hapticsOn << " fast-forward " << c.fastForward);
    // The rows share the fixture's haptics, so impulses from the row before would otherwise be
    // counted again.
    haptics_.performed.clear();
    settings_.setHapticsOn(c.hapticsOn);
    settings_.setFastForward(c.fastForward);
    effects_.lightHaptic();
    effects_.strongHaptic();
    scheduler_.runUntilIdle();
    EXPECT_EQ(haptics_.performed, c.expected);
  }
}

TEST_F(SoundEffectsTest, HapticFailureIsIgnored) {
  haptics_.fail = true;
  effects_.runHaptic(Haptic::selectionClick);
  scheduler_.runUntilIdle();
  // The fake records the request even when it fails, which shows that the impulse was tried.
  // Unlike a failed play, the failure leaves no log line.
  EXPECT_EQ(haptics_.performed, std::vector<Haptic>{Haptic::selectionClick});
  EXPECT_TRUE(log_.lines().empty());
}

// Changes no setting, so it relies on an empty store having both sound and haptics on.
TEST_F(SoundEffectsTest, InvalidCardGivesTheAlertSoundAndTheMediumImpact) {
  preloadAndWait();
  effects_.invalidCardFeedback();
  scheduler_.runUntilIdle();
  EXPECT_EQ(player_.playsOf("alert.mp3"), 1);
  EXPECT_EQ(player_.plays().size(), 1u);
  EXPECT_EQ(haptics_.performed, std::vector<Haptic>{Haptic::mediumImpact});
}

TEST_F(SoundEffectsTest, ProcessWideTriggersReachTheInstalledInstanceOnly) {
  // The fixture's instance exists already, but the free functions cannot reach it until
  // setSoundEffects is called.
  playMoveSound();
  invalidCardFeedback();
  EXPECT_TRUE(preloadSounds().isCompleted()) << "nothing installed: nothing to wait for";
  scheduler_.runUntilIdle();
  EXPECT_EQ(player_.creationCalls(), 0);

  setSoundEffects(&effects_);
  playMoveSound();
  lightHaptic();
  scheduler_.runUntilIdle();
  // The pointer is process-wide and would outlive effects_, so it is cleared before the fixture is
  // destroyed.
  setSoundEffects(nullptr);
  EXPECT_EQ(player_.playsOf("move.mp3"), 1);
  EXPECT_EQ(haptics_.performed, std::vector<Haptic>{Haptic::selectionClick});
}

}  // namespace
}  // namespace vellisar
