#pragma once
#include <cassert>
#include <cstddef>
#include <optional>
#include <span>

#include "game/agreements.h"
#include "game/card.h"
#include "players/rollout_state.h"

namespace vellisar {

// Appends features to a buffer that is all zero before an encoding starts: flags and one-hots
// store only their 1s.
class FeatureWriter {
 public:
  explicit FeatureWriter(std::span<float> buffer) : buffer_(buffer) {}
  // Zeroes the whole buffer and starts at its first position.
  static FeatureWriter cleared(std::span<float> buffer);

  std::size_t position() const { return position_; }

  // x clamped to -1 to 1.
  void writeScaled(double x);
  void writeFlag(bool on);
  // A 1 at position value of the next width positions, when the value is in range.
  void writeOneHot(std::optional<int> value, int width);
  void writeCard(std::optional<Card> card);
  void writeCards(std::span<const Card> cards);
  void writeSuitMasks(const SuitMasks& masks);
  void writeAgreements(const Agreements& rules);

 private:
  void set(std::size_t at, float value) {
    assert(at < buffer_.size());
    buffer_[at] = value;
  }

  std::span<float> buffer_;
  std::size_t position_ = 0;
};

inline constexpr int kAgreementFeatureCount = 52;

}  // namespace vellisar
