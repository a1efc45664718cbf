/*
 * Turns the language setting and the desktop's environment into one of the two locales the program
 * speaks. The environment is parsed into an ordered list, of which only the first entry decides,
 * and only for the setting system. The delegate then tells the UI which languages can be loaded.
 */
#include "l10n/language_choice.h"

#include <cstdlib>
#include <string_view>

namespace vellisar {

Locale resolveAppLocale(AppLanguage language, std::span<const Locale> preferredLocales) {
  switch (language) {
    case AppLanguage::russian:
      return russianLocale();
    case AppLanguage::english:
      return englishLocale();
    case AppLanguage::system:
      break;
  }
  return localeFromPlatform(preferredLocales);
}

Locale localeFromPlatform(std::span<const Locale> preferredLocales) {
  // Only the front entry counts: {"de", "ru"} gives English.
  if (!preferredLocales.empty() && preferredLocales.front().languageCode == "ru") {
    return russianLocale();
  }
  return englishLocale();
}

std::vector<Locale> preferredLocalesFromEnvironment(
    const std::function<const char*(const char*)>& getEnv) {
  std::vector<Locale> out;
  auto add = [&](std::string_view name) {
    if (auto locale = parsePlatformLocale(name)) out.push_back(*locale);
  };
  if (const char* list = getEnv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      // "ru:en" adds "ru", then "en"; without a colon, substr takes the whole rest.
      const size_t colon = rest.find(':');
      add(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getEnv(variable);
    // An empty value counts as unset. The first non-empty one ends the search even if it yields no
    // locale, so LC_ALL=POSIX hides LANG.
    if (value && *value) {
      add(value);
      break;
    }
  }
  return out;
}

std::vector<Locale> platformPreferredLocales() {
  return preferredLocalesFromEnvironment([](const char* name) { return std::getenv(name); });
}

Locale currentAppLocale(AppLanguage language) {
  const std::vector<Locale> preferred = platformPreferredLocales();
  return resolveAppLocale(language, preferred);
}

std::span<const Locale> AppStringsDelegate::supportedLocales() {
  // Static because the returned span only refers to the array.
  static const Locale locales[] = {englishLocale(), russianLocale()};
  return locales;
}

bool AppStringsDelegate::isSupported(const Locale& locale) const {
  for (const Locale& supported : supportedLocales()) {
    if (locale.languageCode == supported.languageCode) return true;
  }
  return false;
}

}  // namespace vellisar
