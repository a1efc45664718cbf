/*
 * Checks the fixed card-play rules on small hands whose right answer can be worked out by eye.
 * Follow cases are a table of hand, trump and trick, while lead cases also compare the state of
 * the random generator, because the number of draws is part of the behaviour.
 */
#include "players/play_heuristics.h"

#include <gtest/gtest.h>

#include "players/play_test_support.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::playQuestion;

// Deals the played cards round the table from the leader: with leader 0, two cards belong to seats
// 0 and 1.
Trick trickOf(int leader, std::optional<Suit> trump, const char* played) {
  Trick t{leader, trump, {}};
  int seat = leader;
  for (Card c : cards(played)) {
    t.addPlay(seat, c);
    seat = (seat + 1) % 3;
  }
  return t;
}

TEST(PlayHeuristicsTest, Follow) {
  struct Case {
    const char* name;
    const char* hand;
    std::optional<Suit> trump;
    const char* played;  // from seat 0
    const char* answer;
  };
  // In the trump-over-trump case both AH and KH beat QH, and KH is the cheaper. The lone king goes
  // before the ten because a ten ranks above a king, and it is spare because its queen is not in
  // hand.
  const Case cases[] = {
      {"last seat wins as cheaply as it can", "AS 10S QS 9H", std::nullopt, "9S JS", "QS"},
      {"second seat plays its highest winner", "AS 10S QS 9H", std::nullopt, "JS", "AS"},
      {"cannot beat: lowest of the suit", "10S QS 9H", std::nullopt, "AS", "QS"},
      {"trumped already: lowest of the suit", "AS QS", Suit::hearts, "9S 9H", "QS"},
      {"void: the cheapest trump", "AH KH 9H 9C", Suit::hearts, "AS", "9H"},
      {"void: the cheapest trump over a trump", "AH KH 9H 9C", Suit::hearts, "AS QH", "KH"},
      {"void: no higher trump, the cheapest", "KH 9H 9C", Suit::hearts, "AS AH", "9H"},
      {"discards the lowest spare card", "AC KC QC JD 10D", std::nullopt, "AS", "JD"},
      {"a lone king is spare", "KC 10D AD", std::nullopt, "AS", "KC"},
      {"nothing spare: the lowest of all", "AC KC QC", std::nullopt, "AS", "QC"},
  };
  for (const Case& c : cases) {
    const Trick trick = trickOf(0, c.trump, c.played);
    // Seat 0 leads, so the number of cards already played is also the seat to move.
    const int seat = static_cast<int>(trick.plays.size());
    const PlayContext q = playQuestion(seat, cards(c.hand), trick, {7, 7, 7});
    const CardPlay play = kPlayHeuristics.follow(q);
    EXPECT_EQ(play.card, card(c.answer)) << c.name;
    EXPECT_EQ(play.declareMarriage, std::nullopt) << c.name;
  }
}

TEST(PlayHeuristicsTest, MarriageLeadsComeFirstAndDrawNothing) {
  // Both marriages are declarable; hearts is worth more and holds an ace.
  const PlayContext q =
      playQuestion(0, cards("AH KH QH KS QS 10S 9C"), Trick{0, {}, {}}, {7, 7, 7});
  LcgRandom rng(11);
  EXPECT_EQ(kPlayHeuristics.lead(q, rng), (CardPlay{card("QH"), Suit::hearts}));
  // An unchanged state proves that the marriage lead returned before the draw.
  EXPECT_EQ(rng.state(), LcgRandom(11).state());
  // Hearts without an ace or ten gives way to spades with its ten.
  const PlayContext r =
      playQuestion(0, cards("JH KH QH KS QS 10S 9C"), Trick{0, {}, {}}, {7, 7, 7});
  EXPECT_EQ(kPlayHeuristics.lead(r, rng), (CardPlay{card("QS"), Suit::spades}));
}

TEST(PlayHeuristicsTest, LeadsTheTopOfASuitItCommandsElseItsLowest) {
  const std::vector<Card> gone = cards("9S JS QS KS 10S");
  // The answer must be the same whichever suit order the seed picks, since spades are the one suit
  // commanded.
  for (uint32_t seed = 0; seed < 24; ++seed) {
    // The ace of spades is the last spade out; clubs are not commanded.
    const PlayContext q = playQuestion(0, cards("AS 9C JC"), Trick{0, {}, {}}, {3, 3, 3}, gone);
    LcgRandom rng(seed);
    EXPECT_EQ(kPlayHeuristics.lead(q, rng).card, card("AS")) << seed;
    // A second generator with the same seed, advanced once, shows that exactly one number was
    // drawn.
    LcgRandom once(seed);
    once.next();
    EXPECT_EQ(rng.state(), once.state());
  }
  // A higher card is out in each of the three suits, so none is commanded and the lowest rank, 9D,
  // is led.
  const PlayContext weak = playQuestion(0, cards("KS JC 9D"), Trick{0, {}, {}}, {3, 3, 3});
  LcgRandom rng(1);
  EXPECT_EQ(kPlayHeuristics.lead(weak, rng).card, card("9D"));
}

TEST(PlayHeuristicsTest, WithTrumpsOutAMarriageIsDeclaredBeforeASideSuitTop) {
  // Clubs are trump, declared by seat 1, and some are still out; hearts can be declared but has
  // no ace or ten.
  Trick trick{0, Suit::clubs, {}};
  // The ace of spades would be led as a suit top, but it is a side suit while trumps are out and
  // hearts can be declared. The loop finds nothing, and the hearts marriage follows with its
  // queen.
  PlayContext q = playQuestion(0, cards("AS KH QH 9H"), trick, {4, 4, 4}, cards("KC QC"));
  q.trumpDeclarerSeat = 1;
  LcgRandom rng(2);
  EXPECT_EQ(kPlayHeuristics.lead(q, rng), (CardPlay{card("QH"), Suit::hearts}));
}

TEST(PlayHeuristicsTest, Orderings) {
  // Holds two nines, so the first check also covers a tie: 9C is listed before 9H and wins it.
  const std::vector<Card> hand = cards("10S KH 9C AD 9H");
  EXPECT_EQ(lowestByOrder(hand), card("9C"));
  EXPECT_EQ(highestByOrder(hand), card("AD"));
  EXPECT_EQ(cheapestByPoints(cards("KH QS 10C")), card("QS"));
  const PlayContext q = playQuestion(0, cards("KH QH 9S"), Trick{0, {}, {}}, {3, 3, 3});
  // A king of a declarable suit brings its marriage along; the nine below declares nothing.
  EXPECT_EQ(asLeadPlay(q, card("KH")), (CardPlay{card("KH"), Suit::hearts}));
  EXPECT_EQ(asLeadPlay(q, card("9S")), (CardPlay{card("9S"), std::nullopt}));
}

}  // namespace
}  // namespace vellisar
