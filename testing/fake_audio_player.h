#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "platform/audio_player.h"

namespace vellisar::testing {

// An audio player that keeps count: the pools made and disposed, and every sound started. It
// fails chosen pool creations or every play on demand, can take virtual time over each
// creation, and reports late errors when told to.
class FakeAudioPlayer : public AudioPlayer {
 public:
  struct PoolRecord {
    AudioPoolId id;
    std::filesystem::path file;
    int minPlayers;
    int maxPlayers;
  };

  FakeAudioPlayer() = default;
  // Each creation then completes `createDelay` later on `scheduler`.
  FakeAudioPlayer(Scheduler& scheduler, Millis createDelay)
      : scheduler_(&scheduler), createDelay_(createDelay) {}

  Task<AudioPoolId> createPool(std::filesystem::path file, int minPlayers, int maxPlayers) override;
  Task<void> play(AudioPoolId pool) override;
  Task<void> disposePool(AudioPoolId pool) override;
  void setErrorListener(ErrorListener listener) override { errorListener_ = std::move(listener); }

  // The `callNumber`-th creation (counted from 1 over the player's life) fails with `message`.
  void failCreation(int callNumber, std::string message) {
    failures_[callNumber] = std::move(message);
  }
  // Every play from now on fails with `message` (none: plays succeed again).
  void failPlays(std::optional<std::string> message) { playFailure_ = std::move(message); }
  void reportLateError(const std::string& message) {
    if (errorListener_) errorListener_(message);
  }

  int creationCalls() const { return creationCalls_; }
  const std::vector<PoolRecord>& created() const { return created_; }
  const std::vector<AudioPoolId>& disposed() const { return disposed_; }
  // The pools created and not disposed.
  std::vector<PoolRecord> livePools() const;
  // The pools played, one entry per sound started.
  const std::vector<AudioPoolId>& plays() const { return plays_; }
  // The sounds started from the pool of `fileName` (a file name such as "move.mp3").
  int playsOf(const std::string& fileName) const;

 private:
  Scheduler* scheduler_ = nullptr;
  Millis createDelay_{0};
  std::map<int, std::string> failures_;
  std::optional<std::string> playFailure_;
  ErrorListener errorListener_;
  int creationCalls_ = 0;
  AudioPoolId nextId_ = 1;
  std::vector<PoolRecord> created_;
  std::vector<AudioPoolId> disposed_;
  std::vector<AudioPoolId> plays_;
};

}  // namespace vellisar::testing
