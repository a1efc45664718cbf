/*
 * Checks the rollout's moves, scoring and undo against known answers. One test plays random full
 * deals to the end, tries and takes back the moves open at each turn, then unwinds the whole deal
 * to its start. The others build single positions by hand, mostly from tables of named cases, and
 * compare exact move codes, trick winners or points. Small helpers turn card text into the masks
 * and codes of RolloutState, so that the cases read as cards.
 */
#include "players/rollout_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/card_text.h"

namespace vellisar {
namespace {

// Sets one bit per card in the entry of its suit, so the order of the text does not matter: "QS
// KS" gives 4 | 8 = 12 in entry 0 and leaves the other suits at 0.
SuitMasks masks(std::string_view text) {
  SuitMasks m{};
  for (Card c : testing::cards(text)) m[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
  return m;
}

// A code is suit x 6 + rank, so AH is 3 x 6 + 5 = 23.
int code(std::string_view text) { return testing::card(text).code(); }
// Adding 24 marks a lead that also declares the marriage: KC is 9 when plain and 33 when
// declaring.
int declaring(std::string_view text) { return code(text) + 24; }

// Copies only the codes within the list's size: legalMoves may leave leftover codes beyond it,
// which must not enter a comparison.
std::vector<int> moves(const RolloutState& p) {
  const MoveList list = p.legalMoves();
  return std::vector<int>(list.begin(), list.end());
}

// Compares whole states with operator==, so a field that apply changes and undo forgets shows up
// here. The fixed seed brings a failing deal back on the next run.
TEST(RolloutStateTest, ApplyThenUndoRestoresEveryFieldOverWholeRandomDeals) {
  std::mt19937 rng(7);
  int marriages = 0;
  int fourAces = 0;
  int tricks = 0;
  for (int deal = 0; deal < 400; ++deal) {
    std::vector<int> deck(24);
    for (int i = 0; i < 24; ++i) deck[i] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    if (deal % 4 == 0) {
      // Put all four aces in seat 0's hand so the bonus comes up.
      for (int suit = 0; suit < 4; ++suit) {
        auto ace = std::find(deck.begin(), deck.end(), suit * 6 + 5);
        // Swapping keeps the deck a permutation of the 24 cards. Places 0 to 3 belong to seat 0,
        // and the swap for a later suit does not disturb an ace already placed.
        std::iter_swap(ace, deck.begin() + suit);
      }
    }
    RolloutState p;
    // Each run of eight places is one seat's hand. Card 23 at place 9, for example, sets bit 5 of
    // hands[1][3].
    for (int i = 0; i < 24; ++i) p.hands[i / 8][deck[i] / 6] |= 1 << (deck[i] % 6);
    // The four-aces bonus is on in about three deals of four, the other rules in about half.
    p.rules = {rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0, rng() % 4 != 0};
    p.contract = 100 + 5 * static_cast<int>(rng() % 20);
    p.declarer = static_cast<int>(rng() % 3);
    p.leader = static_cast<int>(rng() % 3);
    const RolloutState start = p;

    std::vector<MoveUndo> undos;
    while (!p.isOver()) {
      const std::vector<int> legal = moves(p);
      ASSERT_FALSE(legal.empty());
      // Trying all the open moves, not just the one played, takes apply and undo through
      // declarations and trick ends that the deal itself passes by.
      for (int m : legal) {
        const RolloutState before = p;
        const MoveUndo u = p.apply(m);
        marriages += u.marriageAdded > 0;
        fourAces += u.fourAcesAdded > 0;
        p.undo(u);
        ASSERT_EQ(p, before) << "deal " << deal << " move " << m;
      }
      const MoveUndo u = p.apply(legal[rng() % legal.size()]);
      tricks += u.completedTrick;
      undos.push_back(u);
    }
    // A suit is worth 0 + 2 + 3 + 4 + 10 + 11 = 30, so four suits make 120. Marriages and the aces
    // bonus go to marriagePoints and do not disturb this sum.
    EXPECT_EQ(p.trickPoints[0] + p.trickPoints[1] + p.trickPoints[2], 120);
    EXPECT_EQ(p.tricksDone, 8);
    // Newest first: a record holds the trump, leader and trick from just before its own move, so
    // it fits only the position which that move left.
    while (!undos.empty()) {
      p.undo(undos.back());
      undos.pop_back();
    }
    ASSERT_EQ(p, start) << "deal " << deal;
  }
  // Without these two checks the test could pass on deals in which no marriage or bonus ever came
  // up.
  EXPECT_GT(marriages, 0);
  EXPECT_GT(fourAces, 0);
  EXPECT_EQ(tricks, 400 * 8);
}

TEST(RolloutStateTest, LegalMovesFollowTheRules) {
  struct Case {
    const char* name;
    SimRules rules;
    const char* hand;  // of seat 1, which moves
    int leader;
    std::vector<const char*> trick;  // cards already played from the leader on
    int trump;
    int trumpDeclarer;
    int tricksDone;
    // In code order, by suit and then by rank, because the vectors are compared element by
    // element.
    std::vector<int> expected;
  };
  const SimRules none{};
  const SimRules mustTrump{false, false, true, false};
  const SimRules forbidBorrowed{false, true, false, false};
  const int hearts = 3;
  const Case cases[] = {
      {"follows the led suit",
       mustTrump,
       "9S AS 9H 10C",
       0,
       {"KS"},
       hearts,
       0,
       1,
       {code("9S"), code("AS")}},
      {"void must trump",
       mustTrump,
       "9C AD 9H JH",
       0,
       {"KS"},
       hearts,
       0,
       1,
       {code("9H"), code("JH")}},
      {"void without the duty plays anything",
       none,
       "9C AD 9H",
       0,
       {"KS"},
       hearts,
       0,
       1,
       {code("9C"), code("AD"), code("9H")}},
      {"void and no trumps plays anything",
       mustTrump,
       "9C AD",
       0,
       {"KS"},
       hearts,
       0,
       1,
       {code("9C"), code("AD")}},
      {"borrowed trump not led beside another suit",
       forbidBorrowed,
       "9C AH",
       1,
       {},
       hearts,
       0,
       1,
       {code("9C")}},
      {"borrowed trump led when holding trumps only",
       forbidBorrowed,
       "AH 9H",
       1,
       {},
       hearts,
       0,
       1,
       {code("9H"), code("AH")}},
      {"the trump declarer leads its trump",
       forbidBorrowed,
       "9C AH",
       1,
       {},
       hearts,
       1,
       1,
       {code("9C"), code("AH")}},
      {"first trick leads king and queen plainly",
       none,
       "QS KS 9D",
       1,
       {},
       kNone,
       kNone,
       0,
       {code("QS"), code("KS"), code("9D")}},
      {"later tricks offer them only declaring",
       none,
       "QS KS 9D",
       1,
       {},
       kNone,
       kNone,
       1,
       {declaring("QS"), declaring("KS"), code("9D")}},
      {"first trick declares with trumps from the first move",
       {true, false, false, false},
       "QS KS",
       1,
       {},
       kNone,
       kNone,
       0,
       {declaring("QS"), declaring("KS")}},
      {"a lone king is plain", none, "KS QD", 1, {}, kNone, kNone, 2, {code("KS"), code("QD")}},
      {"a follower never declares",
       none,
       "QS KS",
       0,
       {"AS"},
       kNone,
       kNone,
       2,
       {code("QS"), code("KS")}},
  };
  for (const Case& c : cases) {
    RolloutState p;
    p.rules = c.rules;
    // The other hands can stay empty, as legalMoves reads only the hand of the seat to move.
    p.hands[1] = masks(c.hand);
    p.leader = c.leader;
    p.trump = c.trump;
    p.trumpDeclarer = c.trumpDeclarer;
    p.tricksDone = c.tricksDone;
    for (std::size_t i = 0; i < c.trick.size(); ++i) {
      // Leader 0 with one card fills seat 0 and leaves seat 1 to move; leader 1 with no card makes
      // seat 1 lead. The modulo wraps past seat 2.
      p.trickCards[(c.leader + static_cast<int>(i)) % 3] = code(c.trick[i]);
    }
    // Stops the test on a badly built case, which would otherwise list the moves of an empty hand.
    ASSERT_EQ(p.seatToMove(), 1) << c.name;
    EXPECT_EQ(moves(p), c.expected) << c.name;
  }
}

// Needs no hands: the winner follows from the three cards, the leader and the trump alone.
TEST(RolloutStateTest, TrickWinnerIsHighestTrumpElseHighestOfTheLedSuit) {
  struct Case {
    const char* name;
    int trump;
    const char* cards[3];  // seats 0, 1, 2
    int leader;
    int winner;
  };
  const Case cases[] = {
      {"ten beats king", kNone, {"KS", "10S", "AD"}, 0, 1},
      {"ace beats ten", kNone, {"10S", "9S", "AS"}, 0, 2},
      {"a third suit never wins", kNone, {"9S", "AD", "AH"}, 0, 0},
      {"a trump beats the lead", 3, {"AS", "9H", "10S"}, 0, 1},
      {"the higher trump wins", 3, {"AS", "9H", "JH"}, 0, 2},
      {"the leader's trump holds", 0, {"9H", "AS", "9S"}, 1, 1},
      {"order starts at the leader", kNone, {"AS", "9S", "KS"}, 2, 0},
  };
  for (const Case& c : cases) {
    RolloutState p;
    p.trump = c.trump;
    p.leader = c.leader;
    // Filled by seat, not by order of play: with leader 2, the KS of seat 2 is the card led and
    // the AS of seat 0 beats it.
    for (int s = 0; s < 3; ++s) p.trickCards[s] = code(c.cards[s]);
    EXPECT_EQ(p.trickWinner(), c.winner) << c.name;
  }
}

// Follows one deal through a plain trick and then a declaring lead. Six cards a seat are enough,
// since apply does not ask for a full deal, and the default leader 0 makes seat 0 begin.
TEST(RolloutStateTest, ApplyScoresDeclarationsBonusesAndTricks) {
  RolloutState p;
  p.rules = {false, false, true, true};
  p.hands[0] = masks("AS AC AD AH KC QC");
  p.hands[1] = masks("9S JS QS 9C JC 10C");
  p.hands[2] = masks("10S KS 9D JD QD KD");
  p.tricksDone = 0;

  // First trick: no bonus yet without trumps from the first move.
  MoveUndo u = p.apply(code("AS"));
  EXPECT_EQ(u.fourAcesAdded, 0);
  EXPECT_EQ(p.marriagePoints[0], 0);
  p.apply(code("9S"));
  u = p.apply(code("KS"));
  EXPECT_TRUE(u.completedTrick);
  EXPECT_EQ(u.winner, 0);
  // The ace brings 11, the nine 0 and the king 4.
  EXPECT_EQ(u.winnerPoints, 15);
  EXPECT_EQ(p.trickPoints[0], 15);
  EXPECT_EQ(p.leader, 0);
  EXPECT_EQ(p.tricksDone, 1);
  EXPECT_EQ(p.trickCards, (std::array<int, 3>{kNone, kNone, kNone}));

  // Seat 0 no longer holds all four aces, so only the marriage scores.
  EXPECT_EQ(moves(p), (std::vector<int>{declaring("QC"), declaring("KC"), code("AC"), code("AD"),
                                        code("AH")}));
  u = p.apply(declaring("KC"));
  EXPECT_EQ(u.marriageAdded, 60);
  EXPECT_EQ(p.trump, 1);
  EXPECT_EQ(p.trumpDeclarer, 0);
  // The marriage counts as soon as it is led, before the trick is complete.
  EXPECT_EQ(p.marriagePoints[0], 60);
  // The follower follows the new trump suit.
  EXPECT_EQ(moves(p), (std::vector<int>{code("9C"), code("JC"), code("10C")}));
}

TEST(RolloutStateTest, FourAcesBonusWhenTheLeaderHoldsThemAll) {
  struct Case {
    const char* name;
    SimRules rules;
    int tricksDone;
    const char* hand;
    int bonus;
  };
  const Case cases[] = {
      {"after the first trick", {false, false, false, true}, 1, "AS AC AD AH", 200},
      {"first trick with trumps from the first move",
       {true, false, false, true},
       0,
       "AS AC AD AH",
       200},
      {"first trick without", {false, false, false, true}, 0, "AS AC AD AH", 0},
      {"rule off", {true, false, false, false}, 1, "AS AC AD AH", 0},
      {"three aces", {true, false, false, true}, 1, "AS AC AD 9H", 0},
  };
  for (const Case& c : cases) {
    RolloutState p;
    p.rules = c.rules;
    p.tricksDone = c.tricksDone;
    p.hands[0] = masks(c.hand);
    const RolloutState before = p;
    // The bonus test runs before the card leaves the hand, so the ace being led still counts as
    // one of the four.
    const MoveUndo u = p.apply(code("AS"));
    EXPECT_EQ(u.fourAcesAdded, c.bonus) << c.name;
    EXPECT_EQ(p.marriagePoints[0], c.bonus) << c.name;
    p.undo(u);
    EXPECT_EQ(p, before) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
