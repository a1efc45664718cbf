/*
 * Pins the generator's number sequence, the shuffle built on it, the cut into hands and the
 * reshuffle rules. The generator tests come first because the shuffle tests lean on them: a replay
 * is compared by generator state, and the swap count follows from the first number of seed 0. The
 * agreement cases edit one plain deal.
 */
#include "game/shuffle.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::cards;

TEST(LcgRandomTest, SeedZeroGivesTheKnownSequence) {
  LcgRandom random(0);
  for (int expected : {38, 7719, 21238, 2437, 8855}) EXPECT_EQ(random.next(), expected);
  // Seeds that differ by 2^32 start the same sequence, since the low 32 bits alone count.
  EXPECT_EQ(LcgRandom(0).next(), LcgRandom(uint64_t{1} << 32).next());
}

TEST(LcgRandomTest, StateWrapsAndKeepsTheLowBits) {
  LcgRandom random;
  random.setState(0xFFFFFFFFull);
  random.next();
  // 0xFFFFFFFF acts as -1 modulo 2^32, so the next state is 2531011 - 214013 = 2316998.
  EXPECT_EQ(random.state(), static_cast<uint32_t>(0xFFFFFFFFull * 214013u + 2531011u));
  random.setState(0x1234'0000'0005ull);
  EXPECT_EQ(random.state(), 5u);
}

TEST(LcgRandomTest, SeatSeedsUseUnsignedArithmetic) {
  EXPECT_EQ(seatSeed(1000, 1), 31001u);
  EXPECT_EQ(seatSeed(1000, 3), 31003u);
  // A seed near the top of the range wraps instead of overflowing.
  const uint64_t big = 0xFFFF'FFFF'FFFF'FFFFull;
  // The top value acts as -1, so this is -31 + 2 = -29 modulo 2^32.
  EXPECT_EQ(seatSeed(big, 2), static_cast<uint32_t>(big * 31u + 2u));
  // A negative stored seed is its two's complement.
  EXPECT_EQ(seatSeed(static_cast<uint64_t>(int64_t{-1}), 1), static_cast<uint32_t>(-31 + 1));
}

TEST(ShuffleTest, FirstShuffleOfSeedZeroMakes998Swaps) {
  LcgRandom random(0);
  const auto deck = newDeck();
  const auto shuffled = shuffleCards(deck, random);
  // One draw for the count and two per swap.
  LcgRandom reference(0);
  // The first draw of seed 0 is 38, hence 38 + 960 = 998 swaps and 1997 draws in all.
  for (int i = 0; i < 1 + 2 * 998; ++i) reference.next();
  EXPECT_EQ(random.state(), reference.state());
  EXPECT_TRUE(isFullDeck(shuffled));
  EXPECT_NE(shuffled, deck);
  EXPECT_EQ(deck, newDeck());  // the given deck is left as it was
}

TEST(ShuffleTest, ASeedFixesTheOrder) {
  LcgRandom a(77), b(77);
  EXPECT_EQ(shuffleCards(newDeck(), a), shuffleCards(newDeck(), b));
}

TEST(ShuffleTest, DealFromDeckSplitsSevensAndTheWidow) {
  const auto deck = newDeck();
  const Deal deal = dealFromDeck(deck);
  // A new deck holds six cards a suit, so the seventh card of the first hand is already a club.
  EXPECT_EQ(deal.hands[0], cards("9S JS QS KS 10S AS 9C"));
  EXPECT_EQ(deal.hands[2], cards("QD KD 10D AD 9H JH QH"));
  EXPECT_EQ(deal.widow, cards("KH 10H AH"));
  EXPECT_THROW(dealFromDeck(deck, 4), StateError);
}

TEST(ShuffleTest, AcceptsOrRejectsADealByTheAgreements) {
  // The third hand is the poorest at 11 + 10 + 4 + 3 + 2 = 30 points, which is why the floor cases
  // below use 30 and 31.
  const Deal plain{{cards("AS 10S KS QS JS 9C JC"), cards("AC 10C KC QC AD 10D KD"),
                    cards("9D 9H AH 10H KH QH JH")},
                   cards("9S QD JD")};
  struct Case {
    const char* name;
    std::function<void(Agreements&, Deal&)> change;
    bool accepted;
  };
  const Case cases[] = {
      {"one nine in the widow", [](Agreements&, Deal&) {}, true},
      {"two nines in the widow", [](Agreements&, Deal& d) { std::swap(d.widow[1], d.hands[0][5]); },
       false},
      {"two nines in the widow allowed",
       [](Agreements& r, Deal& d) {
         r.reshuffleOnTwoNinesInWidow = false;
         // Trades the queen of diamonds for the nine of clubs, so the widow holds two nines.
         std::swap(d.widow[1], d.hands[0][5]);
       },
       true},
      {"four nines in a hand",
       [](Agreements&, Deal& d) {
         // Some cards now appear twice in the deal; isAcceptableDeal looks at nines and points,
         // not at whether the deck is full.
         d.hands[1] = cards("9S 9C 9D 9H AD 10D KD");
         d.widow = cards("AC 10C KC");
       },
       false},
      {"four nines earn the bonus instead",
       [](Agreements& r, Deal& d) {
         r.fourNinesBonus = true;
         d.hands[1] = cards("9S 9C 9D 9H AD 10D KD");
         d.widow = cards("AC 10C KC");
       },
       true},
      {"a hand below the point floor",
       [](Agreements& r, Deal&) { r.minHandPointsBeforeReshuffle = 31; }, false},
      {"every hand at the point floor",
       [](Agreements& r, Deal&) { r.minHandPointsBeforeReshuffle = 30; }, true},
  };
  for (const auto& c : cases) {
    Agreements rules;
    // Each case edits its own copy, so no change leaks into the next.
    Deal deal = plain;
    c.change(rules, deal);
    EXPECT_EQ(isAcceptableDeal(deal, rules), c.accepted) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
