/*
 * Checks the scrambled text tables from the hash and keystream up to the choice of table by
 * language. Small maps of plain texts are scrambled into stored tables, so a test can damage one
 * entry and watch the decoding fail, while the generated tables are compared with the plain text
 * file they come from. The installed selector outlives a single test, so the fixture empties it
 * before and after each test that touches the tables.
 */
#include "l10n/ui_text_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "l10n/ui_text_cipher.h"

namespace vellisar {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The index takes part in the scrambling, since the keystream comes from the label built from it.
// Bytes moved to another index would be unscrambled with a different keystream.
StoredUiTextTable storedFrom(const std::map<int, std::string>& texts) {
  StoredUiTextTable stored;
  for (const auto& [index, text] : texts) stored[index] = scrambleUiText(index, bytes(text));
  return stored;
}

// The text ends in its own index, so "text " gives "text 5" for entry 5 and a mix-up of entries
// would show. Every index is filled because decoding a whole table raises when one is absent.
std::map<int, std::string> everyEntry(const std::string& text) {
  std::map<int, std::string> out;
  for (int index : kUiTextIndexes) out[index] = text + std::to_string(index);
  return out;
}

// The plain texts as the repository keeps them: index | English | Russian.
void readPlainTexts(std::map<int, std::string>& english, std::map<int, std::string>& russian) {
  std::ifstream in(VELLISAR_UI_TEXTS_PATH);
  ASSERT_TRUE(in) << VELLISAR_UI_TEXTS_PATH;
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    // For a text of nothing but spaces both searches find npos: the first erase empties the
    // string, and npos + 1 wraps to 0, which is a valid start for the second.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // In "7 | Yes | Да" the bars stand at 2 and 8, so the English part is the five characters "
    // Yes " before trimming. stoi stops at the blank after the 7.
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    const int index = std::stoi(line.substr(0, a));
    english[index] = trim(line.substr(a + 1, b - a - 1));
    russian[index] = trim(line.substr(b + 1));
  }
}

class UiTextTableTest : public ::testing::Test {
 protected:
  void SetUp() override { resetUiTextTablesForTesting(); }
  void TearDown() override { resetUiTextTablesForTesting(); }
};

TEST(UiTextCipherTest, HashAndGeneratorVectors) {
  EXPECT_EQ(fnv1a64(bytes("")), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64(bytes("a")), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64(bytes("foobar")), 0x85944171f73967e8ULL);

  // Shifting left 13, right 7 and left 17 takes 1 through 0x2001 and 0x2041 to 0x40822041. The
  // next two lines feed each result back in as the state.
  EXPECT_EQ(xorshift64(1), 0x40822041ULL);
  EXPECT_EQ(xorshift64(0x40822041ULL), 0x100041060c011441ULL);
  EXPECT_EQ(xorshift64(0x100041060c011441ULL), 0x9b1e842f6e862629ULL);
  // The state 0 would stay 0 for ever; it starts from 1 instead.
  EXPECT_EQ(xorshiftKeystream(0, 16), xorshiftKeystream(1, 16));

  const auto seed = uiTextSeedBytes();
  EXPECT_EQ(seed.front(), 0x5d);
  EXPECT_EQ(seed[1], 0x1f);
  EXPECT_EQ(seed.back(), 0x46);
  EXPECT_EQ(uiTextLabel(7), "vlsr7");
  EXPECT_EQ(uiTextLabel(12), "vlsr12");

  // Computed apart from this code: FNV-1a over the seed bytes then the label.
  EXPECT_EQ(uiTextKeyHash("vlsr7"), 0x8da21aab67562108ULL);
  EXPECT_EQ(uiTextKeystream("vlsr7", 8),
            (std::vector<std::uint8_t>{0xfe, 0x5e, 0x25, 0x9c, 0xc6, 0x0e, 0xd2, 0x76}));
  EXPECT_EQ(uiTextKeystream("vlsr12", 4), (std::vector<std::uint8_t>{0x20, 0x1e, 0x27, 0x05}));
}

TEST(UiTextCipherTest, StrictUtf8) {
  const std::vector<std::vector<std::uint8_t>> malformed{
      {0x80},                    // lone continuation byte
      {0xC0, 0x80},              // overlong NUL
      {0xE0, 0x80, 0x80},        // overlong three-byte form
      {0xED, 0xA0, 0x80},        // surrogate
      {0xE2, 0x82},              // cut short
      {0xF4, 0x90, 0x80, 0x80},  // above U+10FFFF
      {0x41, 0xFF},              // never valid
  };
  for (const auto& m : malformed) EXPECT_THROW(decodeUtf8Strictly(m), UiTextFormatException);
  // The accepted samples cover the empty text and sequences of one to four bytes; the last one is
  // U+1F0A1.
  for (std::string_view ok : {"", "ОК", "ёж → «»…", "\xF0\x9F\x82\xA1"}) {
    EXPECT_EQ(decodeUtf8Strictly(bytes(ok)), ok);
  }
}

TEST_F(UiTextTableTest, GeneratedTablesRoundTripThePlainTexts) {
  std::map<int, std::string> english, russian;
  readPlainTexts(english, russian);
  const StoredUiTextTable& first = firstStoredUiTextTable();
  const StoredUiTextTable& second = secondStoredUiTextTable();
  const UiTextTable en = UiTextTable::decode(first);
  const UiTextTable ru = UiTextTable::decode(second);
  for (int index : kUiTextIndexes) {
    const auto entry = static_cast<UiTextEntry>(index);
    EXPECT_EQ(en[entry], english.at(index)) << index;
    EXPECT_EQ(ru[entry], russian.at(index)) << index;
    // An empty text would fail here, as it has no bytes to scramble, so every English text must
    // have at least one character.
    EXPECT_NE(first.at(index), bytes(english.at(index)))
        << "entry " << index << " is not scrambled";
    // The label names the entry, not the table: both use one keystream.
    const auto key = uiTextKeystream(uiTextLabel(index), first.at(index).size());
    for (size_t i = 0; i < key.size(); ++i) {
      // The cast keeps the comparison unsigned: where char is signed, a byte such as 0xE2 would
      // otherwise compare as -30 with 226.
      EXPECT_EQ(first.at(index)[i] ^ key[i], static_cast<std::uint8_t>(english.at(index)[i]));
    }
  }
  // The loop has found every index in both tables, so equal sizes rule out surplus entries.
  EXPECT_EQ(first.size(), kUiTextIndexes.size());
  EXPECT_EQ(second.size(), kUiTextIndexes.size());
}

TEST_F(UiTextTableTest, DecodeErrors) {
  StoredUiTextTable stored = storedFrom(everyEntry("text "));
  // An entry without bytes is a valid empty text, unlike an absent entry, which raises.
  stored[5] = {};
  EXPECT_EQ(decodeUiText(5, stored), "");

  stored.erase(7);
  EXPECT_THROW(decodeUiText(7, stored), std::out_of_range);
  EXPECT_THROW(UiTextTable::decode(stored), std::out_of_range);

  StoredUiTextTable bad = storedFrom(everyEntry("text "));
  // 0xC3 opens a two-byte sequence that ends there. The bytes are scrambled properly, so it is the
  // UTF-8 check that fails.
  bad[12] = scrambleUiText(12, std::vector<std::uint8_t>{0x41, 0xC3});
  EXPECT_THROW(decodeUiText(12, bad), UiTextFormatException);
  // The good table comes first, which shows that both are decoded before the selector is set.
  EXPECT_THROW(installUiTextTables(storedFrom(everyEntry("en ")), bad), UiTextFormatException);
  // Nothing was installed by the failed attempt.
  EXPECT_THROW(uiTextsForLocale(englishLocale()), StateError);
}

TEST_F(UiTextTableTest, SelectorChoosesByLanguageAndNeverDecodesAgain) {
  EXPECT_THROW(uiTextsForLocale(englishLocale()), StateError);
  installUiTextTables();
  const UiTextTable& first = uiTextsForLocale(englishLocale());
  const UiTextTable& second = uiTextsForLocale(russianLocale());
  EXPECT_NE(&first, &second);
  EXPECT_EQ(first[UiTextEntry::menuNewGame], "New Game");
  EXPECT_EQ(second[UiTextEntry::menuNewGame], "Новая игра");

  struct Case {
    Locale locale;
    const UiTextTable* expected;
  };
  // The region has no say: "ru" with UA gets the second table, "en" with RU the first.
  const Case cases[] = {
      {Locale{"ru", std::nullopt, std::nullopt}, &second},
      {Locale{"ru", std::nullopt, "UA"}, &second},
      {Locale{"en", std::nullopt, "RU"}, &first},
      {Locale{"de", std::nullopt, "DE"}, &first},
  };
  for (const auto& c : cases)
    EXPECT_EQ(&uiTextsForLocale(c.locale), c.expected) << c.locale.toString();

  installUiTextTables();  // a second start-up step keeps the records it made
  // The same address means the tables were kept, so references taken before the second call still
  // hold.
  EXPECT_EQ(&uiTextsForLocale(englishLocale()), &first);
}

}  // namespace
}  // namespace vellisar
