/*
 * Checks the heuristic player through its direct methods, with written-out hands and fixed seeds.
 * Many expectations rest on a second generator started from the same seed, which replays the draws
 * the player is about to make. Comparing the generator's state around a call shows whether the
 * call drew anything, and that is how the tests prove that strength and plan are computed once per
 * hand list. Strength assertions before a call make sure the answer comes from the rule under
 * test.
 */
#include "players/heuristic_player.h"

#include <gtest/gtest.h>

#include "players/play_test_support.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::playQuestion;

BidRequest bidRequest(const char* hand, Points high, Agreements rules = {}, bool mustOpen = false,
                      bool onBarrel = false) {
  BidRequest r;
  r.seat = 1;
  r.hand = shareCards(cards(hand));
  r.currentHigh = high;
  r.rules = rules;
  r.mustOpen = mustOpen;
  // The request speaks for seat 1, so the barrel flag has to sit in slot 1 to be seen.
  r.onBarrel[1] = onBarrel;
  return r;
}

// The hand strength a fresh player of `level` and `seed` computes first.
int strengthOf(const char* hand, int level, uint32_t seed, bool fourAces = false) {
  // A separate generator spends the draws, so the player under test still starts from the
  // untouched seed.
  LcgRandom probe(seed);
  return BidEvaluator(level).handStrength(HandMasks::of(cards(hand)), probe, fourAces);
}

constexpr const char* kStrongPlain = "AS 10S AC 10C AD 10D AH";  // no marriage
constexpr const char* kWeakMarriage = "KH QH 9S JS 9C JC 9D";
constexpr const char* kStrongMarriage = "AH 10H KH QH AS 10S AD";

TEST(HeuristicPlayerTest, BidsWithNobodyBidYet) {
  Agreements higherMinimum;
  higherMinimum.minBid = 105;
  struct Case {
    const char* name;
    Agreements rules;
    bool mustOpen;
    AuctionCall call;
  };
  const Case cases[] = {
      {"asks for 100", {}, false, AuctionCall::bid(100)},
      {"100 below the minimum: pass", higherMinimum, false, AuctionCall::passCall()},
      {"the first bidder opens at the minimum", higherMinimum, true, AuctionCall::bid(105)},
  };
  for (const Case& c : cases) {
    // A new player for each case gives all of them the same draws; only the rules and the duty to
    // open differ.
    HeuristicPlayer player(0, 0, LcgRandom(4));
    EXPECT_EQ(player.chooseBid(bidRequest(kWeakMarriage, 0, c.rules, c.mustOpen)), c.call)
        << c.name;
  }
}

TEST(HeuristicPlayerTest, RaisesByFiveOnlyWhereFiveIsAStep) {
  // Five above the high of 100 is 105. If the strength fell short of it, the pass expected below
  // could come from a weak hand rather than from the step.
  ASSERT_GE(strengthOf(kStrongPlain, 1, 9), 105);
  HeuristicPlayer fives(1, 0, LcgRandom(9));
  EXPECT_EQ(fives.chooseBid(bidRequest(kStrongPlain, 100)), AuctionCall::bid(105));
  Agreements tens;
  tens.bidIncrement = 10;
  HeuristicPlayer player(1, 0, LcgRandom(9));
  // The wish is still 105, but with a step of 10 that is not a legal call, and this seat does not
  // have to open.
  EXPECT_EQ(player.chooseBid(bidRequest(kStrongPlain, 100, tens)), AuctionCall::passCall());
}

TEST(HeuristicPlayerTest, AMarriageBluffBids120WhateverTheStrength) {
  uint32_t seed = 0;
  for (;; ++seed) {
    LcgRandom probe(seed);
    // The player draws for its strength before it draws for the bluff, so the probe must spend the
    // strength draws first. The next draw is then the one that decides.
    BidEvaluator(0).handStrength(HandMasks::of(cards(kWeakMarriage)), probe, false);
    // A draw of 37 would do, since 37 % 30 is 7.
    if (probe.next() % 30 == 7) break;
  }
  // A strength under 105 rules out the ordinary raise of five, which leaves the bluff as the
  // source of the 120.
  ASSERT_LT(strengthOf(kWeakMarriage, 0, seed), 105);
  HeuristicPlayer player(0, 0, LcgRandom(seed));
  EXPECT_EQ(player.chooseBid(bidRequest(kWeakMarriage, 100)), AuctionCall::bid(120));
}

TEST(HeuristicPlayerTest, OnTheBarrelWithoutJumpsBidsOnlyFromTheBarrelMinimum) {
  Agreements noJumps;
  noJumps.forbidJumpBids = true;
  ASSERT_EQ(noJumps.barrelMinimumContract(), 120);
  ASSERT_GE(strengthOf(kStrongPlain, 2, 3), 105);
  HeuristicPlayer offBarrel(2, 0, LcgRandom(3));
  EXPECT_EQ(offBarrel.chooseBid(bidRequest(kStrongPlain, 100, noJumps)), AuctionCall::bid(105));
  HeuristicPlayer onBarrel(2, 0, LcgRandom(3));
  // Same hand and seed as above, so the wish is again 105. That is under the barrel floor of 120,
  // and the seat passes.
  EXPECT_EQ(onBarrel.chooseBid(bidRequest(kStrongPlain, 100, noJumps, false, true)),
            AuctionCall::passCall());
  ASSERT_GE(strengthOf(kStrongMarriage, 2, 3), 120);
  HeuristicPlayer reaching(2, 0, LcgRandom(3));
  // From a high of 115 the usual five more gives exactly 120, which meets the floor.
  EXPECT_EQ(reaching.chooseBid(bidRequest(kStrongMarriage, 115, noJumps, false, true)),
            AuctionCall::bid(120));
}

TEST(HeuristicPlayerTest, StrengthIsComputedOncePerHandList) {
  HeuristicPlayer player(1, 0, LcgRandom(21));
  // With nobody having bid, the choice itself draws nothing, so the generator moves only for the
  // strength.
  BidRequest first = bidRequest(kStrongPlain, 0);
  player.chooseBid(first);
  const uint32_t after = player.rng().state();
  // Copying the request keeps the same hand list, so the stored strength is used again.
  BidRequest again = first;
  again.currentHigh = 130;  // over the ceiling: no draw in the choice either
  EXPECT_EQ(player.chooseBid(again), AuctionCall::passCall());
  EXPECT_EQ(player.rng().state(), after);
  // A new list with the same cards is a new deal.
  player.chooseBid(bidRequest(kStrongPlain, 130));
  EXPECT_NE(player.rng().state(), after);
}

TEST(HeuristicPlayerTest, HiddenGameThresholdsByLevel) {
  const char* hand = "AH 10H KH QH AS 9S JD";
  HiddenGameRequest q;
  q.seat = 1;
  q.hand = shareCards(cards(hand));
  q.contract = 100;
  const int thresholds[] = {175, 165, 155};
  // Records that both answers occur over the 90 players. Without it the comparison could hold
  // while testing one side of the threshold only.
  std::array<bool, 2> seen{};
  for (int level = 0; level < 3; ++level) {
    for (uint32_t seed = 0; seed < 30; ++seed) {
      // Same level, seed and cards as the player below, so both reach the same strength.
      const int s = strengthOf(hand, level, seed);
      HeuristicPlayer player(level, 0, LcgRandom(seed));
      EXPECT_EQ(player.chooseHiddenGame(q), s >= thresholds[level]) << level << " " << seed;
      seen[s >= thresholds[level]] = true;
    }
  }
  EXPECT_TRUE(seen[0] && seen[1]);

  // Never on the barrel, nor once the contract reached the hidden contract; no draws then.
  HeuristicPlayer player(2, 0, LcgRandom(1));
  HiddenGameRequest barrel = q;
  barrel.onBarrel = true;
  HiddenGameRequest high = q;
  high.contract = 120;
  EXPECT_FALSE(player.chooseHiddenGame(barrel));
  EXPECT_FALSE(player.chooseHiddenGame(high));
  EXPECT_EQ(player.rng().state(), LcgRandom(1).state());
}

TEST(HeuristicPlayerTest, BacksOutOfAHiddenGameItCannotMake) {
  UnhideRequest u;
  u.seat = 0;
  u.hiddenContract = 120;
  // With the widow these cards hold no ace and no ten; the second set holds four aces, three tens
  // and the heart marriage.
  u.hand = shareCards(cards("9S JS 9C JC QD 9H JH"));
  u.widow = cards("QS QC KD");
  HeuristicPlayer weak(1, 0, LcgRandom(2));
  EXPECT_TRUE(weak.chooseUnhide(u));
  u.hand = shareCards(cards("AH 10H KH QH AS 10S AD"));
  u.widow = cards("10D AC 9C");
  HeuristicPlayer strong(1, 0, LcgRandom(2));
  EXPECT_FALSE(strong.chooseUnhide(u));
}

DistributionRequest distribution(const char* ten, std::array<Points, 3> scores = {}) {
  DistributionRequest r;
  r.hand = shareCards(cards(ten));
  r.seat = 2;
  r.opponents = {0, 1};
  r.contract = 100;
  r.runningScores = scores;
  return r;
}

TEST(HeuristicPlayerTest, OnePlanServesGiveUpGiftsAndRaise) {
  HeuristicPlayer player(2, 0, LcgRandom(8));
  RaiseRequest raise;
  raise.contract = 100;
  EXPECT_EQ(player.chooseRaise(raise), std::nullopt);  // no plan yet

  const DistributionRequest r = distribution("AH 10H KH QH AS 10S KS QS 9C JD");
  // The first call makes the plan and stores it for this hand list. The calls that follow must
  // reuse it, so the generator may not move again.
  EXPECT_FALSE(player.widowPlan(r).giveUp);
  const uint32_t after = player.rng().state();
  const std::vector<CardGift> gifts = player.chooseGifts(r);
  EXPECT_EQ(player.rng().state(), after);
  const WidowPlan plan = player.widowPlan(r);
  ASSERT_EQ(gifts.size(), 2u);
  // Seat 2 gives its first card to seat (2 + 1) % 3 = 0 and its second to seat (2 + 2) % 3 = 1.
  EXPECT_EQ(gifts[0], (CardGift{plan.first, 0}));
  EXPECT_EQ(gifts[1], (CardGift{plan.second, 1}));
  ASSERT_GT(plan.finalContract, 100);
  EXPECT_EQ(player.chooseRaise(raise), plan.finalContract);
  // A final contract equal to the current one is no raise, since the plan has to be strictly above
  // it.
  raise.contract = plan.finalContract;
  EXPECT_EQ(player.chooseRaise(raise), std::nullopt);
}

TEST(HeuristicPlayerTest, GivesUpRatherThanPutAnOpponentOnTheTrap) {
  const char* ten = "AH 10H KH QH AS 10S KS QS 9C JD";
  // Both players have the same level, seed and cards, so only seat 1's score can change the
  // answer.
  HeuristicPlayer calm(0, 0, LcgRandom(5));
  EXPECT_FALSE(calm.widowPlan(distribution(ten, {0, 300, 0})).giveUp);
  // Seat 1 at 495 would reach 555 with the flat 60 of a give-up.
  HeuristicPlayer trapped(0, 0, LcgRandom(5));
  EXPECT_TRUE(trapped.widowPlan(distribution(ten, {0, 495, 0})).giveUp);
}

TEST(HeuristicPlayerTest, PlaysTheOnlyCardWithoutSearching) {
  const PlayContext q =
      playQuestion(0, cards("9H"), Trick{0, {}, {}}, {1, 1, 1}, cards("9S JS QS KS 10S AS"));
  HeuristicPlayer player(2, 0, LcgRandom(1));
  EXPECT_EQ(player.choosePlay(q), (CardPlay{card("9H"), std::nullopt}));
}

TEST(HeuristicPlayerTest, ASearchedMarriageLeadDeclaresIt) {
  // Two cards left each, the heart marriage in hand: the search leads one of the pair.
  std::vector<Card> gone;
  const std::vector<Card> remaining = cards("KH QH AS 10S AC 10C");
  // Six cards stay in play, two for each seat, and the rest of the deck is reported as gone.
  for (Card c : newDeck())
    if (std::ranges::find(remaining, c) == remaining.end()) gone.push_back(c);
  PlayContext q = playQuestion(0, cards("KH QH"), Trick{0, {}, {}}, {2, 2, 2}, gone);
  q.contract = 100;
  q.trickPoints = {60, 20, 20};
  // If the search were not feasible, choosePlay would use the play rules and this test would check
  // the wrong path.
  ASSERT_TRUE(q.belief->deliberateSearchFeasible(2));
  HeuristicPlayer player(2, 0, LcgRandom(1));
  const CardPlay play = player.choosePlay(q);
  EXPECT_EQ(play.card.suit, Suit::hearts);
  EXPECT_EQ(play.declareMarriage, Suit::hearts);
  EXPECT_EQ(player.rng().state(), LcgRandom(1).state());  // the search draws nothing
}

}  // namespace
}  // namespace vellisar
