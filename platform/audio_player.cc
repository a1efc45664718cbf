/*
 * Turns each audio operation into one named call on the plug-in service, with its arguments as
 * text. A pool's id comes back from creation as a decimal string and is sent back the same way to
 * play or dispose it.
 */
#include "platform/audio_player.h"

#include <nlohmann/json.hpp>

namespace vellisar {

PluginAudioPlayer::PluginAudioPlayer(VlPluginService* service) : service_(service, "audio player") {
  service_.setEventListener([this](const std::string& event, const std::string& argument) {
    // The member is read at each event, so a listener set or replaced later takes effect without
    // registering again.
    if (event == "error" && errorListener_) errorListener_(argument);
  });
}

Task<AudioPoolId> PluginAudioPlayer::createPool(std::filesystem::path file, int minPlayers,
                                                int maxPlayers) {
  const nlohmann::json request = {
      {"file", file.string()}, {"min", minPlayers}, {"max", maxPlayers}};
  const std::string id = service_.call("create_pool", request.dump());
  // Text without a leading number and a number too large for int both raise a logic_error.
  try {
    co_return std::stoi(id);
  } catch (const std::logic_error&) {
    throw PluginServiceError("audio player: bad pool id \"" + id + "\"");
  }
}

Task<void> PluginAudioPlayer::play(AudioPoolId pool) {
  service_.call("play", std::to_string(pool));
  co_return;
}

Task<void> PluginAudioPlayer::disposePool(AudioPoolId pool) {
  service_.call("dispose", std::to_string(pool));
  co_return;
}

void PluginAudioPlayer::setErrorListener(ErrorListener listener) {
  errorListener_ = std::move(listener);
}

}  // namespace vellisar
