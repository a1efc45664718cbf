/*
 * Keeps plain lists of creations, plays and disposals, and derives the live pools and play counts
 * from them on request. Entries are never removed, so a disposed pool still counts in playsOf.
 */
#include "testing/fake_audio_player.h"

#include <algorithm>
#include <stdexcept>

namespace vellisar::testing {

Task<AudioPoolId> FakeAudioPlayer::createPool(std::filesystem::path file, int minPlayers,
                                              int maxPlayers) {
  // The number is taken before the delay, so overlapping creations keep their call order.
  const int call = ++creationCalls_;
  if (scheduler_ != nullptr) co_await sleepFor(*scheduler_, createDelay_);
  if (const auto failure = failures_.find(call); failure != failures_.end()) {
    throw std::runtime_error(failure->second);
  }
  // A failed creation uses no id: if only call 2 fails, calls 1 and 3 made in turn get ids 1 and
  // 2.
  const AudioPoolId id = nextId_++;
  created_.push_back({id, std::move(file), minPlayers, maxPlayers});
  co_return id;
}

Task<void> FakeAudioPlayer::play(AudioPoolId pool) {
  // A failed play is not recorded.
  if (playFailure_) throw std::runtime_error(*playFailure_);
  plays_.push_back(pool);
  co_return;
}

Task<void> FakeAudioPlayer::disposePool(AudioPoolId pool) {
  disposed_.push_back(pool);
  co_return;
}

std::vector<FakeAudioPlayer::PoolRecord> FakeAudioPlayer::livePools() const {
  std::vector<PoolRecord> live;
  for (const auto& pool : created_) {
    if (std::find(disposed_.begin(), disposed_.end(), pool.id) == disposed_.end()) {
      live.push_back(pool);
    }
  }
  return live;
}

int FakeAudioPlayer::playsOf(const std::string& fileName) const {
  int count = 0;
  for (const auto& pool : created_) {
    if (pool.file.filename() == fileName) {
      count += static_cast<int>(std::count(plays_.begin(), plays_.end(), pool.id));
    }
  }
  return count;
}

}  // namespace vellisar::testing
