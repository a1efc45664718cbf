/*
 * Looks up one string in GTK's own message catalogue for a language. gtkTranslation returns
 * English or an empty language code unchanged. For other languages it takes a lock, gets the
 * parsed catalogue from a process-wide map and searches it. readCatalogue fills that map on a
 * language's first request, and an unusable file is kept as an empty map, so it is not opened
 * again.
 */
#include "app/gtk_translation.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vellisar {

namespace {

// Where GTK's Debian package puts its message catalogues.
constexpr const char* kLocaleDir = "/usr/share/locale";

// The original and translated strings of a GNU message catalogue (.mo); empty when the file is
// missing or malformed, so lookups fall back to the original text.
std::map<std::string, std::string> readCatalogue(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  std::map<std::string, std::string> out;
  if (data.size() < 20) return out;
  auto word = [&](size_t at, bool swap) -> std::optional<uint32_t> {
    if (at + 4 > data.size()) return std::nullopt;
    uint32_t v = 0;
    std::memcpy(&v, &data[at], 4);
    return swap ? __builtin_bswap32(v) : v;
  };
  // The size check above guarantees these four bytes, so the optional is dereferenced without a
  // test.
  const uint32_t magic = *word(0, false);
  bool swap = false;
  // The magic number read backwards means the file was written in the other byte order, so each
  // later word must be swapped.
  if (magic == 0xde120495) {
    swap = true;
  } else if (magic != 0x950412de) {
    return out;
  }
  const auto count = word(8, swap), originals = word(12, swap), translations = word(16, swap);
  if (!count || !originals || !translations) return out;
  auto text = [&](uint32_t table, uint32_t i) -> std::optional<std::string> {
    // Each table entry is 8 bytes, a length and then an offset, so entry 2 starts 16 bytes into
    // its table.
    const auto length = word(table + 8 * i, swap), offset = word(table + 8 * i + 4, swap);
    if (!length || !offset || static_cast<size_t>(*offset) + *length > data.size())
      return std::nullopt;
    return std::string(&data[*offset], *length);
  };
  for (uint32_t i = 0; i < *count; ++i) {
    const auto original = text(*originals, i), translation = text(*translations, i);
    // One entry outside the file discards the whole catalogue instead of leaving a partial one.
    if (!original || !translation) return {};
    out.emplace(*original, *translation);
  }
  return out;
}

}  // namespace

std::string gtkTranslation(const std::string& text, const Locale& locale) {
  const std::string& language = locale.languageCode;
  if (language.empty() || language == "en") return text;
  static std::mutex lock;
  static std::map<std::string, std::map<std::string, std::string>> catalogues;
  // Held through the file read as well, so simultaneous first requests parse a catalogue once.
  std::lock_guard guard(lock);
  auto it = catalogues.find(language);
  if (it == catalogues.end()) {
    it = catalogues
             .emplace(language, readCatalogue(std::string(kLocaleDir) + "/" + language +
                                              "/LC_MESSAGES/gtk30.mo"))
             .first;
  }
  auto found = it->second.find(text);
  // An empty translation counts as untranslated and gives back the original.
  return found != it->second.end() && !found->second.empty() ? found->second : text;
}

}  // namespace vellisar
