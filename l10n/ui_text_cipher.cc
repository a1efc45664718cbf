/*
 * Converts UI-text bytes between their stored and readable forms and validates the result.
 * scrambleUiText makes a label from the index, hashes the seed and label into a 64-bit state and
 * XORs the bytes with the keystream grown from it, so a second run with the same index restores
 * the input. Since the index is part of the key, an entry moved to another index must be scrambled
 * anew. decodeUtf8Strictly then turns descrambled bytes into text.
 */
#include "l10n/ui_text_cipher.h"

namespace vellisar {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::logic_error("the UI-text seed holds a non-hexadecimal digit");
}

// The length of the UTF-8 sequence starting at bytes[i], or 0 when it is malformed.
size_t sequenceLength(std::span<const std::uint8_t> bytes, size_t i) {
  const std::uint8_t b = bytes[i];
  if (b < 0x80) return 1;
  size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  // The bytes 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong
  // forms, so none of them is accepted as a start.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // overlong
    if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;   // overlong
    if (b == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // This must come before the reads below; a sequence cut off by the end of the input counts as
  // malformed.
  if (i + length > bytes.size()) return 0;
  // Only the second byte has a range that depends on the first: E0 80 80 fails here because 80
  // lies below A0.
  if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes, std::uint64_t hash) {
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t xorshift64(std::uint64_t x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

std::array<std::uint8_t, 16> uiTextSeedBytes() {
  static_assert(kUiTextSeed.size() == 32);
  std::array<std::uint8_t, 16> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    // The first digit of a pair is the high half: "2f" would give 2 * 16 + 15 = 47.
    out[i] = static_cast<std::uint8_t>(hexDigit(kUiTextSeed[2 * i]) * 16 +
                                       hexDigit(kUiTextSeed[2 * i + 1]));
  }
  return out;
}

std::string uiTextLabel(int index) {
  return std::string(kUiTextLabelPrefix) + std::to_string(index);
}

std::uint64_t uiTextKeyHash(std::string_view label) {
  const auto seed = uiTextSeedBytes();
  return fnv1a64({reinterpret_cast<const std::uint8_t*>(label.data()), label.size()},
                 fnv1a64(seed));
}

std::vector<std::uint8_t> xorshiftKeystream(std::uint64_t seed, size_t n) {
  // Zero is a fixed point of xorshift64, so a zero state would yield nothing but zero bytes.
  std::uint64_t x = seed == 0 ? 1 : seed;
  std::vector<std::uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    x = xorshift64(x);
    out[i] = static_cast<std::uint8_t>(x >> 56);
  }
  return out;
}

std::vector<std::uint8_t> uiTextKeystream(std::string_view label, size_t n) {
  return xorshiftKeystream(uiTextKeyHash(label), n);
}

std::vector<std::uint8_t> scrambleUiText(int index, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out = uiTextKeystream(uiTextLabel(index), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] ^= bytes[i];
  return out;
}

std::string decodeUtf8Strictly(std::span<const std::uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = sequenceLength(bytes, i);
    if (length == 0) {
      throw UiTextFormatException("malformed UTF-8 at byte " + std::to_string(i));
    }
    // Moving by whole sequences makes the reported position the first byte of the malformed one.
    i += length;
  }
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace vellisar
