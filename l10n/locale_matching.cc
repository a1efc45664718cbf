/*
 * Finds which known locale name best serves a requested one. matchLocaleName builds a list of ever
 * looser spellings of the name and returns the first that the caller's exists accepts, so the
 * order of the list is the order of preference. The helpers work on the raw text and accept both
 * "-" and "_", while the names they assemble use "_" after the language.
 */
#include "l10n/locale_matching.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace vellisar {

namespace {

bool isSeparator(char c) { return c == '-' || c == '_'; }

// Index of the separator after the language part: at 2, or else at 3; npos when neither.
size_t languageSeparator(std::string_view name) {
  if (name.size() > 2 && isSeparator(name[2])) return 2;
  if (name.size() > 3 && isSeparator(name[3])) return 3;
  return std::string_view::npos;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Short parts are taken as regions, so "us" becomes "US"; longer ones, such as "latn" or
// "Hant_TW", keep their case.
std::string upperIfShort(std::string_view s) {
  std::string out(s);
  if (out.size() <= 3) {
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool allLetters(std::string_view s) {
  // True for empty text, so callers check the length as well.
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

// "sr_Latn_RS" without its script: "sr_RS". None unless the name is a language of two or three
// letters, a script of four letters and a region.
std::optional<std::string> withoutScript(std::string_view name) {
  // Ten is the shortest possible length with a two-character region: "sr_Latn_RS" is 2 + 1 + 4 + 1
  // + 2.
  if (name.size() < 10) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    // The extra round at i == name.size() closes the last part, which no separator follows.
    if (i == name.size() || isSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 3) return std::nullopt;
  const std::string_view language = parts[0];
  const std::string_view script = parts[1];
  if (language.size() < 2 || language.size() > 3 || !allLetters(language)) return std::nullopt;
  if (script.size() != 4 || !allLetters(script) || parts[2].empty()) return std::nullopt;
  return std::string(parts[0]) + "_" + upperIfShort(parts[2]);
}

std::optional<std::string> pairedCode(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPairs{
      {{"iw", "he"}, {"fil", "tl"}, {"in", "id"}, {"no", "nb"}}};
  // Works in both directions: "iw" gives "he" and "he" gives "iw".
  for (const auto& [a, b] : kPairs) {
    if (code == a) return std::string(b);
    if (code == b) return std::string(a);
  }
  return std::nullopt;
}

}  // namespace

std::string canonicalLocaleName(std::string_view name) {
  if (name == "C") return "en_ISO";
  if (name.size() < 5) return std::string(name);
  const size_t sep = languageSeparator(name);
  if (sep == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, sep)) + "_" + upperIfShort(name.substr(sep + 1));
}

std::string localeLanguagePart(std::string_view name) {
  const size_t sep = languageSeparator(name);
  if (sep != std::string_view::npos) return lowerCase(name.substr(0, sep));
  // Without a separator only two or three characters pass as a language code: "EN" becomes "en",
  // but "English" is returned unchanged.
  if (name.size() == 2 || name.size() == 3) return lowerCase(name);
  return std::string(name);
}

std::optional<std::string> matchLocaleName(std::string_view name,
                                           const std::function<bool(const std::string&)>& exists) {
  const std::string self(name);
  const std::string canonical = canonicalLocaleName(name);
  const std::string language = localeLanguagePart(name);

  // Repeats are possible, as for "en", and only cost another call of exists.
  std::vector<std::string> candidates{self, canonical};
  if (auto shortened = withoutScript(name)) candidates.push_back(*shortened);
  candidates.push_back(language);
  // The language part lets a regional name reach a partner: "he_IL" has none itself, but its "he"
  // leads to "iw".
  for (const std::string* code : {&self, &language, &canonical}) {
    if (auto partner = pairedCode(*code)) candidates.push_back(*partner);
  }
  candidates.push_back("fallback");

  for (const std::string& candidate : candidates) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace vellisar
