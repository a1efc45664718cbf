/*
 * Converts between desktop locale names and Locale values. Parsing cuts off the codeset and
 * modifier, splits the rest at "_" or "-", and normalises the letter case of each part, so equal
 * locales compare equal however they were spelled. toString joins the parts again with "_".
 */
#include "l10n/locale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace vellisar {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative char values other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool allAlpha(std::string_view s) {
  // all_of is true for an empty range, so emptiness is ruled out first.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
}

// The toolkit reports current codes for these deprecated language codes.
std::string currentLanguageCode(std::string code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kReplaced{
      {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}}};
  for (const auto& [old, current] : kReplaced) {
    if (code == old) return std::string(current);
  }
  return code;
}

}  // namespace

std::string Locale::toString() const {
  std::string out = languageCode;
  if (scriptCode) out += "_" + *scriptCode;
  if (countryCode) out += "_" + *countryCode;
  return out;
}

Locale englishLocale() { return Locale{"en", std::nullopt, std::nullopt}; }
Locale russianLocale() { return Locale{"ru", std::nullopt, "RU"}; }

std::optional<Locale> parsePlatformLocale(std::string_view name) {
  // npos is the largest size_t, so min picks whichever mark comes first, or keeps the whole name
  // when there is neither.
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;

  std::vector<std::string_view> parts;
  while (true) {
    const size_t sep = name.find_first_of("_-");
    parts.push_back(name.substr(0, sep));
    if (sep == std::string_view::npos) break;
    name.remove_prefix(sep + 1);
  }
  // Also rejects a name such as "_RU", whose first part is empty.
  if (!allAlpha(parts[0])) return std::nullopt;

  Locale locale{currentLanguageCode(lower(parts[0])), std::nullopt, std::nullopt};
  size_t next = 1;
  // Four letters mark a script; otherwise next stays at 1 and the same part is read as the
  // country.
  if (next < parts.size() && parts[next].size() == 4 && allAlpha(parts[next])) {
    std::string script = lower(parts[next]);
    script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script[0])));
    locale.scriptCode = script;
    ++next;
  }
  // A trailing separator, as in "ru_", leaves the country unset; parts after the country are
  // ignored.
  if (next < parts.size() && !parts[next].empty()) locale.countryCode = upper(parts[next]);
  return locale;
}

}  // namespace vellisar
