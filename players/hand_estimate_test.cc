#include "players/hand_estimate.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::cards;

HandMasks masksOf(const char* text) { return HandMasks::of(cards(text)); }

TEST(WinnerTableTest, LevelsDifferOnlyWhereTheTableSays) {
  struct Case {
    int mask;
    int level0, level1, level2;
  };
  const Case cases[] = {
      {15, 0, 8, 12},       {17, 0, 0, 16},   {20, 0, 0, 16},   {23, 0, 16, 16},  {27, 16, 18, 18},
      {39, 32, 32 | 6, 38}, {49, 48, 48, 49}, {50, 48, 48, 50}, {52, 48, 48, 52}, {47, 47, 47, 47},
      {28, 24, 24, 24},     {63, 63, 63, 63}, {7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winnerTable(0, c.mask), c.level0) << c.mask;
    EXPECT_EQ(winnerTable(1, c.mask), c.level1) << c.mask;
    EXPECT_EQ(winnerTable(2, c.mask), c.level2) << c.mask;
  }
  int differences = 0;
  for (int m = 0; m < 64; ++m) differences += winnerTable(1, m) != winnerTable(0, m);
  EXPECT_EQ(differences, 4);
  differences = 0;
  for (int m = 0; m < 64; ++m) differences += winnerTable(2, m) != winnerTable(0, m);
  EXPECT_EQ(differences, 13);
  EXPECT_THROW(winnerTable(3, 0), std::out_of_range);
  EXPECT_THROW(winnerTable(-1, 0), std::out_of_range);
}

TEST(HandEstimateTest, SequenceWinnersCountTheWholeSuitOnlyWhenTheRunOutnumbersTheRest) {
  EXPECT_EQ(sequenceWinners(0b110000), 0b110000);  // A 10: the run is the holding
  EXPECT_EQ(sequenceWinners(0b110001), 0b110000);  // A 10 9: run 2 < 3 out
  EXPECT_EQ(sequenceWinners(0b111000), 0b111000);  // A 10 K: run 3, 3 out
  EXPECT_EQ(sequenceWinners(0b011000), 0);         // no ace, no run
  EXPECT_EQ(sequenceWinners(0b111101), 0b111101);  // run 4 beats the two out
  EXPECT_EQ(rankOfBit(32), 5);
  EXPECT_THROW(rankOfBit(3), std::invalid_argument);
}

TEST(HandEstimateTest, ExactWinnersWantedForAShortTopWithAWeakSuit) {
  // Clubs J alone: no queen or king, 6 - 0 - 1 > 1.
  const HandMasks weak = masksOf("AS 10S KS QS AH JC 9D 10D");
  EXPECT_TRUE(exactWinnersWanted(weak, {0, 0}, {1, 0}));
  // Too many top cards: A 10 K Q of spades, A 10 of hearts.
  const HandMasks top = masksOf("AS 10S KS QS AH 10H JC 9D");
  EXPECT_FALSE(exactWinnersWanted(top, {0, 0}, {1, 0}));
  // Every short suit holds a queen or king: nothing is weak.
  const HandMasks covered = masksOf("AS KC QD KH QH 9S 10S JS");
  EXPECT_FALSE(exactWinnersWanted(covered, {0, 0}, {1, 0}));
}

TEST(HandEstimateTest, CapturesTheLowestCardsOutAndCountsASolidMarriage) {
  // Level 0: spades A 10 K Q win (28), the heart ace (11); ten captures of the lowest cards out
  // (two nines, four jacks, three queens, a king = 21); the spade marriage is solid (40).
  const HandEstimate e = estimateHand(false, false, masksOf("AS 10S KS QS AH 9C 9D"), 0);
  EXPECT_EQ(e.points, 100);
  EXPECT_EQ(e.trump, 0);
  // A marriage that is not solid waits for an ace somewhere in the hand.
  const HandEstimate noAce = estimateHand(false, false, masksOf("KH QH 9S JS 9C JC 9D"), 0);
  EXPECT_EQ(noAce.trump, 3);
  const HandEstimate withAce = estimateHand(false, false, masksOf("KH QH AS JS 9C JC 9D"), 0);
  EXPECT_EQ(withAce.trump, 3);
  EXPECT_GE(withAce.points - noAce.points, 100);
}

TEST(HandEstimateTest, FourAcesCountWithATenOrTrumpsFromTheFirstMove) {
  const HandMasks aces = masksOf("AS AC AD AH 9S 9C JD");
  const int plain = estimateHand(false, false, aces, 0).points;
  EXPECT_EQ(estimateHand(false, true, aces, 0).points, plain);
  EXPECT_EQ(estimateHand(false, true, aces, 0, {.trumpsFromFirstMove = true}).points, plain + 200);
  const HandMasks withTen = masksOf("AS AC AD AH 10S 9C JD");
  EXPECT_EQ(estimateHand(false, true, withTen, 0).points,
            estimateHand(false, false, withTen, 0).points + 200);
}

TEST(HandEstimateTest, BiddingDrawsAndCaps) {
  // A hand with a trump: one draw, and a second only when the first is 7 to 9 mod 10.
  const HandMasks hand = masksOf("AS 10S KS QS AH 9C 9D");
  for (uint32_t seed = 0; seed < 40; ++seed) {
    LcgRandom rng(seed);
    LcgRandom probe(seed);
    const int first = probe.next();
    int expected = 100;
    if (first % 10 < 7) {
      expected += 11;
    } else {
      expected += probe.next() % 20;
    }
    expected = std::min(expected, 40 + 120);
    EXPECT_EQ(estimateHand(true, false, hand, 0, {.rng = &rng}).points, expected) << seed;
    EXPECT_EQ(rng.state(), probe.state()) << seed;
  }
  // Without a marriage the cap is 120.
  LcgRandom rng(5);
  EXPECT_LE(estimateHand(true, false, masksOf("AS 10S AC 10C AD 10D AH"), 2, {.rng = &rng}).points,
            120);
}

TEST(BidEvaluatorTest, ChooseBid) {
  const BidEvaluator evaluator(2);
  const HandMasks married = masksOf("KH QH AS JS 9C JC 9D");  // ceiling 220
  const HandMasks plain = masksOf("AS 10S AC 9C JC 9D JD");   // ceiling 120
  // Nobody has bid: 100 and no draw.
  LcgRandom rng(1);
  EXPECT_EQ(evaluator.chooseBid(0, 0, false, married, true, rng), 100);
  EXPECT_EQ(rng.state(), LcgRandom(1).state());
  // Strength reaches the next step: always 5 above.
  EXPECT_EQ(evaluator.chooseBid(150, 110, false, plain, false, rng), 115);
  // Over the ceiling without a marriage: pass, no draw.
  const uint32_t before = rng.state();
  EXPECT_EQ(evaluator.chooseBid(100, 120, false, plain, false, rng), std::nullopt);
  EXPECT_EQ(rng.state(), before);
  // A marriage and a draw of 7 mod 10 at level 2: 120 whatever the strength and the high.
  uint32_t seed = 0;
  while (LcgRandom(seed).next() % 10 != 7) ++seed;
  LcgRandom bluff(seed);
  EXPECT_EQ(evaluator.chooseBid(0, 150, false, married, true, bluff), 120);
  // A marriage under 120: an odd second draw bids min(ceiling, 120), an even one passes.
  for (uint32_t s = 0; s < 30; ++s) {
    LcgRandom probe(s);
    const int first = probe.next();
    if (first % 10 == 7) continue;
    const bool odd = probe.next() % 2 == 1;
    LcgRandom r(s);
    EXPECT_EQ(evaluator.chooseBid(0, 110, false, married, true, r),
              odd ? std::optional<int>(120) : std::nullopt)
        << s;
  }
}

TEST(BidEvaluatorTest, StrengthRoundsRemaindersThreeAndFourUp) {
  const BidEvaluator evaluator(0);
  const HandMasks hand = masksOf("AS 10S KS QS AH 9C 9D");
  for (uint32_t seed = 0; seed < 40; ++seed) {
    LcgRandom a(seed);
    LcgRandom b(seed);
    const int d = estimateHand(true, false, hand, 0, {.rng = &a}).points;
    const int s = evaluator.handStrength(hand, b, false);
    EXPECT_EQ(s % 5, 0);
    EXPECT_EQ(s, d % 5 > 2 ? d - d % 5 + 5 : d - d % 5) << seed;
  }
}

}  // namespace
}  // namespace vellisar
