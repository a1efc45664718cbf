/*
 * Checks the neural card search from the outside: how move codes map to plays, how logits become a
 * prior, how many worlds are drawn, and how leaves are valued. The nets return constant outputs
 * and many leaves come from a counting estimator, so results can be worked out by hand. Worlds are
 * counted by comparing the generator's state after a search with one advanced by a known number of
 * draws. Braced search settings give time budget, world limit, look-ahead depth and exact-play
 * threshold, in that order.
 */
#include "players/neural_search.h"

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
using testing::playQuestion;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr auto kForever = std::chrono::hours(1);

int code(std::string_view text) { return card(text).code(); }

// Builds a bundle whose nets return fixed numbers whatever the position. Without worldOutputs no
// world net is loaded.
ModelBundle bundle(std::vector<float> playLogits = std::vector<float>(kPlayOutputCount, 0.0f),
                   std::optional<std::vector<float>> worldOutputs = std::nullopt) {
  // A short or empty list is padded with zeros, so passing {} gives every move code the same
  // logit.
  playLogits.resize(kPlayOutputCount, 0.0f);
  const auto play = constantNet(kPlayFeatureCount, playLogits);
  const auto hand = constantNet(kHandFeatureCount, {0, 0});
  std::optional<std::vector<std::uint8_t>> world;
  if (worldOutputs) world = constantNet(kWorldFeatureCount, *worldOutputs);
  return ModelBundle::load(
      hand, play, world ? std::optional<std::span<const std::uint8_t>>(*world) : std::nullopt);
}

// Seat 0 leads the fifth trick with `hand`; the other two hold `others` between them, four each,
// and every other card is gone.
PlayContext leadQuestion(const char* hand, const char* others, int handSize = 4) {
  // Cards in neither list count as already played. With four in hand and eight outside, twelve of
  // the 24 are gone; a smaller handSize needs shorter lists to match.
  std::vector<Card> gone;
  const std::vector<Card> mine = cards(hand);
  const std::vector<Card> out = cards(others);
  for (Card c : newDeck()) {
    if (std::find(mine.begin(), mine.end(), c) == mine.end() &&
        std::find(out.begin(), out.end(), c) == out.end()) {
      gone.push_back(c);
    }
  }
  Trick trick;
  PlayContext c = playQuestion(0, mine, trick, {handSize, handSize, handSize}, gone);
  c.contract = 100;
  return c;
}

// Counts the leaves it is asked about and answers the same for every position.
class CountingEstimator : public ValueEstimator {
 public:
  LeafEstimate evaluate(const RolloutState& position, int) override {
    ++calls;
    cardsLeftSeen.push_back(position.cardsLeft());
    return answer;
  }
  int calls = 0;
  std::vector<int> cardsLeftSeen;
  LeafEstimate answer{{0, 0, 0}, 0.5};
};

// The generator state after `draws` values from `seed`.
uint32_t stateAfter(uint32_t seed, int draws) {
  // Turns a generator state into a count of draws: a search seeded with 9 that ends in
  // stateAfter(9, 35) made five deals of seven draws.
  LcgRandom r(seed);
  for (int i = 0; i < draws; ++i) r.next();
  return r.state();
}

// Adding 24 to a card's code means leading it with its marriage. The king of hearts has no queen
// beside it and keeps its plain code; a follower gets plain codes throughout.
TEST(MoveCodeTest, LegalCodesOfferLedKingsAndQueensOnlyWithTheirMarriage) {
  PlayContext lead = playQuestion(0, cards("KS QS AS KH"), Trick{}, {4, 4, 4});
  EXPECT_EQ(legalMoveCodes(lead),
            (std::vector<int>{code("KS") + 24, code("QS") + 24, code("AS"), code("KH")}));

  Trick trick;
  trick.leader = 2;
  trick.addPlay(2, card("9S"));
  PlayContext follow = playQuestion(0, cards("KS QS AS KH"), trick, {4, 4, 3});
  EXPECT_EQ(legalMoveCodes(follow), (std::vector<int>{code("KS"), code("QS"), code("AS")}));
}

TEST(MoveCodeTest, DecodeGivesTheLegalPlayOrNone) {
  PlayContext lead = playQuestion(0, cards("KS QS AS KH"), Trick{}, {4, 4, 4});
  Trick trick;
  trick.addPlay(0, card("9S"));
  trick.leader = 0;
  PlayContext follow = playQuestion(1, cards("KS QS AH"), trick, {3, 3, 4});
  struct Case {
    const char* name;
    const PlayContext* context;
    int code;
    std::optional<CardPlay> play;
  };
  // Codes run from 0 to 47, so -1 and 48 probe both edges. A plain code for a declarable card
  // still declares, whereas a raised code with no marriage behind it yields nothing.
  const Case cases[] = {
      {"declaring king", &lead, code("KS") + 24, CardPlay{card("KS"), Suit::spades}},
      {"plain code of a declarable queen declares", &lead, code("QS"),
       CardPlay{card("QS"), Suit::spades}},
      {"plain ace", &lead, code("AS"), CardPlay{card("AS"), std::nullopt}},
      {"a lone king plays plainly", &lead, code("KH"), CardPlay{card("KH"), std::nullopt}},
      {"a declaring code of a suit not declarable", &lead, code("KH") + 24, std::nullopt},
      {"a card not held", &lead, code("9D"), std::nullopt},
      {"a follower's king plays plainly", &follow, code("KS"), CardPlay{card("KS"), std::nullopt}},
      {"a follower cannot declare", &follow, code("KS") + 24, std::nullopt},
      {"an illegal card", &follow, code("AH"), std::nullopt},
      {"below the codes", &lead, -1, std::nullopt},
      {"above the codes", &lead, 48, std::nullopt},
      {"far above", &lead, 1000, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeMoveCode(c.code, *c.context), c.play) << c.name;
}

TEST(NeuralSearchTest, RelativeValuesSubtractTheMeanOfTheOthers) {
  // A seat is measured against the average of the other two: 90 - (30 + 60) / 2 = 45, 30 - (90 +
  // 60) / 2 = -45 and 60 - (90 + 30) / 2 = 0.
  EXPECT_EQ(relativeValues({90, 30, 60}), (SeatValues{45, -45, 0}));
}

TEST(NeuralSearchTest, PriorIsASoftmaxOverTheLegalCodes) {
  const PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  const std::vector<int> codes = legalMoveCodes(c);
  ASSERT_EQ(codes.size(), 4u);

  std::vector<float> logits(kPlayOutputCount, 5.0f);  // illegal codes must not count
  logits[codes[0]] = 1.0f;
  logits[codes[1]] = 2.0f;
  logits[codes[2]] = 0.0f;
  logits[codes[3]] = 0.0f;
  ModelBundle models = bundle(logits);
  LcgRandom rng(1);
  NeuralSearch search(models, HeuristicEstimator::shared(), rng);
  const std::vector<MovePrior> prior = search.policyPrior(c);
  // The divisor is e + e^2 + 1 + 1, about 12.11, so the moves get near 0.22, 0.61, 0.08 and 0.08.
  // An illegal logit of 5 let into the sum would shrink them all.
  const double sum = std::exp(1.0) + std::exp(2.0) + 2;
  ASSERT_EQ(prior.size(), 4u);
  const double expected[] = {std::exp(1.0) / sum, std::exp(2.0) / sum, 1 / sum, 1 / sum};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(prior[i].move, codes[i]);
    EXPECT_NEAR(prior[i].probability, expected[i], 1e-6);
  }

  // These logits give no usable softmax, so a flat prior takes over. Its share is 1/48 over the
  // whole code range, not 1/4 over the four legal moves.
  for (float bad : {kNaN, kInf}) {
    ModelBundle broken = bundle(std::vector<float>(kPlayOutputCount, bad));
    NeuralSearch s(broken, HeuristicEstimator::shared(), rng);
    for (const MovePrior& p : s.policyPrior(c)) EXPECT_FLOAT_EQ(p.probability, 1.0f / 48) << bad;
  }
}

TEST(NeuralSearchTest, WithoutWorldsThePriorChooses) {
  const PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  std::vector<float> logits(kPlayOutputCount, 0.0f);
  logits[code("9H")] = 3.0f;
  ModelBundle models = bundle(logits);
  ModelBundle flat = bundle();
  CountingEstimator leaves;
  LcgRandom rng(1);

  NeuralSearch search(models, leaves, rng);
  // A world limit of zero skips sampling; the move with the highest prior is returned with a mean
  // of 0.0 as its sole entry.
  SearchResult r = search.search(c, {kForever, 0, 3, 9});
  EXPECT_EQ(r.move, code("9H"));
  EXPECT_EQ(r.values, (std::map<int, double>{{code("9H"), 0.0}}));

  // Seats 1 and 2 now need four and five cards, but only eight are unseen. No deal fits, so the
  // prior decides although 48 worlds are allowed. The belief is copied because c shares it and is
  // used again.
  PlayContext inconsistent = c;
  auto belief = std::make_shared<CardBelief>(*c.belief);
  belief->total[2] = 5;
  inconsistent.belief = belief;
  r = search.search(inconsistent, {kForever, 48, 3, 9});
  EXPECT_EQ(r.move, code("9H"));
  EXPECT_EQ(r.values.size(), 1u);

  NeuralSearch equal(flat, leaves, rng);
  r = equal.search(c, {kForever, 0, 3, 9});
  EXPECT_EQ(r.move, legalMoveCodes(c).front());
  EXPECT_EQ(leaves.calls, 0);
  EXPECT_EQ(rng.state(), 1u) << "no world drawn";
}

TEST(NeuralSearchTest, WorldLimitAndTimeBudgetCountTheWorldsDrawn) {
  const PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  ModelBundle models = bundle();
  CountingEstimator leaves;
  struct Case {
    const char* name;
    std::chrono::microseconds budget;
    int maxWorlds;
    int worlds;
  };
  const Case cases[] = {
      {"a zero budget still searches one world", std::chrono::microseconds(0), 48, 1},
      {"the world limit", kForever, 5, 5},
  };
  for (const Case& k : cases) {
    LcgRandom rng(9);
    NeuralSearch search(models, leaves, rng);
    const SearchResult r = search.search(c, {k.budget, k.maxWorlds, 3, 9});
    // Each deal of the eight unseen cards draws seven values.
    EXPECT_EQ(rng.state(), stateAfter(9, 7 * k.worlds)) << k.name;
    EXPECT_EQ(r.values.size(), 4u) << k.name;
  }
}

TEST(NeuralSearchTest, ImplausibleDealsAreRedrawnUpToTheFortieth) {
  PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  c.bids = {0, 300, 0};  // no deal can give seat 1 the marriages behind 300
  ModelBundle models = bundle();
  CountingEstimator leaves;
  LcgRandom rng(4);
  NeuralSearch search(models, leaves, rng);
  const SearchResult r = search.search(c, {kForever, 1, 3, 9});
  // A rejected deal costs as many draws as an accepted one, so 40 attempts at one world take 7 *
  // 40 = 280 values. The cap keeps impossible bids from causing an endless redraw.
  EXPECT_EQ(rng.state(), stateAfter(4, 7 * 40));
  EXPECT_EQ(r.values.size(), 4u) << "the 40th deal is searched";
}

TEST(NeuralSearchTest, LookaheadStopsAfterThreeMovesUnlessNineCardsOrFewerAreLeft) {
  ModelBundle models = bundle();
  {
    CountingEstimator leaves;
    LcgRandom rng(2);
    NeuralSearch search(models, leaves, rng);
    const PlayContext twelve = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
    search.search(twelve, {kForever, 3, 3, 9});
    EXPECT_GT(leaves.calls, 0);
    // Twelve cards less three moves leaves nine. Leaves are still estimated there, so the
    // threshold of nine is judged at the root and not again on the way down.
    for (int left : leaves.cardsLeftSeen) EXPECT_EQ(left, 9);
  }
  {
    CountingEstimator leaves;
    LcgRandom rng(2);
    NeuralSearch search(models, leaves, rng);
    const PlayContext nine = leadQuestion("AS KS 9H", "9S JS 10S 9C JC QC", 3);
    const SearchResult r = search.search(nine, {kForever, 3, 3, 9});
    EXPECT_EQ(leaves.calls, 0) << "played out to the end";
    EXPECT_EQ(r.values.size(), 3u);
  }
}

TEST(NeuralSearchTest, TheLastTrickScoresTheContractExactly) {
  struct Case {
    const char* name;
    std::array<Points, 3> trickPoints;
    // Contract made: 87 + 13 = 100 scores 100, less the others' mean of 10, giving 90. One short:
    // 86 + 13 = 99 scores -100, less the mean of 11 and 10, giving -110.5.
    double value;
  };
  // Seat 0 declares 100 and takes the last trick's 13 points.
  const Case cases[] = {
      {"exactly the contract", {87, 10, 10}, 100 - 10},
      {"one point short", {86, 11, 10}, -100 - 10.5},
  };
  for (const Case& k : cases) {
    PlayContext c = leadQuestion("AS", "9S JS", 1);
    // Pinning the nine to seat 1 and the jack to seat 2 makes both sampled worlds the same deal.
    auto belief = std::make_shared<CardBelief>(*c.belief);
    belief->markKnown(1, rankOrder(Rank::nine), suitIndex(Suit::spades));
    belief->markKnown(2, rankOrder(Rank::jack), suitIndex(Suit::spades));
    c.belief = belief;
    c.trickPoints = k.trickPoints;
    ModelBundle models = bundle();
    CountingEstimator leaves;
    LcgRandom rng(3);
    NeuralSearch search(models, leaves, rng);
    const SearchResult r = search.search(c, {kForever, 2, 3, 9});
    EXPECT_EQ(r.move, code("AS")) << k.name;
    EXPECT_EQ(r.values, (std::map<int, double>{{code("AS"), k.value}})) << k.name;
  }
}

TEST(NeuralSearchTest, EqualMeansAreBrokenByThePriorThenByOrder) {
  // The constant leaf makes every mean 0, so only the prior can tell the moves apart.
  const PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  CountingEstimator leaves;
  std::vector<float> logits(kPlayOutputCount, 0.0f);
  logits[code("9H")] = 2.0f;
  ModelBundle favoured = bundle(logits);
  ModelBundle flat = bundle();
  LcgRandom rng(5);

  NeuralSearch prior(favoured, leaves, rng);
  SearchResult r = prior.search(c, {kForever, 2, 3, 9});
  EXPECT_EQ(r.move, code("9H"));
  for (const auto& [move, mean] : r.values) EXPECT_EQ(mean, 0.0) << move;

  // A flat prior leaves the tie to move order. Here that is the rollout's order, not that of
  // legalMoveCodes, which decides when no world is searched.
  NeuralSearch even(flat, leaves, rng);
  r = even.search(c, {kForever, 2, 3, 9});
  // The rollout offers the spade marriage first: queen, then king.
  EXPECT_EQ(r.move, code("QS") + 24);
  EXPECT_TRUE(r.values.contains(code("KS") + 24));
  EXPECT_FALSE(r.values.contains(code("KS")));
}

TEST(NeuralSearchTest, BrokenNetsStillYieldALegalPlay) {
  const PlayContext c = leadQuestion("AS KS QS 9H", "9S JS 10S 9C JC QC KC AC");
  for (float bad : {kNaN, kInf, -kInf}) {
    ModelBundle models =
        bundle(std::vector<float>(kPlayOutputCount, bad), std::vector<float>{bad, bad, bad, bad});
    WorldNetEstimator leaves(*models.world());
    LcgRandom rng(6);
    NeuralSearch search(models, leaves, rng);
    const SearchResult r = search.search(c, {kForever, 4, 3, 9});
    EXPECT_TRUE(decodeMoveCode(r.move, c).has_value()) << bad;
  }
}

TEST(NeuralSearchTest, WorldNetValuesAreSeenFromTheSeatToMove) {
  ModelBundle models = bundle({}, std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f});
  WorldNetEstimator net(*models.world());
  RolloutState p;
  p.hands[1] = SuitMasks{1, 0, 0, 0};
  // The outputs count seats from the one to move, so for seat 1 they belong to seats 1, 2 and 0.
  // The values are scaled by 300, turning 0.1 into 30, and the fourth output of 0 becomes an even
  // chance.
  const LeafEstimate e = net.evaluate(p, 1);
  EXPECT_NEAR(e.values[1], 30, 1e-4);
  EXPECT_NEAR(e.values[2], 60, 1e-4);
  EXPECT_NEAR(e.values[0], 90, 1e-4);
  EXPECT_DOUBLE_EQ(e.chance, 0.5);
}

TEST(NeuralSearchTest, HeuristicEstimatorSharesThePointsLeftByStrength) {
  // Strengths are 6.5, 2.5 and 0.5, together 9.5. A seat keeps its trick and marriage points and
  // adds its share of the 24 open ones: 90 + 16.42, 30 + 6.32 and 16 + 1.26. The base of 0.5 keeps
  // the divisor above zero.
  RolloutState p;
  p.trump = 3;
  p.declarer = 0;
  p.contract = 100;
  p.hands[0] = {1 << 5, 0, 0, (1 << 0) | (1 << 1)};  // AS, 9H JH: 0.5 + 3 + 3
  p.hands[1] = {1 << 4, 0, 0, 0};                    // 10S: 0.5 + 2
  p.hands[2] = {1 << 0, 0, 0, 0};                    // 9S: 0.5
  p.trickPoints = {50, 30, 16};                      // 24 points still in play
  p.marriagePoints = {40, 0, 0};
  const LeafEstimate e = HeuristicEstimator::shared().evaluate(p, 2);
  EXPECT_DOUBLE_EQ(e.values[0], 90 + 6.5 / 9.5 * 24);
  EXPECT_DOUBLE_EQ(e.values[1], 30 + 2.5 / 9.5 * 24);
  EXPECT_DOUBLE_EQ(e.values[2], 16 + 0.5 / 9.5 * 24);
  // The chance follows the declarer's projected total even though seat 2 is asked: 106.42 against
  // 100 gives 1 / (1 + e^-0.16), about 0.54.
  EXPECT_DOUBLE_EQ(e.chance, 1 / (1 + std::exp(-(e.values[0] - 100) / 40)));
}

}  // namespace
}  // namespace vellisar
