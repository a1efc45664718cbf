// The audio plug-in on SDL's "disk" driver, which writes what it mixes into a file.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/plugin_test_services.h"
#include "platform/audio_player.h"
#include "platform/plugin_service.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using testing::runTaskOnMainContext;

const std::filesystem::path kAudio = std::filesystem::path(VELLISAR_ASSETS_DIR) / "audio";

class AudioPlayerPluginTest : public ::testing::Test {
 protected:
  // The driver and its output file are chosen through the environment, which SDL reads when the
  // device opens, so both must be set before the first pool is made. The process id keeps test
  // programs running side by side out of each other's directory.
  AudioPlayerPluginTest() {
    scratch_ = std::filesystem::temp_directory_path() /
               ("audio_plugin_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_);
    output_ = scratch_ / "mixed.raw";
    useDriver("disk");
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
  }
  ~AudioPlayerPluginTest() override {
    // The player goes before the services it was made from, and the directory goes last, because
    // the driver writes into it while the device is open.
    player_.reset();
    services_.reset();
    std::filesystem::remove_all(scratch_);
  }

  static void useDriver(const char* name) { ::setenv("SDL_AUDIODRIVER", name, 1); }

  // A fresh plug-in: the device opens again with its first pool.
  void restart() {
    player_.reset();
    services_ = std::make_unique<testing::PublishedPluginServices>();
    player_ = std::make_unique<PluginAudioPlayer>(services_->service(VL_SERVICE_AUDIO_PLAYER));
  }

  AudioPoolId create(const std::filesystem::path& file, int least, int most) {
    return runTaskOnMainContext(player_->createPool(file, least, most));
  }

  // Lets the driver write for `duration` of real time while the main loop runs.
  static void runFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      // FALSE keeps the call from blocking when no source is ready, so the time limit holds even
      // if nothing happens.
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(5ms);
    }
  }

  // The largest sample magnitude the driver wrote from byte `from` on (16-bit samples).
  int peakSince(std::uintmax_t from) const {
    std::ifstream in(output_, std::ios::binary);
    // The offset must be even, or the reads would pair the halves of two neighbouring samples.
    in.seekg(static_cast<std::streamoff>(from));
    int peak = 0;
    std::int16_t sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
      // Widening to int comes before abs because 32768, the magnitude of the lowest sample, does
      // not fit in 16 bits.
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
  }
  // Raises when the file does not exist, so the device must have been opened first.
  std::uintmax_t written() const { return std::filesystem::file_size(output_); }

  std::filesystem::path scratch_;
  std::filesystem::path output_;
  std::unique_ptr<testing::PublishedPluginServices> services_;
  std::unique_ptr<PluginAudioPlayer> player_;
};

TEST_F(AudioPlayerPluginTest, ShippedSoundsLoadAndAPlayWritesSamplesThatAreNotSilence) {
  restart();
  std::vector<AudioPoolId> pools;
  for (const char* name : {"move.mp3", "shuffle.mp3", "alert.mp3", "marriage.mp3"}) {
    pools.push_back(create(kAudio / name, 1, 2));
  }
  runFor(150ms);
  // The size of the file serves as a bookmark: samples beyond it were mixed after this point.
  const auto beforePlay = written();
  ASSERT_GT(beforePlay, 0u) << "the disk driver writes from the moment the device opens";
  EXPECT_EQ(peakSince(0), 0) << "nothing played yet";

  runTaskOnMainContext(player_->play(pools[3]));  // the marriage chime, 0.85 s
  // Shorter than the chime, so the wait ends while it is still sounding.
  runFor(400ms);
  ASSERT_GT(written(), beforePlay);
  // The chime peaks at about -3.5 dBFS, some 22000.
  EXPECT_GT(peakSince(beforePlay), 8000);
  for (const auto pool : pools) runTaskOnMainContext(player_->disposePool(pool));
}

TEST_F(AudioPlayerPluginTest, PoolGrowsToItsMostAndThenCutsItsOldestSound) {
  restart();
  const auto move = create(kAudio / "move.mp3", 2, 4);
  // An argument of -1 asks for the number of channels without changing it.
  EXPECT_EQ(Mix_AllocateChannels(-1), 2) << "the least number of players is ready";
  // The first two plays use the ready channels, the third and fourth add one each, and the fifth
  // finds the pool at its most and takes over the oldest. That leaves four channels, all playing.
  for (int i = 0; i < 5; ++i) runTaskOnMainContext(player_->play(move));
  EXPECT_EQ(Mix_AllocateChannels(-1), 4);
  // The pool's id is also its group tag, so it can be passed straight to the mixer.
  EXPECT_EQ(Mix_GroupCount(move), 4);
  EXPECT_EQ(Mix_Playing(-1), 4);

  // Another pool takes the channels of a disposed one before the mixer gets more.
  runTaskOnMainContext(player_->disposePool(move));
  const auto alert = create(kAudio / "alert.mp3", 1, 3);
  // The new pool needed one channel and took it from the four set free, so the total stands still.
  EXPECT_EQ(Mix_AllocateChannels(-1), 4);
  EXPECT_EQ(Mix_GroupCount(alert), 1);
  EXPECT_THROW(runTaskOnMainContext(player_->play(move)), PluginServiceError)
      << "a disposed pool is gone";
}

TEST_F(AudioPlayerPluginTest, BadFilesAndMissingDriversGiveErrors) {
  const auto textFile = scratch_ / "notes.mp3";
  std::ofstream(textFile) << "these are not the sounds you are looking for\n";
  struct Case {
    const char* name;
    const char* driver;
    std::filesystem::path file;
    const char* message;  // the error message begins with this
  };
  const Case cases[] = {
      {"missing file", "disk", scratch_ / "gone.mp3", "cannot decode "},
      {"text file named .mp3", "disk", textFile, "cannot decode "},
      {"driver that does not exist", "no-such-driver", kAudio / "move.mp3", "no audio device: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useDriver(c.driver);
    // The driver is looked up when a device opens, so a plug-in with an open device would not
    // notice the change made above.
    restart();
    try {
      create(c.file, 1, 2);
      ADD_FAILURE() << "the pool was made";
    } catch (const PluginServiceError& e) {
      // Searching backwards from position 0 can match only at the start, which makes this a test
      // for the prefix.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // The device is tried again with the next pool.
  useDriver("disk");
  // There is no restart here: the plug-in that has just failed must itself be able to open the
  // device. Ids begin at 1, so a positive one is a real pool.
  EXPECT_GT(create(kAudio / "move.mp3", 1, 1), 0);

  // Sizes are checked before they are narrowed to int.
  const PluginService raw(services_->service(VL_SERVICE_AUDIO_PLAYER), "audio player");
  const std::string file = (kAudio / "move.mp3").string();
  // Cut to 32 bits, 4294967297 would become 1, 4294967298 would become 2 and the largest unsigned
  // value -1, so the first two would pass for good sizes.
  for (const char* sizes :
       {R"("min":4294967297,"max":2)", R"("min":1,"max":4294967298)",
        R"("min":1,"max":18446744073709551615)", R"("min":-1,"max":2)", R"("min":1,"max":1e400)"}) {
    SCOPED_TRACE(sizes);
    // The numbers are pasted in as text, so they reach the plug-in exactly as written. The path
    // goes through the JSON library to have its quotes and backslashes escaped.
    const std::string request = "{\"file\":" + nlohmann::json(file).dump() + "," + sizes + "}";
    try {
      raw.call("create_pool", request);
      ADD_FAILURE() << "the pool was made";
    } catch (const PluginServiceError& e) {
      // The search takes two messages: 1e400 overflows a double and fails as a bad request, the
      // others as a bad size.
      EXPECT_NE(std::string(e.what()).find("audio player: bad pool"), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(AudioPlayerPluginTest, DeviceLostOnAnotherThreadReachesTheMainLoop) {
  restart();
  // The watch is installed when the device opens, so a pool is needed before the event is sent.
  create(kAudio / "move.mp3", 1, 1);
  std::optional<std::string> reported;
  player_->setErrorListener([&](const std::string& message) { reported = message; });
  // SDL runs its watches on the thread that pushes the event, which here is not the main one.
  // Joining it first proves that the watch has run by the time the listener is checked.
  std::thread([] {
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = 2;
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
  }).join();
  EXPECT_FALSE(reported) << "nothing runs off the main loop";
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!reported && std::chrono::steady_clock::now() < end) runFor(10ms);
  // An empty optional is unequal to any text, so running out of time fails here as well.
  EXPECT_EQ(reported, "the audio device was removed");
}

}  // namespace
}  // namespace vellisar
