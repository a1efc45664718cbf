#include "game/card_belief.h"

#include <gtest/gtest.h>

#include <bit>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

int r(Card c) { return rankOrder(c.rank); }
int s(Card c) { return suitIndex(c.suit); }

bool holds(const CardBelief& b, int seat, Card c) { return b.held[seat][s(c)] & (1 << r(c)); }
bool unplaced(const CardBelief& b, Card c) { return b.pool[s(c)] & (1 << r(c)); }

// known and unseen always count exactly the cards located and unplaced.
void expectConsistent(const SeatBeliefs& beliefs) {
  for (int seat = 0; seat < 3; ++seat) {
    const CardBelief& b = beliefs.belief(seat);
    int pool = 0;
    for (int m : b.pool) pool += std::popcount(static_cast<unsigned>(m));
    EXPECT_EQ(b.unseen, pool) << "belief " << seat;
    for (int t = 0; t < 3; ++t) {
      int held = 0;
      for (int m : b.held[t]) held += std::popcount(static_cast<unsigned>(m));
      EXPECT_EQ(b.known[t], held) << "belief " << seat << " of seat " << t;
    }
  }
}

class SeatBeliefsTest : public ::testing::Test {
 protected:
  SeatBeliefsTest() {
    const Deal deal = Deal::fromDeck(newDeck());
    for (int seat = 0; seat < 3; ++seat) beliefs.noteDealtHand(seat, deal.hands[seat]);
    widow = deal.widow;
  }
  SeatBeliefs beliefs;
  std::vector<Card> widow;  // KH 10H AH
};

TEST_F(SeatBeliefsTest, AfterTheDealEachSeatKnowsItsOwnHand) {
  for (int seat = 0; seat < 3; ++seat) {
    const CardBelief& b = beliefs.belief(seat);
    EXPECT_EQ(b.seat, seat);
    EXPECT_EQ(b.known[seat], 7);
    EXPECT_EQ(b.known[(seat + 1) % 3], 0);
    EXPECT_EQ(b.unseen, 17);
    EXPECT_EQ(b.total, (std::array<int, 3>{7, 7, 7}));
  }
  EXPECT_TRUE(holds(beliefs.belief(0), 0, card("9C")));
  EXPECT_FALSE(unplaced(beliefs.belief(0), card("9C")));
  expectConsistent(beliefs);
}

TEST_F(SeatBeliefsTest, AWidowTakenUnseenIsKnownOnlyToTheDeclarer) {
  beliefs.noteWidowTaken(1, widow, false);
  EXPECT_EQ(beliefs.belief(1).known[1], 10);
  for (int seat : {0, 2}) {
    EXPECT_EQ(beliefs.belief(seat).total[1], 10);
    EXPECT_EQ(beliefs.belief(seat).known[1], 0);
    EXPECT_TRUE(unplaced(beliefs.belief(seat), card("AH")));
  }
  expectConsistent(beliefs);
}

TEST_F(SeatBeliefsTest, ASecretGiftMakesTheThirdSeatForgetTheDeclarersCards) {
  beliefs.noteWidowTaken(1, widow, true);
  EXPECT_TRUE(holds(beliefs.belief(0), 1, card("AH")));
  beliefs.noteGift(1, 2, r(card("AH")), s(card("AH")), false);
  const CardBelief& third = beliefs.belief(0);
  EXPECT_EQ(third.known[1], 0);
  EXPECT_TRUE(unplaced(third, card("AH")));
  EXPECT_TRUE(unplaced(third, card("KH")));
  EXPECT_EQ(third.total, (std::array<int, 3>{7, 9, 8}));
  const CardBelief& receiver = beliefs.belief(2);
  EXPECT_TRUE(holds(receiver, 2, card("AH")));
  EXPECT_FALSE(holds(receiver, 1, card("AH")));
  EXPECT_TRUE(holds(receiver, 1, card("KH")));
  EXPECT_FALSE(holds(beliefs.belief(1), 1, card("AH")));
  EXPECT_TRUE(holds(beliefs.belief(1), 2, card("AH")));
  expectConsistent(beliefs);

  // A shown gift moves the card in every belief.
  beliefs.noteGift(1, 0, r(card("KH")), s(card("KH")), true);
  EXPECT_TRUE(holds(beliefs.belief(2), 0, card("KH")));
  EXPECT_FALSE(holds(beliefs.belief(2), 1, card("KH")));
  expectConsistent(beliefs);
}

TEST_F(SeatBeliefsTest, MarriageAndPlays) {
  // Seat 2 holds QH; give it the widow so it holds the hearts marriage.
  beliefs.noteWidowTaken(2, widow, false);
  beliefs.noteMarriage(2, s(card("KH")));
  EXPECT_TRUE(holds(beliefs.belief(0), 2, card("KH")));
  EXPECT_TRUE(holds(beliefs.belief(0), 2, card("QH")));
  EXPECT_EQ(beliefs.belief(2).known[2], 10);  // nothing new for the declarer
  expectConsistent(beliefs);

  // A known card played leaves held; an unplaced one leaves the pool.
  const int unseenBefore = beliefs.belief(1).unseen;
  beliefs.notePlay(2, s(card("KH")), 2, r(card("KH")), s(card("KH")), s(card("KH")));
  EXPECT_FALSE(holds(beliefs.belief(1), 2, card("KH")));
  EXPECT_EQ(beliefs.belief(1).unseen, unseenBefore);
  EXPECT_EQ(beliefs.belief(1).total[2], 9);
  beliefs.notePlay(2, s(card("KH")), 0, r(card("9S")), s(card("9S")), s(card("KH")));
  EXPECT_EQ(beliefs.belief(1).known[0], 0);
  expectConsistent(beliefs);
}

TEST(CardBeliefTest, VoidInference) {
  // A follower that neither follows nor trumps is void in both suits: their unplaced cards go to
  // the third seat, whatever the trumping rule.
  CardBelief b = CardBelief::forSeat(0);
  for (Card c : cards("9S JS QS")) b.markKnown(0, r(c), s(c));
  b.voidInference(0, 2, 1, 3);
  EXPECT_EQ(b.held[2][0], 0b111000);  // the spades seat 0 does not hold
  EXPECT_EQ(b.held[2][3], kFullSuitMask);
  EXPECT_EQ(b.pool[0], 0);
  EXPECT_EQ(b.pool[3], 0);
  EXPECT_EQ(b.unseen, 24 - 3 - 3 - 6);

  CardBelief trumpLead = CardBelief::forSeat(0);
  trumpLead.voidInference(3, 1, 2, 3);  // the lead was the trump: only that suit
  EXPECT_EQ(trumpLead.held[1][3], kFullSuitMask);
  EXPECT_EQ(trumpLead.held[1][1], 0);

  CardBelief own = CardBelief::forSeat(1);
  own.voidInference(0, 2, 1, std::nullopt);  // its own card: nothing
  EXPECT_EQ(own, CardBelief::forSeat(1));

  // A card placed by inference stays where it was placed when another seat plays it.
  SeatBeliefs beliefs;
  beliefs.notePlay(0, 0, 1, 0, 2, std::nullopt);           // seat 1 plays a diamond to a spade lead
  EXPECT_EQ(beliefs.belief(2).held[0][0], kFullSuitMask);  // seat 2 puts the spades with seat 0
  EXPECT_EQ(beliefs.belief(1).held[0][0], 0);              // the player infers nothing
  beliefs.notePlay(1, 0, 1, 5, 0, std::nullopt);           // yet seat 1 leads the ace of spades
  EXPECT_EQ(beliefs.belief(2).held[0][0], kFullSuitMask);
  EXPECT_EQ(beliefs.belief(2).held[1][0], 0);
}

TEST(CardBeliefTest, ForgetHandAndAssignSuit) {
  CardBelief b = CardBelief::forSeat(0);
  b.markKnown(1, 5, 0);
  b.markKnown(1, 5, 0);  // twice changes nothing
  EXPECT_EQ(b.known[1], 1);
  b.assignSuitTo(0, 2);
  EXPECT_EQ(b.held[2][0], kFullSuitMask & ~(1 << 5));
  b.forgetHand(1);
  EXPECT_EQ(b.pool[0], 1 << 5);
  EXPECT_EQ(b.unseen, 24 - 5);
  b.markGone(1, 5, 0);  // not held any more: nothing
  EXPECT_EQ(b.known[1], 0);
}

TEST(CardBeliefTest, DeliberateSearchFeasible) {
  CardBelief b = CardBelief::forSeat(0);
  b.unseen = 6;
  b.total[1] = 3;  // 6 choose 3 = 20
  EXPECT_TRUE(b.deliberateSearchFeasible(5));
  EXPECT_FALSE(b.deliberateSearchFeasible(6));
  EXPECT_FALSE(b.deliberateSearchFeasible(7));
  EXPECT_FALSE(b.deliberateSearchFeasible(1));
  b.total[1] = 2;  // 15
  EXPECT_FALSE(b.deliberateSearchFeasible(6));
  b.unseen = 4;  // 6
  EXPECT_TRUE(b.deliberateSearchFeasible(6));
  b.total[1] = 5;  // more unknown than unseen
  EXPECT_FALSE(b.deliberateSearchFeasible(4));
}

}  // namespace
}  // namespace vellisar
