/*
 * Pins the names drawn for fixed seeds and checks that the two opponents differ, that a language
 * switch keeps the pair, and that the nickname list has no repeats. The loaded strings are shared
 * state outside the fixture, so they are loaded before a test and reset after it.
 */
#include "table/seat_names.h"

#include <gtest/gtest.h>

#include <set>

#include "app/settings_store.h"
#include "l10n/app_strings.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

class SeatNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { AppStrings::load(englishLocale()); }
  void TearDown() override { AppStrings::resetForTesting(); }
  // Changes the setting and the strings together, since a row of names draws on both.
  void speak(AppLanguage language, const Locale& locale) {
    settings_.setLanguage(language);
    AppStrings::load(locale);
  }
  // Declared before the settings, which are built on it and so are destroyed first.
  testing::MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
};

TEST_F(SeatNamesTest, FixedPairsForSeeds) {
  speak(AppLanguage::english, englishLocale());
  struct Case {
    int64_t seed;
    const char* first;
    const char* second;
  };
  // The seed -1 covers the wrap to unsigned, and the last one needs more than 32 bits, so a
  // narrowed seed would likely show here.
  const Case cases[] = {
      {0, "Gulliver", "Lancelot"},
      {1, "Don Quixote", "Watson"},
      {-1, "Koschei", "Robin Hood"},
      {1765900000123, "Ulysses", "Moriarty"},
  };
  for (const Case& c : cases) {
    auto names = seatNamesForSeed(c.seed, settings_);
    EXPECT_EQ(names[0], "You") << c.seed;
    EXPECT_EQ(names[1], c.first) << c.seed;
    EXPECT_EQ(names[2], c.second) << c.seed;
    EXPECT_EQ(seatNamesForSeed(c.seed, settings_), names) << c.seed;
  }
}

TEST_F(SeatNamesTest, TwoDifferentEntriesForEverySeed) {
  speak(AppLanguage::english, englishLocale());
  for (int64_t seed = -200; seed < 200; ++seed) {
    auto names = seatNamesForSeed(seed, settings_);
    EXPECT_NE(names[1], names[2]) << seed;
  }
}

TEST_F(SeatNamesTest, ALanguageSwitchChangesOnlyTheForms) {
  speak(AppLanguage::english, englishLocale());
  auto english = seatNamesForSeed(0, settings_);
  speak(AppLanguage::russian, russianLocale());
  auto russian = seatNamesForSeed(0, settings_);
  EXPECT_EQ(russian[0], "Вы");
  EXPECT_EQ(russian[1], "Гулливер");
  EXPECT_EQ(russian[2], "Ланселот");
  EXPECT_EQ(english[1], "Gulliver");
}

TEST_F(SeatNamesTest, TheListHoldsDistinctFormsOfBothLanguages) {
  std::set<std::string> english, russian;
  for (const NicknameEntry& e : nicknameList()) {
    english.insert(e.english);
    russian.insert(e.russian);
  }
  // A set drops repeats, so one duplicate among the 45 would leave 44.
  EXPECT_EQ(english.size(), 45u);
  EXPECT_EQ(russian.size(), 45u);
}

}  // namespace
}  // namespace vellisar
