#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "base/task.h"
#include "platform/plugin_service.h"

namespace vellisar {

using AudioPoolId = int;

// Pools of ready players for short sounds: a pool plays one sound file on up to `maxPlayers`
// voices at once, keeping `minPlayers` ready. Operations fail with an exception whose message
// says why (no audio device, a file that is missing or does not decode, an unknown pool).
class AudioPlayer {
 public:
  using ErrorListener = std::function<void(const std::string& message)>;

  virtual ~AudioPlayer() = default;

  virtual Task<AudioPoolId> createPool(std::filesystem::path file, int minPlayers,
                                       int maxPlayers) = 0;
  // Starts one sound of the pool; it plays in the background.
  virtual Task<void> play(AudioPoolId pool) = 0;
  virtual Task<void> disposePool(AudioPoolId pool) = 0;
  // Receives the errors that the player reports after an operation has completed, on the main
  // loop. One listener; a new one replaces it.
  virtual void setErrorListener(ErrorListener listener) = 0;
};

// The audio player of the launcher's native plug-in.
class PluginAudioPlayer : public AudioPlayer {
 public:
  // `service` may be null: every operation then fails.
  explicit PluginAudioPlayer(VlPluginService* service);

  Task<AudioPoolId> createPool(std::filesystem::path file, int minPlayers, int maxPlayers) override;
  Task<void> play(AudioPoolId pool) override;
  Task<void> disposePool(AudioPoolId pool) override;
  void setErrorListener(ErrorListener listener) override;

 private:
  PluginService service_;
  ErrorListener errorListener_;
};

}  // namespace vellisar
