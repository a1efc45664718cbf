#pragma once
#include <functional>
#include <span>
#include <vector>

#include "l10n/app_language.h"
#include "l10n/app_strings.h"
#include "l10n/locale.h"

namespace vellisar {

// The locale the system speaks for a language setting: english and russian choose themselves,
// system follows the desktop's preferred locales (most preferred first; empty for none).
Locale resolveAppLocale(AppLanguage language, std::span<const Locale> preferredLocales);

// The choice for the setting system: Russian when the first preferred locale's language is
// "ru" (any country or script), English otherwise, including for an empty list.
Locale localeFromPlatform(std::span<const Locale> preferredLocales);

// The desktop's preferred locales from an environment: the entries of LANGUAGE, then the first
// set one of LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" are skipped.
std::vector<Locale> preferredLocalesFromEnvironment(
    const std::function<const char*(const char*)>& getEnv);
// The same for the environment of this process.
std::vector<Locale> platformPreferredLocales();

// resolveAppLocale with the platform's current preferred locales.
Locale currentAppLocale(AppLanguage language);

// How the UI's localisation layer loads AppStrings for a locale.
class AppStringsDelegate {
 public:
  // English, then Russian.
  static std::span<const Locale> supportedLocales();

  // True for the languages "en" and "ru", whatever the country.
  bool isSupported(const Locale& locale) const;
  AppStrings load(const Locale& locale) const { return AppStrings::load(locale); }
  // A rebuild that keeps the locale loads nothing again.
  bool shouldReload(const AppStringsDelegate&) const { return false; }
};

}  // namespace vellisar
