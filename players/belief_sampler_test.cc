/*
 * Checks the dealing and the bidding test on small hand-written positions and on random ones.
 * belief() builds a CardBelief from card text, and most tests make a sampler from one and compare
 * its needs, pool order or dealt hands with what the pool and the totals allow. The generators
 * have fixed seeds, so a failure repeats on the next run. The last test needs no sampler and
 * passes hands and bids straight to isPlausibleWorld().
 */
#include "players/belief_sampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "testing/card_text.h"

namespace vellisar {
namespace {

int count(const SuitMasks& m) {
  int n = 0;
  // std::popcount accepts only unsigned types, hence the cast.
  for (int mask : m) n += std::popcount(static_cast<unsigned>(mask));
  return n;
}

// A belief of `seat` with the given cards placed and every other card of `unseen` in the pool.
CardBelief belief(int seat, const std::array<const char*, 3>& placed, const char* unseen,
                  std::array<int, 3> total) {
  CardBelief b = CardBelief::forSeat(seat);
  b.pool = {0, 0, 0, 0};
  b.unseen = 0;
  for (Card c : testing::cards(unseen)) {
    b.pool[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
    ++b.unseen;
  }
  for (int s = 0; s < 3; ++s) {
    for (Card c : testing::cards(placed[s])) b.markKnown(s, rankOrder(c.rank), suitIndex(c.suit));
  }
  b.total = total;
  return b;
}

TEST(BeliefSamplerTest, ConsistentWhenTheNeedsAddUpToThePool) {
  const char* pool = "9S JS QS KS 10S";
  // Seat 1 lacks 4 - 1 = 3 cards and seat 2 lacks 2, which matches the pool of 5; a total of 3 for
  // seat 2 below makes it 6 against 5.
  EXPECT_TRUE(BeliefSampler(belief(0, {"AH", "AS", ""}, pool, {1, 4, 2})).isConsistent());
  EXPECT_FALSE(BeliefSampler(belief(0, {"AH", "AS", ""}, pool, {1, 4, 3})).isConsistent());
  // The own seat never needs cards, whatever its total says.
  const BeliefSampler own(belief(0, {"AH", "AS", ""}, pool, {5, 4, 2}));
  EXPECT_EQ(own.needs(), (std::array<int, 3>{0, 3, 2}));
  EXPECT_TRUE(own.isConsistent());
  // A seat that holds more known cards than its total needs none rather than a negative count.
  EXPECT_EQ(BeliefSampler(belief(0, {"AH", "AS AC", ""}, pool, {1, 1, 5})).needs(),
            (std::array<int, 3>{0, 0, 5}));
}

TEST(BeliefSamplerTest, PoolCardsAreInSuitThenRankOrder) {
  const BeliefSampler sampler(belief(0, {"", "", ""}, "AH 9S KC 10S", {0, 2, 2}));
  std::vector<std::pair<int, int>> cards;
  for (const auto& c : sampler.poolCards()) cards.push_back({c.rank, c.suit});
  // Pairs are rank, then suit: 9S is {0, 0}, 10S is {4, 0}, KC is {3, 1} and AH is {5, 3}.
  EXPECT_EQ(cards, (std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {3, 1}, {5, 3}}));
}

TEST(BeliefSamplerTest, EverySampleKeepsTheKnownCardsAndDealsThePoolOnce) {
  // The engine's output is fixed by the standard and reduced with % rather than a library
  // distribution, so the 200 splits are the same on every platform.
  std::mt19937 pick(3);
  LcgRandom rng(11);
  for (int round = 0; round < 200; ++round) {
    // A random split of the deck into own hand, known cards of the others, played and unseen.
    const int seat = static_cast<int>(pick() % 3);
    CardBelief b = CardBelief::forSeat(seat);
    b.pool = {0, 0, 0, 0};
    b.unseen = 0;
    std::array<int, 3> total{};
    for (int code = 0; code < 24; ++code) {
      const int where =
          static_cast<int>(pick() % 6);  // 0-2 known to that seat, 3 played, else pool
      const int rank = code % 6;
      const int suit = code / 6;
      if (where < 3) {
        b.markKnown(where, rank, suit);
        ++total[where];
      } else if (where > 3) {
        b.pool[suit] |= 1 << rank;
        ++b.unseen;
        // Each pool card raises the total of one of the two other seats, so the needs add up to
        // the pool by construction and isConsistent() must hold. For seat 2, the picks 0 and 1
        // give seats 0 and 1.
        int s = static_cast<int>(pick() % 2);
        s = (seat + 1 + s) % 3;
        ++total[s];
      }
    }
    b.total = total;
    const BeliefSampler sampler(b);
    ASSERT_TRUE(sampler.isConsistent());

    const uint32_t before = rng.state();
    const SeatMasks hands = sampler.sample(rng);
    LcgRandom replay;
    replay.setState(before);
    // Mirrors the shuffle in sample(): one draw fewer than the unseen cards, and none when the
    // pool is empty. An extra or missing draw would shift every later sample from the same
    // generator.
    for (int i = 1; i < b.unseen; ++i) replay.next();
    EXPECT_EQ(rng.state(), replay.state()) << "one draw per exchange";

    for (int suit = 0; suit < 4; ++suit) {
      int seen = 0;
      for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(hands[s][suit] & b.held[s][suit], b.held[s][suit]) << "known cards stay";
        EXPECT_EQ(hands[s][suit] & seen, 0) << "no card twice";
        seen |= hands[s][suit];
      }
      EXPECT_EQ(seen & b.pool[suit], b.pool[suit]) << "every unseen card dealt";
    }
    EXPECT_EQ(hands[seat], b.held[seat]);
    // Played cards were never added to a total, so exact counts also show that none of them came
    // back into a hand.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(count(hands[s]), total[s]);
  }
}

TEST(BeliefSamplerTest, DealsSeatsInOrderAndAShortPoolLeavesTheLastSeatShort) {
  // Seats 1 and 2 need 4 cards together but the pool has 3: seat 1 is served in full and seat 2
  // gets the one left.
  const CardBelief b = belief(0, {"AH", "", ""}, "9S JS QS", {1, 2, 2});
  const BeliefSampler sampler(b);
  EXPECT_FALSE(sampler.isConsistent());
  LcgRandom rng(5);
  const SeatMasks hands = sampler.sample(rng);
  EXPECT_EQ(count(hands[1]), 2);
  EXPECT_EQ(count(hands[2]), 1);
  // The shuffle decides who gets which card, so only the union is fixed: 9, J and Q of spades are
  // bits 0 to 2.
  EXPECT_EQ(hands[1][0] | hands[2][0], 0b111);
}

TEST(BeliefSamplerTest, ShuffleSpreadsThePoolEvenly) {
  // Seat 1 needs 2 of the 6 unseen cards: each card should land there about a third of the time.
  const BeliefSampler sampler(belief(0, {"", "", ""}, "9S JS QS KS 10S AS", {0, 2, 4}));
  LcgRandom rng(1);
  std::array<int, 6> toSeat1{};
  const int draws = 6000;
  for (int i = 0; i < draws; ++i) {
    const SeatMasks hands = sampler.sample(rng);
    for (int r = 0; r < 6; ++r) toSeat1[r] += (hands[1][0] >> r) & 1;
  }
  // The expected count is 2000 with a tolerance of 300, about eight standard deviations (near 37),
  // so only a real bias in the shuffle or the deal should fail here.
  for (int r = 0; r < 6; ++r) EXPECT_NEAR(toSeat1[r], draws / 3, draws / 20) << "rank " << r;
}

TEST(BeliefSamplerTest, PlausibleWorldsHoldTheMarriagesABidNeeded) {
  struct Case {
    const char* name;
    bool withoutMarriage;
    std::array<Points, 3> bids;
    std::array<Points, 3> declared;
    const char* hand1;
    bool plausible;
  };
  // Only seat 1 bids or holds cards in these rows. In the declared row, 200 needs 80 points: 40
  // are already declared and the clubs marriage in hand has to supply the rest.
  const Case cases[] = {
      {"no marriage behind 140", false, {0, 140, 0}, {}, "AS 10S", false},
      {"spades cover 140", false, {0, 140, 0}, {}, "KS QS", true},
      {"at the limit needs nothing", false, {0, 120, 0}, {}, "AS", true},
      {"declared marriages count", false, {0, 200, 0}, {0, 40, 0}, "KC QC", true},
      {"spades alone do not cover 200", false, {0, 200, 0}, {}, "KS QS", false},
      {"hearts cover 200", false, {0, 200, 0}, {}, "KH QH", true},
      {"the asking seat is not judged", false, {0, 0, 0}, {}, "", true},
      {"bidding without marriages allows all", true, {0, 200, 0}, {}, "AS", true},
  };
  for (const Case& c : cases) {
    PlayContext context;
    context.seat = 0;
    context.rules = kClassicAgreements.copyWith({.allowBiddingWithoutMarriage = c.withoutMarriage});
    context.bids = c.bids;
    context.declaredMarriages = c.declared;
    SeatMasks hands{};
    for (Card card : testing::cards(c.hand1)) {
      hands[1][suitIndex(card.suit)] |= 1 << rankOrder(card.rank);
    }
    EXPECT_EQ(isPlausibleWorld(hands, context), c.plausible) << c.name;
  }
  PlayContext own;
  // If it were judged, this bid would need 300 - 120 = 180 points of marriages, which empty hands
  // cannot hold.
  own.bids = {300, 0, 0};
  EXPECT_TRUE(isPlausibleWorld(SeatMasks{}, own)) << "own bid";
}

}  // namespace
}  // namespace vellisar
