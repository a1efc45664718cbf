#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "base/future.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"
#include "platform/asset_store.h"
#include "platform/audio_player.h"
#include "platform/haptics.h"

namespace vellisar {

struct SoundPoolSpec {
  const char* asset;  // under "assets/audio/"
  int minPlayers;
  int maxPlayers;
};

// The pools in the order they are created: move, shuffle, alert, marriage.
inline constexpr SoundPoolSpec kSoundPools[] = {
    {"move.mp3", 2, 4}, {"shuffle.mp3", 1, 2}, {"alert.mp3", 1, 3}, {"marriage.mp3", 1, 2}};

// How long a failed load keeps the game silent before the next trigger tries again.
inline constexpr Millis kSoundLoadBackOff = std::chrono::seconds(30);

// The table's sounds and haptics. The four pools are loaded once (shared by every caller while
// the load runs) and kept for the run; a failed load is retried no sooner than the back-off,
// measured on the scheduler's monotonic clock so that a clock set back cannot lengthen it.
// Sound follows SettingsStore.soundOn, haptics hapticsOn, and fast-forward silences both.
// Nothing here fails: problems end in the debug log. Main loop only.
class SoundEffects {
 public:
  SoundEffects(SettingsStore& settings, AudioPlayer& player, Haptics& haptics,
               const AssetStore& assets, Scheduler& scheduler);
  ~SoundEffects();
  SoundEffects(const SoundEffects&) = delete;
  SoundEffects& operator=(const SoundEffects&) = delete;

  // Completes when the pools are loaded or the load failed; at once when they are there, sound
  // is off, or the last failure is more recent than the back-off.
  Future<void> preloadSounds();
  Task<void> loadSoundPools();

  // Return at once; the sound plays in the background.
  void playMoveSound() { playSound(&SoundEffects::movePool_); }
  void playShuffleSound() { playSound(&SoundEffects::shufflePool_); }
  void playMarriageSound() { playSound(&SoundEffects::marriagePool_); }
  void playAlertSound() { playSound(&SoundEffects::alertPool_); }

  void lightHaptic();
  void strongHaptic();
  void invalidCardFeedback();
  // Without the settings test; a failure is ignored.
  void runHaptic(Haptic haptic);

  bool poolsLoaded() const { return movePool_.has_value(); }
  bool loading() const { return pendingSoundLoad_.has_value(); }

 private:
  using PoolSlot = std::optional<AudioPoolId> SoundEffects::*;
  struct Guard;

  void playSound(PoolSlot pool);
  Task<void> playAfterLoad(PoolSlot pool);
  Task<void> playPooledSound(AudioPoolId pool);
  Task<void> runLoad(Completer<void> done);
  Task<AudioPoolId> createSoundPool(const std::string& asset, int minPlayers, int maxPlayers);
  // The operation's result, or the first error the player reports while it runs; errors
  // reported while no guarded call runs are logged. A result that arrives after such an error
  // goes to `orphaned`.
  template <typename T>
  Task<T> guardAudioCall(Task<T> operation,
                         std::function<void(detail::StoredType<T>)> orphaned = {});
  Task<void> disposeQuietly(AudioPoolId pool);
  void onLateError(const std::string& message);

  SettingsStore& settings_;
  AudioPlayer& player_;
  Haptics& haptics_;
  const AssetStore& assets_;
  Scheduler& scheduler_;

  std::optional<AudioPoolId> movePool_;
  std::optional<AudioPoolId> shufflePool_;
  std::optional<AudioPoolId> alertPool_;
  std::optional<AudioPoolId> marriagePool_;
  std::optional<Future<void>> pendingSoundLoad_;
  std::optional<Millis> lastSoundLoadFailure_;
  // The load failure the log last heard of.
  std::optional<std::string> loggedLoadFailure_;
  std::vector<AudioPoolId> poolsOfThisLoad_;
  std::vector<std::shared_ptr<Guard>> guards_;
  TaskScope tasks_;
};

// The application's one instance, over the launcher's audio plug-in service (null: none was
// published, so every load fails) and the bundle's assets. The functions below reach it.
void installSoundEffects(VlPluginService* audioService, const std::filesystem::path& assetsPath);
// Destroys the installed instance, which lets go of the plug-in service; it must go before the
// service does. Without one it does nothing.
void uninstallSoundEffects();
// Points the functions below at `effects` (null: they do nothing), for other wiring and tests.
void setSoundEffects(SoundEffects* effects);
SoundEffects* soundEffects();

// The process-wide triggers; without an installed instance they do nothing.
Future<void> preloadSounds();
void playMoveSound();
void playShuffleSound();
void playMarriageSound();
void playAlertSound();
void lightHaptic();
void strongHaptic();
void invalidCardFeedback();
void runHaptic(Haptic haptic);

}  // namespace vellisar
