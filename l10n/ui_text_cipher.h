#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace vellisar {

// The seed (32 hexadecimal digits) and the label prefix under which every UI-text entry is
// scrambled. Changing either changes every stored byte, which the build regenerates.
inline constexpr std::string_view kUiTextSeed = "5d1f0c7a93e24b68a0f7c3d915e82b46";
inline constexpr std::string_view kUiTextLabelPrefix = "vlsr";

// A UI-text entry that does not descramble to valid UTF-8.
class UiTextFormatException : public NamedException {
 public:
  explicit UiTextFormatException(std::string message)
      : NamedException("UiTextFormatException", std::move(message)) {}
};

// 64-bit FNV-1a of `bytes`, continuing from `hash`.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                      std::uint64_t hash = 0xcbf29ce484222325ULL);
// One step of xorshift64 with the shifts 13, 7 and 17.
std::uint64_t xorshift64(std::uint64_t state);

// The 16 bytes of kUiTextSeed, two digits each, in text order.
std::array<std::uint8_t, 16> uiTextSeedBytes();
// The label of an entry: the prefix and the index in decimal, e.g. "vlsr7".
std::string uiTextLabel(int index);
// FNV-1a over the seed bytes and then the label's characters.
std::uint64_t uiTextKeyHash(std::string_view label);
// n bytes of the top eight bits of successive xorshift64 states, starting from `seed` (0 is
// replaced by 1); the seed state itself is never emitted.
std::vector<std::uint8_t> xorshiftKeystream(std::uint64_t seed, size_t n);
// The keystream of a label.
std::vector<std::uint8_t> uiTextKeystream(std::string_view label, size_t n);

// Scrambling and descrambling are the same XOR with the entry's keystream.
std::vector<std::uint8_t> scrambleUiText(int index, std::span<const std::uint8_t> bytes);

// The bytes as text, rejecting any malformed UTF-8 sequence with UiTextFormatException.
std::string decodeUtf8Strictly(std::span<const std::uint8_t> bytes);

}  // namespace vellisar
