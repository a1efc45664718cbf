// What a sound trigger costs the main loop, and what loading the four pools costs, on the
// launcher's audio plug-in with SDL's "dummy" driver (mixing without a sound card).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "app/sound_effects.h"
#include "base/spawn.h"
#include "launcher/plugin_test_services.h"
#include "testing/fake_audio_player.h"
#include "testing/fake_haptics.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;

const AssetStore& shippedAssets() {
  static const AssetStore store(VELLISAR_ASSETS_DIR);
  return store;
}

// The sound stack of the running game, over the real plug-in.
struct PluginSounds {
  PluginSounds() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    services = std::make_unique<testing::PublishedPluginServices>();
    player = std::make_unique<PluginAudioPlayer>(services->service(VL_SERVICE_AUDIO_PLAYER));
    effects =
        std::make_unique<SoundEffects>(settings, *player, haptics, shippedAssets(), scheduler);
  }
  ~PluginSounds() {
    effects.reset();
    player.reset();
    services.reset();
  }

  testing::MemoryKeyValueStore store;
  SettingsStore settings{store};
  testing::FakeHaptics haptics;
  GlibScheduler scheduler;
  std::unique_ptr<testing::PublishedPluginServices> services;
  std::unique_ptr<PluginAudioPlayer> player;
  std::unique_ptr<SoundEffects> effects;
};

// A card moves: the pools are loaded, the trigger starts one sound of the move pool.
void BM_MoveTriggerWithPoolsLoaded(benchmark::State& state) {
  PluginSounds sounds;
  sounds.effects->preloadSounds();
  if (!sounds.effects->poolsLoaded()) {
    state.SkipWithError("the pools did not load");
    return;
  }
  for (auto _ : state) sounds.effects->playMoveSound();
}
BENCHMARK(BM_MoveTriggerWithPoolsLoaded);

// A trigger while the load still runs only joins it. The plug-in loads without giving the
// loop back, so the load in progress is a fake player's, held open on virtual time.
void BM_MoveTriggerDuringALoad(benchmark::State& state) {
  constexpr int kBatch = 256;
  testing::MemoryKeyValueStore store;
  SettingsStore settings(store);
  testing::FakeHaptics haptics;
  VirtualScheduler scheduler;
  int sinceBatch = kBatch;
  std::unique_ptr<testing::FakeAudioPlayer> player;
  std::unique_ptr<SoundEffects> effects;
  for (auto _ : state) {
    if (sinceBatch == kBatch) {
      // Each batch joins a fresh load; the last one's waiting triggers are let go first.
      state.PauseTiming();
      scheduler.runUntilIdle();
      effects.reset();
      player = std::make_unique<testing::FakeAudioPlayer>(scheduler, 10ms);
      effects =
          std::make_unique<SoundEffects>(settings, *player, haptics, shippedAssets(), scheduler);
      effects->preloadSounds();
      sinceBatch = 0;
      state.ResumeTiming();
    }
    effects->playMoveSound();
    ++sinceBatch;
  }
  scheduler.runUntilIdle();
}
BENCHMARK(BM_MoveTriggerDuringALoad);

// loadSoundPools over the shipped files: four decodes and pools, the device already open.
void BM_LoadSoundPools(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto sounds = std::make_unique<PluginSounds>();
    // Opens the device, which the start-up does once per run.
    spawn([](PluginAudioPlayer& player) -> Task<void> {
      const auto pool =
          co_await player.createPool(shippedAssets().file("assets/audio/move.mp3"), 1, 1);
      co_await player.disposePool(pool);
    }(*sounds->player));
    state.ResumeTiming();
    spawn(sounds->effects->loadSoundPools());
    state.PauseTiming();
    if (!sounds->effects->poolsLoaded()) state.SkipWithError("the pools did not load");
    sounds.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSoundPools)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
