/*
 * Plays sounds from pools that are created on first use and triggers haptics, as the settings and
 * the fast-forward flag allow. A sound uses its pool at once if there is one; otherwise it waits
 * for a load, which concurrent callers share and which keeps either all four pools or none. The
 * player can report errors through a listener apart from the call that caused them, so calls in
 * progress are registered in guards_ and such an error fails them. The free functions pass on to
 * the current instance and do nothing without one.
 */
#include "app/sound_effects.h"

#include <array>
#include <utility>

#include "base/debug_log.h"
#include "base/guard.h"

namespace vellisar {

// One player call in progress. Calling fail ends its wait with the error, or does nothing if the
// call already has its outcome.
struct SoundEffects::Guard {
  std::function<void(std::exception_ptr)> fail;
};

namespace {

// Carries the text of a listener error as an exception, so a waiting call fails just as it would
// on an error of its own.
class AudioPlayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hands the outcome of the operation to result, unless an error from the listener settled it
// first. A value that then comes too late goes to orphaned, so its resource can be released; a
// late error is dropped.
template <typename T>
Task<void> completeFrom(Task<T> operation, Completer<T> result,
                        std::function<void(detail::StoredType<T>)> orphaned) {
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await operation;
      if (!result.isCompleted()) result.complete();
    } else {
      T value = co_await operation;
      if (!result.isCompleted()) {
        result.complete(std::move(value));
      } else if (orphaned) {
        orphaned(std::move(value));
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error && !result.isCompleted()) result.completeError(error);
}

}  // namespace

SoundEffects::SoundEffects(SettingsStore& settings, AudioPlayer& player, Haptics& haptics,
                           const AssetStore& assets, Scheduler& scheduler)
    : settings_(settings),
      player_(player),
      haptics_(haptics),
      assets_(assets),
      scheduler_(scheduler) {
  player_.setErrorListener([this](const std::string& message) { onLateError(message); });
}

// The listener captures this, so it is removed before the object goes away, and the running tasks
// are cancelled because they use the members too.
SoundEffects::~SoundEffects() {
  player_.setErrorListener({});
  tasks_.cancelAll();
}

// A completed future does not promise that pools exist: it is also returned when sound is off or a
// load failed less than kSoundLoadBackOff ago. Checking movePool_ stands for all four, since they
// are set together.
Future<void> SoundEffects::preloadSounds() {
  if (movePool_ || !settings_.soundOn()) return readyFuture();
  if (lastSoundLoadFailure_ && scheduler_.now() - *lastSoundLoadFailure_ < kSoundLoadBackOff) {
    return readyFuture();
  }
  if (pendingSoundLoad_) return *pendingSoundLoad_;
  Completer<void> done;
  const Future<void> load = done.future();
  // Stored before the task is spawned, so a load that finishes at once finds it there to clear.
  // The local copy is returned because the member may be empty by then.
  pendingSoundLoad_ = load;
  tasks_.spawn(runLoad(done));
  return load;
}

// Creation failures do not leave loadSoundPools as exceptions, so waiters are released after a
// failed load too. The pending load is cleared first, so a waiter that resumes does not find a
// finished one.
Task<void> SoundEffects::runLoad(Completer<void> done) {
  co_await loadSoundPools();
  pendingSoundLoad_.reset();
  done.complete();
}

// Creates the pools one after another and publishes them at the end. If the third fails, the two
// already made are disposed of and no sound has a pool.
Task<void> SoundEffects::loadSoundPools() {
  poolsOfThisLoad_.clear();
  std::array<AudioPoolId, std::size(kSoundPools)> pools{};
  std::exception_ptr failure;
  try {
    for (size_t i = 0; i < pools.size(); ++i) {
      const auto& pool = kSoundPools[i];
      pools[i] = co_await createSoundPool(pool.asset, pool.minPlayers, pool.maxPlayers);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The indices follow the order of kSoundPools, so the table and these four lines must change
    // together.
    movePool_ = pools[0];
    shufflePool_ = pools[1];
    alertPool_ = pools[2];
    marriagePool_ = pools[3];
    lastSoundLoadFailure_.reset();
    poolsOfThisLoad_.clear();
    co_return;
  }
  // A missing device fails every retry alike: the log hears of it once, and again only when
  // the failure changes.
  std::string reason = describeException(failure);
  if (reason != loggedLoadFailure_) {
    debugLog("Failed to preload audio: " + reason);
    loggedLoadFailure_ = std::move(reason);
  }
  lastSoundLoadFailure_ = scheduler_.now();
  const auto made = std::move(poolsOfThisLoad_);
  poolsOfThisLoad_.clear();
  for (const AudioPoolId pool : made) co_await disposeQuietly(pool);
}

// Swallows a failed disposal, so the loop over the remaining pools goes on.
Task<void> SoundEffects::disposeQuietly(AudioPoolId pool) {
  try {
    co_await player_.disposePool(pool);
  } catch (...) {
  }
}

Task<AudioPoolId> SoundEffects::createSoundPool(const std::string& asset, int minPlayers,
                                                int maxPlayers) {
  std::filesystem::path file = assets_.file("assets/audio/" + asset);
  // A pool that is made only after the player reported an error is not kept either.
  const AudioPoolId pool =
      co_await guardAudioCall(player_.createPool(std::move(file), minPlayers, maxPlayers),
                              std::function<void(AudioPoolId)>([this](AudioPoolId late) {
                                tasks_.spawn(disposeQuietly(late));
                              }));
  poolsOfThisLoad_.push_back(pool);
  co_return pool;
}

// Waits for whichever comes first, the operation's own outcome or an error from the listener. The
// guard is registered before the operation is spawned, so an error raised while it starts is
// caught as well.
template <typename T>
Task<T> SoundEffects::guardAudioCall(Task<T> operation,
                                     std::function<void(detail::StoredType<T>)> orphaned) {
  Completer<T> result;
  auto guard = std::make_shared<Guard>();
  guard->fail = [result](std::exception_ptr error) mutable {
    if (!result.isCompleted()) result.completeError(error);
  };
  guards_.push_back(guard);
  tasks_.spawn(completeFrom(std::move(operation), result, std::move(orphaned)));
  // Unregistered before the caller goes on: later errors are no longer this call's.
  struct Unregister {
    std::vector<std::shared_ptr<Guard>>& guards;
    std::shared_ptr<Guard> guard;
    ~Unregister() { std::erase(guards, guard); }
  };
  const Unregister unregister{guards_, guard};
  co_return co_await result.future();
}

// The message does not tell which call it belongs to, so every call in progress fails with it;
// with none in progress it is just logged.
void SoundEffects::onLateError(const std::string& message) {
  if (guards_.empty()) {
    debugLog("Audio player error: " + message);
    return;
  }
  const auto error = std::make_exception_ptr(AudioPlayerError(message));
  // Goes over a copy, because failing a guard can resume its caller, which removes the guard from
  // guards_ during the loop.
  for (const auto& guard : std::vector(guards_)) guard->fail(error);
}

// The slot is a pointer to a member, not a pool id, so it can be read again once a load has filled
// it.
void SoundEffects::playSound(PoolSlot pool) {
  if (!settings_.soundOn() || settings_.fastForward()) return;
  if (const auto ready = this->*pool) {
    tasks_.spawn(playPooledSound(*ready));
  } else {
    tasks_.spawn(playAfterLoad(pool));
  }
}

Task<void> SoundEffects::playAfterLoad(PoolSlot pool) {
  co_await preloadSounds();
  // Still empty if the load failed or was skipped; the sound is then dropped without a log line
  // here.
  if (const auto ready = this->*pool) co_await playPooledSound(*ready);
}

// Ends a failed playback in the log, so callers never have to handle it.
Task<void> SoundEffects::playPooledSound(AudioPoolId pool) {
  try {
    co_await guardAudioCall(player_.play(pool));
  } catch (...) {
    debugLog("Failed to play pooled sound: " + describeException(std::current_exception()));
  }
}

void SoundEffects::lightHaptic() {
  if (settings_.hapticsOn() && !settings_.fastForward()) runHaptic(Haptic::selectionClick);
}

void SoundEffects::strongHaptic() {
  if (settings_.hapticsOn() && !settings_.fastForward()) runHaptic(Haptic::mediumImpact);
}

// Each half follows its own setting, so with sound off the haptic still comes, and the other way
// round.
void SoundEffects::invalidCardFeedback() {
  playAlertSound();
  strongHaptic();
}

// Does not look at the settings or fast-forward; lightHaptic and strongHaptic do that before they
// call it. Failures are ignored.
void SoundEffects::runHaptic(Haptic haptic) {
  tasks_.spawn(haptics_.perform(haptic), [](std::exception_ptr) {});
}

namespace {

SoundEffects*& current() {
  static SoundEffects* effects = nullptr;
  return effects;
}

// The installed instance and what it runs on.
struct InstalledSounds {
  InstalledSounds(VlPluginService* service, const std::filesystem::path& assetsPath)
      : player(service),
        assets(assetsPath),
        effects(SettingsStore::instance(), player, haptics, assets, scheduler) {}

  PluginAudioPlayer player;
  DesktopHaptics haptics;
  AssetStore assets;
  GlibScheduler scheduler;
  // Declared last because it refers to the members above: it is built after them and destroyed
  // before them.
  SoundEffects effects;
};

InstalledSounds*& installedSounds() {
  static InstalledSounds* installed = nullptr;
  return installed;
}

}  // namespace

// Removes an earlier installation first, so there is at most one.
void installSoundEffects(VlPluginService* audioService, const std::filesystem::path& assetsPath) {
  uninstallSoundEffects();
  installedSounds() = new InstalledSounds(audioService, assetsPath);
  setSoundEffects(&installedSounds()->effects);
}

// May be called repeatedly, as the exchange leaves nothing for a second call. The current pointer
// is cleared before the deletion, and just when it refers to this installation, so an instance set
// through setSoundEffects stays.
void uninstallSoundEffects() {
  InstalledSounds* installed = std::exchange(installedSounds(), nullptr);
  if (installed == nullptr) return;
  if (current() == &installed->effects) setSoundEffects(nullptr);
  delete installed;
}

// Takes no ownership: the caller keeps the instance alive until it sets another or null.
void setSoundEffects(SoundEffects* effects) { current() = effects; }
SoundEffects* soundEffects() { return current(); }

Future<void> preloadSounds() {
  return current() != nullptr ? current()->preloadSounds() : readyFuture();
}

void playMoveSound() {
  if (current() != nullptr) current()->playMoveSound();
}
void playShuffleSound() {
  if (current() != nullptr) current()->playShuffleSound();
}
void playMarriageSound() {
  if (current() != nullptr) current()->playMarriageSound();
}
void playAlertSound() {
  if (current() != nullptr) current()->playAlertSound();
}
void lightHaptic() {
  if (current() != nullptr) current()->lightHaptic();
}
void strongHaptic() {
  if (current() != nullptr) current()->strongHaptic();
}
void invalidCardFeedback() {
  if (current() != nullptr) current()->invalidCardFeedback();
}
void runHaptic(Haptic haptic) {
  if (current() != nullptr) current()->runHaptic(haptic);
}

}  // namespace vellisar
