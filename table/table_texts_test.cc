/*
 * Compares the finished texts with the English catalogue's wording, then switches to Russian to
 * show that a text built earlier does not change. The current catalogue is global state, so the
 * fixture loads it before each test and resets it afterwards.
 */
#include "table/table_texts.h"

#include <gtest/gtest.h>

#include <vector>

#include "l10n/app_strings.h"

namespace vellisar {
namespace {

class TableTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppStrings::load(englishLocale()); }
  void TearDown() override { AppStrings::resetForTesting(); }
  // Indexed by seat, so seat 2 is Alice. Entry 0 keeps the indices right; the expected texts for
  // seat 0 contain no name from here.
  std::vector<std::string> names_{"You", "Merlin", "Alice"};
};

TEST_F(TableTextsTest, SeatZeroNamesNobody) {
  struct Case {
    std::string seat0, seat2;
  };
  // Row i is compared with row i of `expected`, so a new banner goes into both tables at the same
  // place.
  const Case cases[] = {
      {marriageBanner(0, names_, Suit::hearts, 100), marriageBanner(2, names_, Suit::hearts, 100)},
      {playingBanner(0, names_, 120), playingBanner(2, names_, 120)},
      {playsDarkBanner(0, names_), playsDarkBanner(2, names_)},
      {backedOutBanner(0, names_), backedOutBanner(2, names_)},
      {gaveUpBanner(0, names_), gaveUpBanner(2, names_)},
      {cardReceivedBanner(0, names_), cardReceivedBanner(2, names_)},
      {fourAcesBanner(0, names_), fourAcesBanner(2, names_)},
  };
  const char* expected[][2] = {
      {"Marriage: Hearts (+100)", "Alice: Hearts marriage, +100"},
      {"You play 120", "Alice plays 120"},
      {"You are playing dark", "Alice is playing dark"},
      {"You backed out of the dark game", "Alice backed out of the dark game"},
      {"You gave up the hand", "Alice gave up the hand"},
      {"You receive a card", "Alice receives a card"},
      {"Four aces: +200", "Alice: four aces, +200"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].seat0, expected[i][0]);
    EXPECT_EQ(cases[i].seat2, expected[i][1]);
  }
}

TEST_F(TableTextsTest, CountsBubblesAndSeatlessBanners) {
  // One and two cards together check that the catalogue picks the singular and the plural.
  EXPECT_EQ(giveAwayBanner(1), "Give away 1 more card");
  EXPECT_EQ(giveAwayBanner(2), "Give away 2 more cards");
  EXPECT_EQ(bidBubble(115), "115");
  EXPECT_EQ(passBubble(), "Pass");
  EXPECT_EQ(contractBubble(120, false), "120");
  EXPECT_EQ(contractBubble(120, true), "120 dark");
  EXPECT_EQ(redealBanner(), "Four nines — the hand is dealt again");
  EXPECT_EQ(goldenDealBanner(), "Golden deal — everything counts double");
}

TEST_F(TableTextsTest, AFinishedTextKeepsItsLanguage) {
  const std::string shown = playingBanner(1, names_, 100);
  // Replaces the current catalogue while `shown` owns its characters. The same call now gives
  // another text, but a bid is digits only and stays "100".
  AppStrings::load(russianLocale());
  EXPECT_EQ(shown, "Merlin plays 100");
  EXPECT_NE(playingBanner(1, names_, 100), shown);
  EXPECT_EQ(bidBubble(100), "100");
}

}  // namespace
}  // namespace vellisar
