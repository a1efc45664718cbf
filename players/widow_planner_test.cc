/*
 * Checks how WidowPlanner prices a pair of gifts, settles the contract and picks the pair.
 * keepPenalty and finalContract run through tables whose rows carry a hand written as text and the
 * expected answer. The two tests of plan() go through the whole choice: one compares generators
 * whose first draws differ in parity, the other scores all 45 pairs again and holds them against
 * the plan's pair.
 */
#include "players/widow_planner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;

HandMasks masksOf(const char* text) { return HandMasks::of(cards(text)); }

WidowPlanArguments classic(Points contract, Points ownScore = 0) {
  return WidowPlanArguments::from(Agreements{}, contract, {ownScore, 0, 0}, 0, 0);
}

TEST(WidowPlannerTest, KeepPenalty) {
  struct Case {
    const char* name;
    const char* kept;
    int trump;
    PlannerCard first, second;
    int penalty;
  };
  // first and second are the cards given away as {suit, rank}, with ranks in the order 9, J, Q, K,
  // 10, A: {2, 3} is the king of diamonds.
  const Case cases[] = {
      // 9S, 9C leaving suits of three and two: 7 + 4.
      {"short suits", "AS 10S KS 9H JH QH AC JC", -1, {0, 0}, {1, 0}, 11},
      // Two aces: 10 each, with the suits of three and two they leave.
      {"aces", "9S JS QS KH QH 9C JC 9D", -1, {0, 5}, {1, 5}, 10 + 7 + 10 + 4},
      // The ten while its ace stays: 10; a trump card: 3; a suit emptied: -5.
      {"ten under ace", "AS KS QS JS 9S KH QH 9C", 0, {0, 4}, {2, 0}, 10 + 3 - 5},
      // A king from a suit left without queen or king: 5.
      {"lone king", "AS 10S 9S JH 9H QC KC 9D", -1, {2, 3}, {2, 1}, 5},
      // Queen and king of one suit are a pair: both empty the suit (-5 each, +5 once) and the
      // diamond pair adds 7.
      {"pair", "AS 10S 9S JH 9H QC KC 9C", -1, {2, 2}, {2, 3}, -5 - 5 + 5 + 7},
      // A nine given while no nine is kept: 4, and the two hearts left: 4.
      {"last nine", "AS 10S KS JH QH AC JC KD", -1, {2, 0}, {3, 4}, 4 + 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidowPlanner::keepPenalty(masksOf(c.kept), c.trump, c.first, c.second), c.penalty)
        << c.name;
  }
}

TEST(WidowPlannerTest, FinalContract) {
  const HandMasks strong = masksOf("AS 10S KS QS AH 10H 9C 9D");   // expected 115, ceiling 160
  const HandMasks middling = masksOf("AS 10S 9S 9C JC 9D JD QH");  // expected 25
  // The expected contracts below rest on these estimates, so a changed estimator stops the test
  // here. Integer division rounds down to a multiple of five: 27 would become 25.
  ASSERT_EQ(estimateHand(false, false, strong, 0).points / 5 * 5, 115);
  ASSERT_EQ(estimateHand(false, false, middling, 0).points / 5 * 5, 25);
  const WidowPlanner planner(0);
  LcgRandom rng(3);

  struct Case {
    const char* name;
    WidowPlanArguments args;
    const HandMasks& kept;
    std::pair<Points, bool> answer;
  };
  WidowPlanArguments barrel = classic(100, 880);
  WidowPlanArguments barrelAces = barrel;
  barrelAces.fourAcesLeadBonus = true;
  // 440 plus the estimate of 115 makes 555, and the row expects 110, one step of five lower.
  WidowPlanArguments trapAim = classic(100, 440);
  WidowPlanArguments trapGift = classic(100);
  // 495 plus a flat 60 makes 555, as does 505 plus half the contract in the next case. Both rows
  // expect a give-up from the strong hand that otherwise plays 115.
  trapGift.otherScores = {495, 0};
  WidowPlanArguments trapGiftByHalf = trapGift;
  trapGiftByHalf.flatDistribution60 = false;
  trapGiftByHalf.otherScores = {0, 505};
  WidowPlanArguments negativeOpponent = classic(100);
  // -5 plus a flat 60 would be exactly the 55 set as trapHigh, yet the hand is expected to play
  // because this score is below zero.
  negativeOpponent.otherScores = {-5, 0};
  negativeOpponent.trapHigh = 55;
  WidowPlanArguments spared = classic(100);
  spared.onlyThreeDistributionsPerGame = true;
  spared.subtract120OnThirdDistribution = true;
  // Copied once both rules are set, so the two rows differ in the count of earlier distributions
  // alone: with 0 the weak hand plays on, with 2 it gives up.
  WidowPlanArguments third = spared;
  third.ownDistributions = 2;
  const Case cases[] = {
      {"plays its estimate", classic(100), strong, {115, false}},
      {"on the barrel of 880 aims at 120", barrel, strong, {120, false}},
      {"with four aces scoring, 125", barrelAces, strong, {125, false}},
      {"steps off the trap value", trapAim, strong, {110, false}},
      {"gives up rather than gift an opponent onto the trap", trapGift, strong, {100, true}},
      {"half the contract, rounded up to tens", trapGiftByHalf, strong, {100, true}},
      {"an opponent below zero is no trap", negativeOpponent, strong, {115, false}},
      {"too weak: gives up", classic(100), middling, {100, true}},
      {"a give-up that would cost 120 later is spared", spared, middling, {100, false}},
      {"the third give-up is taken", third, middling, {100, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planner.finalContract(c.args, c.kept, rng), c.answer) << c.name;
  }
}

TEST(WidowPlannerTest, PlanKeepsTheStrengthAndOneDrawOrdersTheGifts) {
  const std::vector<Card> ten = cards("AS 10S KS QS JS AH 10H KH QH 9C");
  const WidowPlanner planner(1);
  // Looks for the smallest seeds whose first draw is even and odd. The probes use temporaries, so
  // a and b still have that draw ahead of them when plan() runs.
  uint32_t even = 0;
  while (LcgRandom(even).next() % 2 != 0) ++even;
  uint32_t odd = 0;
  while (LcgRandom(odd).next() % 2 != 1) ++odd;
  LcgRandom a(even);
  LcgRandom b(odd);
  const WidowPlan p = planner.plan(classic(100), ten, a);
  const WidowPlan q = planner.plan(classic(100), ten, b);
  EXPECT_EQ(p.first, q.second);
  EXPECT_EQ(p.second, q.first);
  for (Card c : {p.first, p.second}) {
    EXPECT_NE(c.rank, Rank::ace);
    EXPECT_FALSE(c.rank == Rank::king || c.rank == Rank::queen) << c;
  }
  EXPECT_FALSE(p.giveUp);
  EXPECT_GE(p.finalContract, 100);
}

TEST(WidowPlannerTest, EqualScoresKeepTheFirstPairInRankThenSuitOrder) {
  // Spades mirror clubs and diamonds mirror hearts, so most pairs have an equal twin.
  const std::vector<Card> ten = cards("AS 10S 9S AC 10C 9C JD 9D JH 9H");
  std::vector<Card> order = ten;
  // Rank comes first and suit second, the reverse of PlannerCard's fields: 9S 9C 9D 9H JD JH 10S
  // 10C AS AC.
  std::ranges::sort(order, [](Card a, Card b) {
    return std::pair(rankOrder(a.rank), suitIndex(a.suit)) <
           std::pair(rankOrder(b.rank), suitIndex(b.suit));
  });
  // Works out a pair's score apart from plan(): the estimate of the eight kept cards, rounded down
  // to a multiple of five, less the penalty. An estimate of exactly 120 with trump -1 takes no
  // penalty.
  const auto score = [&](size_t i, size_t j) {
    const PlannerCard c1{suitIndex(order[i].suit), rankOrder(order[i].rank)};
    const PlannerCard c2{suitIndex(order[j].suit), rankOrder(order[j].rank)};
    std::vector<Card> kept;
    for (size_t k = 0; k < order.size(); ++k)
      if (k != i && k != j) kept.push_back(order[k]);
    const HandMasks km = HandMasks::of(kept);
    const HandEstimate e =
        estimateHand(false, false, km, 0, {.excludedFirst = c1, .excludedSecond = c2});
    const int points = e.points / 5 * 5;
    const int penalty =
        points == 120 && e.trump == -1 ? 0 : WidowPlanner::keepPenalty(km, e.trump, c1, c2);
    return points - penalty;
  };
  LcgRandom rng(0);
  ASSERT_EQ(LcgRandom(0).next() % 2, 0);  // no swap
  const WidowPlan plan = WidowPlanner(0).plan(classic(100), ten, rng);
  const size_t first = std::ranges::find(order, plan.first) - order.begin();
  const size_t second = std::ranges::find(order, plan.second) - order.begin();
  ASSERT_LT(first, second);
  const int best = score(first, second);
  bool laterTie = false;
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = i + 1; j < order.size(); ++j) {
      const bool earlier = i < first || (i == first && j < second);
      // A pair met before the chosen one must score strictly less; an equal score there would mean
      // that the tie went to the later pair.
      if (earlier) {
        EXPECT_LT(score(i, j), best) << order[i] << order[j];
      }
      if (!earlier && (i != first || j != second) && score(i, j) == best) laterTie = true;
    }
  }
  // Without a later pair of equal score the tie rule would not have been exercised.
  EXPECT_TRUE(laterTie);
}

}  // namespace
}  // namespace vellisar
