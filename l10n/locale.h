#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vellisar {

// A UI locale: language code, optional script code and optional country code, as the toolkit
// reports them (deprecated codes already replaced by their current ones).
struct Locale {
  std::string languageCode;
  std::optional<std::string> scriptCode;
  std::optional<std::string> countryCode;

  // The parts that are present joined by "_", e.g. "ru_RU" or "sr_Latn_RS".
  std::string toString() const;
  bool operator==(const Locale&) const = default;
};

// The two locales the system speaks: "en" and "ru_RU".
Locale englishLocale();
Locale russianLocale();

// A desktop locale name such as "ru_RU.UTF-8@euro" or "pt-BR" as a Locale: codeset and modifier
// are dropped. "C", "POSIX" and names without a language give none.
std::optional<Locale> parsePlatformLocale(std::string_view name);

}  // namespace vellisar
