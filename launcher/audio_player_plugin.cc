/*
 * Plays short sounds through SDL2_mixer on behalf of callers that pass a method name and a text
 * argument and get back an allocated string or a GError. Creating a pool opens the device if
 * needed, decodes one file and reserves mixer channels under the pool's id, which is also the
 * mixer's group tag; play and dispose look the pool up by that id. Loss of the device travels
 * separately, from an SDL event watch that may run on another thread to the main context taken at
 * construction. Closing undoes this in order: the watch, the playing channels, the chunks, then
 * the mixer.
 */
#include "launcher/audio_player_plugin.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <gio/gio.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/guard.h"
#include "launcher/plugin_events.h"

namespace vellisar {
namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// A pool has no destructor that frees its chunk, so whoever removes one from the map must call
// Mix_FreeChunk first. All its channels play that same chunk.
struct Pool {
  Mix_Chunk* chunk = nullptr;
  int maxPlayers = 1;
  std::vector<int> channels;
};

// What SDL's own threads may touch: the event watch runs wherever SDL pushes an event (the
// audio thread when a device goes away) and only posts to the main context.
struct DeviceWatch {
  // Borrowed: the plug-in holds the reference and removes the watch before it lets go.
  GMainContext* context;
  // Weak, so the watch does not keep the sink alive after the plug-in is gone.
  std::weak_ptr<PluginEventSink> sink;
};

int SDLCALL watchDevice(void* data, SDL_Event* event) {
  // Losing a recording device is of no interest here, so capture devices are passed over.
  if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) {
    auto* watch = static_cast<DeviceWatch*>(data);
    postPluginEvent(watch->context, watch->sink, "error", "the audio device was removed");
  }
  // SDL ignores the result of an event watch; the event stays in the queue whatever is returned.
  return 1;
}

class AudioPlayerPlugin {
 public:
  AudioPlayerPlugin() : context_(g_main_context_ref_thread_default()) {}
  ~AudioPlayerPlugin() {
    // The device closes first, because the watch still uses the context until it is removed.
    closeDevice();
    g_main_context_unref(context_);
  }

  // The setter overwrites the shared object in place, so a watch made earlier reaches the new
  // callback through its weak pointer.
  std::shared_ptr<PluginEventSink>& sink() { return sink_; }

  gchar* call(const std::string& method, const std::string& argument, GError** error) {
    if (method == "create_pool") return createPool(argument, error);
    if (method == "play") return withPool(argument, error, &AudioPlayerPlugin::play);
    if (method == "dispose") return withPool(argument, error, &AudioPlayerPlugin::dispose);
    return fail(error, G_IO_ERROR_NOT_SUPPORTED, "audio player: unknown call " + method);
  }

 private:
  static gchar* fail(GError** error, int code, const std::string& message) {
    // The literal form is needed because the message may hold a file name with a percent sign,
    // which must not be read as a format.
    g_set_error_literal(error, G_IO_ERROR, code, message.c_str());
    return nullptr;
  }

  gchar* createPool(const std::string& argument, GError** error) {
    // With exceptions off, malformed JSON yields a discarded value that is not an object, so it
    // falls into the same refusal. Each key is tested with contains before it is read, as reading
    // an absent key of a const object is undefined.
    const auto request = nlohmann::json::parse(argument, nullptr, false);
    if (!request.is_object() || !request.contains("file") || !request["file"].is_string() ||
        !request.contains("min") || !request["min"].is_number_integer() ||
        !request.contains("max") || !request["max"].is_number_integer()) {
      return fail(error, G_IO_ERROR_INVALID_ARGUMENT, "audio player: bad pool request");
    }
    const auto file = request["file"].get<std::string>();
    // Checked before narrowing, so 4294967297 cannot pass as 1; -1 for anything beyond 32.
    const auto poolSize = [](const nlohmann::json& v) {
      // The parser keeps non-negative integers as unsigned, so 18446744073709551615 is compared as
      // it is; read as int64_t it would become -1. Negative numbers take the signed path below.
      if (v.is_number_unsigned()) return v.get<uint64_t>() <= 32 ? v.get<int>() : -1;
      const int64_t n = v.get<int64_t>();
      return n >= 0 && n <= 32 ? static_cast<int>(n) : -1;
    };
    const int minPlayers = poolSize(request["min"]);
    const int maxPlayers = poolSize(request["max"]);
    // From here on 1 <= min <= max <= 32. play relies on the lower bound when it takes the pool's
    // first channel.
    if (minPlayers < 1 || maxPlayers < minPlayers || maxPlayers > 32) {
      return fail(error, G_IO_ERROR_INVALID_ARGUMENT, "audio player: bad pool size");
    }
    std::string problem;
    if (!openDevice(problem)) return fail(error, G_IO_ERROR_FAILED, problem);
    // The mixer must be open by now, since loading converts the sound to the device's format.
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (chunk == nullptr) {
      return fail(error, G_IO_ERROR_INVALID_DATA,
                  "cannot decode " + file + ": " + std::string(Mix_GetError()));
    }
    // Ids start at 1 and are not handed out twice, which leaves 0 free to mean an unreadable id in
    // withPool.
    const int id = nextPool_++;
    Pool& pool = pools_[id];
    pool.chunk = chunk;
    pool.maxPlayers = maxPlayers;
    for (int i = 0; i < minPlayers; ++i) addChannel(id, pool);
    return g_strdup(std::to_string(id).c_str());
  }

  using PoolCall = bool (AudioPlayerPlugin::*)(int id, Pool& pool, std::string& problem);

  gchar* withPool(const std::string& argument, GError** error, PoolCall action) {
    int id = 0;
    try {
      size_t used = 0;
      id = std::stoi(argument, &used);
      // "12x" stops after two of three characters and is refused. Text without a number, or one
      // too large for int, throws and leaves the id at 0, which no pool has.
      if (used != argument.size()) id = 0;
    } catch (const std::logic_error&) {
    }
    const auto found = pools_.find(id);
    if (found == pools_.end()) {
      return fail(error, G_IO_ERROR_NOT_FOUND, "audio player: no pool " + argument);
    }
    std::string problem;
    if (!(this->*action)(id, found->second, problem)) {
      return fail(error, G_IO_ERROR_FAILED, problem);
    }
    // Success needs a non-null result even with nothing to say, because null means failure to
    // callAudioPlayer.
    return g_strdup("");
  }

  bool play(int id, Pool& pool, std::string& problem) {
    int channel = Mix_GroupAvailable(id);
    if (channel == -1) {
      if (static_cast<int>(pool.channels.size()) < pool.maxPlayers) {
        channel = addChannel(id, pool);
      } else {
        channel = Mix_GroupOldest(id);
        // The mixer runs on its own thread, so the last sound may end between the two queries.
        // Then there is no oldest one and any channel of the pool will do.
        if (channel == -1) channel = pool.channels.front();
        Mix_HaltChannel(channel);
      }
    }
    if (Mix_PlayChannel(channel, pool.chunk, 0) == -1) {
      problem = "cannot play: " + std::string(Mix_GetError());
      return false;
    }
    return true;
  }

  bool dispose(int id, Pool& pool, std::string&) {
    // The halt must come before the channels leave the group, or the tag would no longer find
    // them, and before the chunk they read is freed.
    Mix_HaltGroup(id);
    for (int channel : pool.channels) {
      Mix_GroupChannel(channel, -1);
      freeChannels_.push_back(channel);
    }
    Mix_FreeChunk(pool.chunk);
    // This ends the life of the object behind pool, so nothing may use it afterwards.
    pools_.erase(id);
    return true;
  }

  // Channels of disposed pools are used again before the mixer gets more.
  int addChannel(int id, Pool& pool) {
    int channel;
    if (!freeChannels_.empty()) {
      channel = freeChannels_.back();
      freeChannels_.pop_back();
    } else {
      // Channels are numbered from 0, so with two allocated the new one is number 2 and the count
      // becomes 3.
      channel = channelCount_;
      channelCount_ = Mix_AllocateChannels(channelCount_ + 1);
    }
    Mix_GroupChannel(channel, id);
    pool.channels.push_back(channel);
    return channel;
  }

  bool openDevice(std::string& problem) {
    if (open_) return true;
    // SDL would otherwise turn SIGINT and SIGTERM into events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // alsa-lib writes a screenful to stderr at every failed try; the problem below says it once.
    snd_lib_error_set_handler(ignoreAlsaMessage);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      problem = "no audio device: " + std::string(SDL_GetError());
      return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
      problem = "no MP3 decoder: " + std::string(Mix_GetError());
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // A buffer of 512 frames at 44100 Hz lasts about 11.6 ms, which keeps the delay before a sound
    // short.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
      problem = "no audio device: " + std::string(Mix_GetError());
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // The mixer opens with eight channels of its own; dropping them makes the count follow what
    // the pools ask for.
    channelCount_ = Mix_AllocateChannels(0);
    watch_ = std::make_unique<DeviceWatch>(DeviceWatch{context_, sink_});
    // SDL keeps the raw pointer, so the watch lives on the heap until SDL_DelEventWatch is called
    // with the same pair.
    SDL_AddEventWatch(watchDevice, watch_.get());
    open_ = true;
    return true;
  }

  void closeDevice() {
    if (!open_) return;
    SDL_DelEventWatch(watchDevice, watch_.get());
    watch_.reset();
    Mix_HaltChannel(-1);
    for (auto& [id, pool] : pools_) Mix_FreeChunk(pool.chunk);
    pools_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
  }

  std::shared_ptr<PluginEventSink> sink_ = std::make_shared<PluginEventSink>();
  GMainContext* context_;
  bool open_ = false;
  std::unique_ptr<DeviceWatch> watch_;
  std::map<int, Pool> pools_;
  int nextPool_ = 1;
  int channelCount_ = 0;
  std::vector<int> freeChannels_;
};

gchar* callAudioPlayer(gpointer self, const gchar* method, const gchar* argument, GError** error) {
  gchar* result = nullptr;
  guardCallback("audio player call", [&] {
    // Null pointers become empty strings here, since a std::string must not be built from null.
    result = static_cast<AudioPlayerPlugin*>(self)->call(
        method != nullptr ? method : "", argument != nullptr ? argument : "", error);
  });
  // A caller may expect an error with every null result, so one is supplied if the call ended
  // without setting it.
  if (result == nullptr && error != nullptr && *error == nullptr) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "audio player: internal error");
  }
  return result;
}

void setAudioPlayerSink(gpointer self, VlServiceEventSink sink, gpointer userData) {
  auto* plugin = static_cast<AudioPlayerPlugin*>(self);
  *plugin->sink() = PluginEventSink{sink, userData};
}

}  // namespace

VlPluginService* newAudioPlayerService() {
  // Zeroed memory leaves unset members null. The struct belongs to g_free and the plug-in object
  // to delete, as the freeing function pairs them.
  auto* service = g_new0(VlPluginService, 1);
  service->self = new AudioPlayerPlugin();
  service->call = callAudioPlayer;
  service->set_event_sink = setAudioPlayerSink;
  return service;
}

void freeAudioPlayerService(gpointer data) {
  auto* service = static_cast<VlPluginService*>(data);
  delete static_cast<AudioPlayerPlugin*>(service->self);
  g_free(service);
}

}  // namespace vellisar
