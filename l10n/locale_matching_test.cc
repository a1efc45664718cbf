/*
 * Tables of names pin down the normal form, the language part and the candidate order of the
 * matching. The set of known names is passed in per case, so no catalogue is needed.
 */
#include "l10n/locale_matching.h"

#include <gtest/gtest.h>

#include <set>

namespace vellisar {
namespace {

TEST(LocaleMatchingTest, CanonicalForm) {
  struct Case {
    const char* name;
    const char* canonical;
  };
  // "sr-latn" gets its "_" but keeps its lower case, since only parts of up to three characters
  // are upper-cased. "abcd" is below the length limit and "english" has no separator at index 2 or
  // 3.
  const Case cases[] = {
      {"C", "en_ISO"},        {"en", "en"},           {"ru_RU", "ru_RU"},
      {"en-us", "en_US"},     {"fil-ph", "fil_PH"},   {"zh_Hant_TW", "zh_Hant_TW"},
      {"sr-latn", "sr_latn"}, {"english", "english"}, {"abcd", "abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalLocaleName(c.name), c.canonical) << c.name;
}

TEST(LocaleMatchingTest, LanguagePart) {
  EXPECT_EQ(localeLanguagePart("en_US"), "en");
  EXPECT_EQ(localeLanguagePart("FIL-PH"), "fil");
  EXPECT_EQ(localeLanguagePart("EN"), "en");
  EXPECT_EQ(localeLanguagePart("English"), "English");
}

TEST(LocaleMatchingTest, FirstCandidateThatExistsWins) {
  struct Case {
    const char* name;
    std::set<std::string> known;
    std::optional<std::string> match;
  };
  const std::set<std::string> catalogues{"en", "ru_RU"};
  // Matching shortens or rewrites a name but adds no region, so "ru" misses "ru_RU", and "ru_UA"
  // falls back to "ru" only, which is unknown here. "sr_Latn_RS" picks "sr_RS" over "sr" because
  // the name without its script is tried before the bare language.
  const Case cases[] = {
      {"en", catalogues, "en"},
      {"ru_RU", catalogues, "ru_RU"},
      {"en_US", catalogues, "en"},
      {"ru-ru", catalogues, "ru_RU"},
      {"ru", catalogues, std::nullopt},
      {"ru_UA", catalogues, std::nullopt},
      {"de_DE", catalogues, std::nullopt},
      {"sr_Latn_RS", {"sr_RS", "sr"}, "sr_RS"},
      {"sr_Latn", {"sr"}, "sr"},
      {"zh-Hant-TW", {"zh_TW"}, "zh_TW"},
      {"es_Latn_419", {"es_419"}, "es_419"},
      {"haw_Latn_US", {"haw_US"}, "haw_US"},
      // Only a four-letter script between a language code and a region is dropped.
      {"x-12ab_419", {"x_419"}, std::nullopt},
      {"sr_L4tn_RS", {"sr_RS"}, std::nullopt},
      {"abcd_Latn_RS", {"abcd_RS"}, std::nullopt},
      {"sr_Latin_RS", {"sr_RS"}, std::nullopt},
      {"iw", {"he"}, "he"},
      {"he_IL", {"iw"}, "iw"},
      {"nb_NO", {"no"}, "no"},
      {"fil", {"tl"}, "tl"},
      {"in-ID", {"id"}, "id"},
      {"xx", {"fallback"}, "fallback"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchLocaleName(c.name, [&](const std::string& n) { return c.known.contains(n); }),
              c.match)
        << c.name;
  }
}

}  // namespace
}  // namespace vellisar
