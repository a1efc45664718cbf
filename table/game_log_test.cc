/*
 * Checks the log through its public calls: when a reset keeps or clears entries, how deals are
 * numbered and replaced, and what text the entry builders give. Entries are rendered only when
 * `texts` is called, with whichever strings are loaded then, which lets one test read the same log
 * in two languages.
 */
#include "table/game_log.h"

#include <gtest/gtest.h>

#include "l10n/app_strings.h"

namespace vellisar {
namespace {

using Hands = std::array<std::vector<Card>, 3>;

const Card kAceHearts{Suit::hearts, Rank::ace};
const Card kTenClubs{Suit::clubs, Rank::ten};
const Card kNineSpades{Suit::spades, Rank::nine};
const Card kQueenDiamonds{Suit::diamonds, Rank::queen};

class GameLogTest : public ::testing::Test {
 protected:
  // The strings are loaded globally, so each test starts in English and `TearDown` clears them,
  // even after a test that switched language.
  void SetUp() override { AppStrings::load(englishLocale()); }
  void TearDown() override { AppStrings::resetForTesting(); }
  std::vector<std::string> texts() const { return log_.texts(AppStrings::current()); }
  GameLog log_;
};

TEST_F(GameLogTest, ResetKeepsTheSameMatchUnlessForced) {
  int told = 0;
  log_.addListener([&] { ++told; });
  log_.reset(GameLog::keyForSeed(7), 0, true);
  log_.add(logPass("Ann"));
  log_.reset(GameLog::keyForSeed(7), 3, false);
  EXPECT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.dealCounter(), 0);
  // The forced reset and the added entry account for the two; the unforced reset with the same key
  // notifies nobody and ignores its base of 3.
  EXPECT_EQ(told, 2);
  log_.reset(GameLog::keyForSeed(7), 3, true);
  EXPECT_TRUE(log_.entries().empty());
  log_.add(logPass("Ann"));
  log_.reset(GameLog::keyForSeed(8), 0, false);
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_NE(GameLog::uniqueKey(), GameLog::uniqueKey());
}

TEST_F(GameLogTest, DealHeadingsCountFromTheBaseAndAShownDealKeepsOneCopy) {
  log_.reset(GameLog::keyForSeed(1), 4, false);
  const Hands first{{{kAceHearts}, {kTenClubs}, {kNineSpades}}};
  const Hands second{{{kTenClubs}, {kAceHearts}, {kNineSpades}}};
  log_.appendDeal(first, {kQueenDiamonds});
  log_.add(logBid("Ann", 100));
  log_.appendDeal(first, {kQueenDiamonds});
  log_.add(logPass("Ann"));
  // The base of 4 makes the first deal number 5. Showing it again removes its heading and Ann's
  // bid and writes the heading anew under the same number, so only the later pass follows it.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Deal 5", "Ann passed"}));
  log_.appendDeal(second, {kQueenDiamonds});
  EXPECT_EQ(texts(), (std::vector<std::string>{"Deal 5", "Ann passed", "Deal 6"}));
  EXPECT_EQ(log_.entries()[0].kind, GameLogKind::deal);
  // The widow belongs to the signature: the same hands with another widow are a new deal.
  log_.appendDeal(second, {kAceHearts});
  // Three distinct deals counted from 4; the repeated one did not add to the count.
  EXPECT_EQ(log_.dealCounter(), 7);
}

TEST_F(GameLogTest, ALanguageSwitchRebuildsLabelsAndNotesButNotNamesOrDeltas) {
  log_.reset(GameLog::keyForSeed(1), 0, true);
  log_.appendDeal(Hands{}, {});
  log_.add(logYourCards({kAceHearts, kTenClubs, kQueenDiamonds}));
  log_.add(logPlayed("Ann", kNineSpades));
  // Adds three lines, at indices 3 to 5: the score, the bolt and the note.
  for (auto& line : logSeatScoreLines("Bob", -120, 40, true, ScoreEvent::trap)) log_.add(line);
  log_.add(logScore("Ann", 0, 0));
  log_.add(logScore("Ann", 25, 125));
  log_.add(logMarriage("Ann", Suit::hearts, 100));
  EXPECT_EQ(texts(),
            (std::vector<std::string>{
                "Deal 1", "Your cards: A♥ 10♣ Q♦", "Ann played 9♠", "Bob: −120, total 40",
                "Bob took no tricks: a bolt", "Bob: Trap — score reset to zero", "Ann: 0, total 0",
                "Ann: +25, total 125", "Ann declared a marriage of ♥ (+100)"}));
  EXPECT_EQ(log_.entries()[3].kind, GameLogKind::score);
  EXPECT_EQ(log_.entries()[2].kind, GameLogKind::move);

  AppStrings::load(russianLocale());
  // No entry was added since the English check; the same builders now run with the Russian
  // strings, so ranks change while the name and the delta stay.
  auto russian = texts();
  EXPECT_EQ(russian[0], "Раздача 1");
  EXPECT_NE(russian[1].find("Т♥ 10♣ Д♦"), std::string::npos) << russian[1];
  EXPECT_NE(russian[3].find("Bob"), std::string::npos);
  EXPECT_NE(russian[3].find("−120"), std::string::npos);
  EXPECT_EQ(russian[5], "Bob: Ловушка — счёт обнулён");
}

TEST_F(GameLogTest, NoteLessSeatsWriteNoNote) {
  EXPECT_FALSE(logRoundNote("Ann", ScoreEvent::none).has_value());
  // Without a bolt or an event, the score line is the only one left.
  EXPECT_EQ(logSeatScoreLines("Ann", 5, 5, false, ScoreEvent::none).size(), 1u);
}

}  // namespace
}  // namespace vellisar
