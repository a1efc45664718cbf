#include "players/neural_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "players/model_fixtures.h"
#include "players/play_test_support.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::constantNet;
using testing::linearNet;
using testing::playQuestion;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A bundle whose hand net answers `chanceLogit` for every hand, points from `pointWeights` by
// card code (the hand encoder's first features are the cards held).
ModelBundle handBundle(float chanceLogit, std::vector<float> pointWeights = {}) {
  const auto play = constantNet(kPlayFeatureCount, std::vector<float>(kPlayOutputCount, 0.0f));
  const auto hand = linearNet(kHandFeatureCount, {0, chanceLogit}, {std::move(pointWeights)});
  return ModelBundle::load(hand, play, std::nullopt);
}

// Ten cards with the spade and club marriages.
const char* kTen = "KS QS KC QC AH 10H 9D JD AD 9S";

BidRequest bidRequest(const char* hand, Points high, bool mustOpen = false) {
  BidRequest r;
  r.seat = 1;
  r.hand = shareCards(cards(hand));
  r.currentHigh = high;
  r.mustOpen = mustOpen;
  return r;
}

DistributionRequest distribution(Points contract, const char* hand = kTen) {
  DistributionRequest d;
  d.hand = shareCards(cards(hand));
  d.seat = 1;
  d.opponents = {0, 2};
  d.contract = contract;
  return d;
}

HiddenGameRequest hiddenQuestion(Points contract) {
  HiddenGameRequest q;
  q.seat = 1;
  q.hand = shareCards(cards("KS QS KC QC AH 10H 9D"));
  q.contract = contract;
  return q;
}

UnhideRequest unhideQuestion() {
  UnhideRequest u;
  u.seat = 1;
  u.hand = shareCards(cards("KS QS KC QC AH 10H 9D"));
  u.widow = cards("JD AD 9S");
  return u;
}

// What the hand net's thresholds imply for a net of one constant chance: 0.5 (logit 0) makes no
// bid of its own and keeps the contract; 0.88 (logit 2) bids on and raises to the ceiling of the
// kept cards; 0.12 (logit -2) passes, gives up and backs out.
TEST(NeuralPlayerTest, DecisionsFollowTheHandNetsChance) {
  struct Case {
    float logit;
    bool bids;
    bool givesUp;
    bool backsOut;
    bool playsHidden;
    std::optional<Points> raise;
  };
  // The hand kept after the first pair holds the club marriage only: 120 + 60.
  const Case table[] = {
      {0.0f, false, false, false, false, std::nullopt},
      {2.0f, true, false, false, true, 180},
      {-2.0f, false, true, true, false, std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.logit);
    ModelBundle models = handBundle(c.logit);
    NeuralPlayer player(models, LcgRandom(7));
    const AuctionCall call = player.chooseBid(bidRequest("KS QS KC QC AH 10H 9D", 100));
    EXPECT_EQ(call, c.bids ? AuctionCall::bid(105) : AuctionCall::passCall());
    EXPECT_EQ(player.chooseHiddenGame(hiddenQuestion(100)), c.playsHidden);
    EXPECT_EQ(player.chooseUnhide(unhideQuestion()), c.backsOut);

    const DistributionRequest d = distribution(100);
    EXPECT_EQ(player.chooseGiveUp(d), c.givesUp);
    // Equal chances and points everywhere: the first pair, higher card first.
    const std::vector<CardGift> gifts = player.chooseGifts(d);
    EXPECT_EQ(gifts, (std::vector<CardGift>{{card("KS"), 2}, {card("QS"), 0}}));
    RaiseRequest r;
    r.hand = shareCards(cards("KC QC AH 10H 9D JD AD 9S"));
    r.contract = 100;
    EXPECT_EQ(player.chooseRaise(r), c.raise);
  }
}

TEST(NeuralPlayerTest, BiddingStaysAtTheNextMinimumAndRespectsTheBarrelFloor) {
  ModelBundle strong = handBundle(2.0f);
  NeuralPlayer player(strong, LcgRandom(1));
  // The maximum reaches 280 (two marriages), yet the call is always the next step.
  EXPECT_EQ(player.chooseBid(bidRequest("KS QS KC QC AH 10H 9D", 150)), AuctionCall::bid(155));
  EXPECT_EQ(player.maxBid(bidRequest("KS QS KC QC AH 10H 9D", 150)), 220);

  ModelBundle weak = handBundle(-2.0f);
  NeuralPlayer passer(weak, LcgRandom(1));
  EXPECT_EQ(passer.chooseBid(bidRequest("KS QS AH 10H 9D JD AD", 0)), AuctionCall::passCall());
  EXPECT_EQ(passer.chooseBid(bidRequest("KS QS AH 10H 9D JD AD", 0, true)), AuctionCall::bid(100))
      << "a seat that must open names the minimum";

  // On the barrel with jump bids forbidden, the maximum must reach the barrel floor.
  BidRequest barrel = bidRequest("AH 10H 9D JD AD 10D 9S", 100);
  barrel.onBarrel[1] = true;
  barrel.rules.forbidJumpBids = true;
  barrel.rules.minOrderOnBarrel = 160;
  ModelBundle sure = handBundle(2.0f);
  NeuralPlayer onBarrel(sure, LcgRandom(1));
  // Without a marriage the ceiling is the rules' maximum without marriage, below the floor.
  EXPECT_EQ(onBarrel.maxBid(barrel), 120);
  EXPECT_EQ(onBarrel.chooseBid(barrel), AuctionCall::passCall());
  BidRequest backed = barrel;
  backed.hand = shareCards(cards("KS QS AH 10H 9D JD AD"));
  EXPECT_EQ(onBarrel.chooseBid(backed), AuctionCall::bid(105)) << "a spade marriage backs 160";
}

TEST(NeuralPlayerTest, EqualChancesAreBrokenByPointsThenByOrder) {
  // Keeping the AH is worth points: the best pair is the first one without it.
  std::vector<float> weights(kCardCount, 0.0f);
  weights[static_cast<std::size_t>(card("AH").code())] = 1.0f;
  ModelBundle models = handBundle(0.0f, weights);
  NeuralPlayer player(models, LcgRandom(3));
  const NeuralWidowPlan plan =
      player.widowPlan(distribution(100, "AH KS QS KC QC 10H 9D JD AD 9S"));
  EXPECT_EQ(plan.first, card("KS"));
  EXPECT_EQ(plan.second, card("QS"));
  EXPECT_DOUBLE_EQ(plan.chance, 0.5);
}

TEST(NeuralPlayerTest, ANetThatAnswersNaNStillLeavesADiscardAndAContract) {
  ModelBundle models = handBundle(kNaN);
  NeuralPlayer player(models, LcgRandom(3));
  const DistributionRequest d = distribution(100);
  const std::vector<CardGift> gifts = player.chooseGifts(d);
  EXPECT_EQ(gifts, (std::vector<CardGift>{{card("KS"), 2}, {card("QS"), 0}}));
  EXPECT_EQ(player.widowPlan(d).finalContract, 100);
  EXPECT_TRUE(player.chooseGiveUp(d)) << "no chance scored, so the plan's chance stays at -1";
}

TEST(NeuralPlayerTest, ScansEndOnAbsurdRules) {
  ModelBundle models = handBundle(2.0f);
  struct Case {
    int64_t increment;
    Points expectedMax;
  };
  // A ceiling of a billion is cut at the largest contract any hand can make; a step of 0 stops
  // after the first contract.
  for (const Case& c : {Case{1, 600}, Case{0, 100}, Case{-5, 100}}) {
    SCOPED_TRACE(c.increment);
    NeuralPlayer player(models, LcgRandom(3));
    BidRequest r = bidRequest("AH 10H 9D JD AD 10D 9S", 0);
    r.rules.maxBidWithoutMarriage = 1'000'000'000;
    r.rules.bidIncrement = c.increment;
    EXPECT_EQ(player.maxBid(r), c.expectedMax);
    DistributionRequest d = distribution(100, "AH 10H 9D JD AD 10D 9S JS AS 10S");
    d.rules = r.rules;
    EXPECT_EQ(player.widowPlan(d).finalContract, c.expectedMax);
  }
}

TEST(NeuralPlayerTest, PlaySearchesWithTheMainThreadSettings) {
  ModelBundle models = handBundle(0.0f);
  NeuralPlayer player(models, LcgRandom(5));
  EXPECT_EQ(player.searchSettings().maxWorlds, 48);
  EXPECT_EQ(player.searchSettings().timeBudget, std::chrono::milliseconds(400));
  Trick trick;
  trick.leader = 0;
  trick.addPlay(0, card("AH"));
  const PlayContext c = playQuestion(1, cards("10H 9D KC"), trick, {2, 3, 3});
  EXPECT_EQ(player.choosePlay(c).card, card("10H")) << "the only legal card";
}

TEST(NeuralPlayerTest, MasterBudgetsGrowAsTheHandShrinks) {
  const std::pair<std::size_t, int> table[] = {{8, 150}, {7, 150}, {6, 350},
                                               {5, 350}, {4, 600}, {1, 600}};
  for (auto [size, ms] : table) EXPECT_EQ(masterThinkBudget(size), Millis(ms)) << size;
}

}  // namespace
}  // namespace vellisar
