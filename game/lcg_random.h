#pragma once
#include <cstdint>

namespace vellisar {

// The one random generator of the engine: state x 214013 + 2531011 mod 2^32, answering bits 16 to
// 30 of the new state. The deck and every computer seat draw from one of their own, so a seed fixes
// a whole match.
class LcgRandom {
 public:
  // Keeps the seed's low 32 bits; the unsigned type makes any stored 64-bit seed well defined.
  explicit LcgRandom(uint64_t seed = 0) : state_(static_cast<uint32_t>(seed)) {}

  // 0 to 32767.
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

  uint32_t state() const { return state_; }
  void setState(uint64_t state) { state_ = static_cast<uint32_t>(state); }

 private:
  uint32_t state_;
};

// The seed of a seat's generator, (seed x 31 + k) mod 2^32: seat 0's autopilot takes k = 1, seats 1
// and 2 take 2 and 3. Unsigned arithmetic, so no stored seed overflows.
constexpr uint32_t seatSeed(uint64_t matchSeed, int k) {
  return static_cast<uint32_t>(matchSeed * 31u + static_cast<uint64_t>(k));
}

}  // namespace vellisar
