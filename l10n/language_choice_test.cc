/*
 * Covers the path from the language setting and the environment to the loaded texts. The resolving
 * and parsing tests are tables of cases that pass their locales or a fake environment in, so the
 * machine's own settings have no influence. The last test goes through the delegate and changes
 * process-wide lookup state, which it clears itself.
 */
#include "l10n/language_choice.h"

#include <gtest/gtest.h>

#include <map>

#include "l10n/message_catalogue.h"
#include "l10n/text_lookup.h"

namespace vellisar {
namespace {

// Builds a locale without a script; leaving out the country gives a language-only locale.
Locale loc(const char* language, std::optional<std::string> country = std::nullopt) {
  return Locale{language, std::nullopt, std::move(country)};
}

TEST(LanguageChoiceTest, ResolvesSettingAndDesktopLocales) {
  struct Case {
    const char* name;
    AppLanguage language;
    std::vector<Locale> preferred;
    Locale expected;
  };
  const Case cases[] = {
      {"russian desktop", AppLanguage::system, {loc("ru", "RU"), loc("en", "US")}, russianLocale()},
      {"only the first counts", AppLanguage::system, {loc("de"), loc("ru")}, englishLocale()},
      {"empty list", AppLanguage::system, {}, englishLocale()},
      {"ru with another country", AppLanguage::system, {loc("ru", "UA")}, russianLocale()},
      {"ru alone", AppLanguage::system, {loc("ru")}, russianLocale()},
      {"ukrainian", AppLanguage::system, {loc("uk", "UA")}, englishLocale()},
      {"english on a russian desktop", AppLanguage::english, {loc("ru", "RU")}, englishLocale()},
      {"russian on an english desktop", AppLanguage::russian, {loc("en", "US")}, russianLocale()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveAppLocale(c.language, c.preferred), c.expected) << c.name;
  }
  EXPECT_EQ(russianLocale().toString(), "ru_RU");
  EXPECT_EQ(englishLocale().toString(), "en");
}

TEST(LanguageChoiceTest, PreferredLocalesFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  };
  // The cases fix the precedence: LANGUAGE entries come first, followed by one locale at most from
  // LC_ALL, LC_MESSAGES or LANG, in that order. LC_ALL=POSIX gives an empty list although LANG
  // names Russian, because the search stops at the first non-empty variable. The later cases cover
  // dropped modifiers, letter case ("zh_hant_tw" becomes "zh_Hant_TW") and a replaced language
  // code ("iw" becomes "he").
  const Case cases[] = {
      {{{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, {"ru", "en", "en_US"}},
      {{{"LANG", "C"}}, {}},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", ""}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "ru_RU.UTF-8"}}, {}},
      {{{"LC_ALL", "ru_RU.UTF-8@euro"}, {"LANG", "en_US"}}, {"ru_RU"}},
      {{{"LC_MESSAGES", "de_AT"}, {"LANG", "ru_RU"}}, {"de_AT"}},
      {{{"LANG", "sr_RS@latin"}}, {"sr_RS"}},
      {{{"LANG", "zh_hant_tw"}}, {"zh_Hant_TW"}},
      {{{"LANG", "iw_IL.UTF-8"}}, {"he_IL"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    // Returns null for an unset variable, as getenv does, which keeps unset distinct from the
    // empty LANGUAGE in the third case.
    const auto locales = preferredLocalesFromEnvironment([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    std::vector<std::string> names;
    for (const Locale& l : locales) names.push_back(l.toString());
    EXPECT_EQ(names, c.expected) << (c.expected.empty() ? "(none)" : c.expected.front());
  }
}

TEST(LanguageChoiceTest, DelegateSupportsEnglishAndRussianOfAnyCountry) {
  const AppStringsDelegate delegate;
  const auto supported = AppStringsDelegate::supportedLocales();
  // Fatal, because the next lines index the span.
  ASSERT_EQ(supported.size(), 2u);
  EXPECT_EQ(supported[0], englishLocale());
  EXPECT_EQ(supported[1], russianLocale());
  EXPECT_TRUE(delegate.isSupported(loc("en", "GB")));
  EXPECT_TRUE(delegate.isSupported(loc("ru", "UA")));
  EXPECT_TRUE(delegate.isSupported(loc("ru")));
  EXPECT_FALSE(delegate.isSupported(loc("de")));
  EXPECT_FALSE(delegate.shouldReload(delegate));
}

TEST(LanguageChoiceTest, SettingChangesSwitchTheLoadedLanguage) {
  // There is no fixture here, so the reset is done by hand at both ends. The EXPECT checks don't
  // leave the test on failure, so the last reset is still reached.
  AppStrings::resetForTesting();
  const AppStringsDelegate delegate;
  const std::vector<Locale> desktop{loc("ru", "RU")};
  const AppStrings first = delegate.load(resolveAppLocale(AppLanguage::english, desktop));
  EXPECT_EQ(first.menuTitle(), "Menu");
  delegate.load(resolveAppLocale(AppLanguage::system, desktop));
  EXPECT_EQ(first.menuTitle(), "Меню");
  delegate.load(resolveAppLocale(AppLanguage::english, desktop));
  EXPECT_EQ(first.menuTitle(), "Menu");
  EXPECT_EQ(TextLookup::instance().registered("ru_RU"), &RussianCatalogue::messages());
  AppStrings::resetForTesting();
}

}  // namespace
}  // namespace vellisar
