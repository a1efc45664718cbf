/*
 * Pins the exact float layout the hand, play and world encoders produce, position by position. A
 * golden test builds one game position, lists just the non-zero features in a sparse map and
 * compares the whole vector, so a value in the wrong slot fails both where it is missing and where
 * it turned up. The encodeHand, encodePlay and encodeWorld helpers size a buffer from
 * featureCount, encode through a cleared writer and check that the writer stopped exactly at the
 * end. The agreements block shared by the hand and play vectors is tested by itself and merged
 * into their goldens at its offset.
 */
#include "players/feature_encoders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "players/model_bundle.h"
#include "testing/card_text.h"

namespace vellisar {
namespace {

using Golden = std::map<int, double>;  // position -> value; every other position is 0

// Builds one six-bit mask per suit by setting the bit of each card's rank order, so card order in
// the text does not matter. "AD 10D 9C" gives bits 5 and 4, or 48, for diamonds, and bit 0, or 1,
// for clubs.
SuitMasks masks(std::string_view text) {
  SuitMasks m{};
  for (Card c : testing::cards(text)) m[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
  return m;
}

int code(std::string_view text) { return testing::card(text).code(); }

// The Agreements block of the classic rules, at `offset`.
Golden classicBlock(int offset) {
  // Values are the rule after scaling: 0.88 at 2 is a barrel threshold of 880 over 1000, 0.6 at 3
  // is 3 attempts over 5, 0.3 at 36 is a period of 3 over 10. Rules that are off or 0 are left
  // out, since an unlisted position must be 0.
  const Golden block = {{0, 0.5}, {2, 0.88},   {3, 0.6},     {4, 0.6},  {5, 0.6},  {6, 1},  {9, 1},
                        {11, 1},  {12, 0.555}, {13, -0.555}, {15, 0.6}, {16, 0.6}, {17, 1}, {20, 1},
                        {30, 1},  {36, 0.3},   {39, 1},      {47, 1},   {48, 1}};
  Golden out;
  for (const auto& [p, v] : block) out[offset + p] = v;
  return out;
}

// Walks the vector and not the map, so a stray non-zero feature is caught as well as a wrong one.
// The expected double is narrowed to float first, because quotients such as 35.0 / 120 have no
// exact float value.
void expectVector(const std::vector<float>& features, const Golden& golden) {
  for (int i = 0; i < static_cast<int>(features.size()); ++i) {
    const auto it = golden.find(i);
    const float expected = it == golden.end() ? 0.0f : static_cast<float>(it->second);
    EXPECT_FLOAT_EQ(features[i], expected) << "position " << i;
  }
}

// The position check catches an encoder that writes too few features, which the golden comparison
// could miss when the tail is meant to be 0. It is an EXPECT, so the vector is still returned and
// compared after a failure.
std::vector<float> encodeHand(const HandFeatures& h) {
  std::vector<float> f(HandEncoder::featureCount());
  FeatureWriter w = FeatureWriter::cleared(f);
  HandEncoder::encode(w, h);
  EXPECT_EQ(w.position(), f.size());
  return f;
}

std::vector<float> encodePlay(const PlayContext& c) {
  std::vector<float> f(PlayEncoder::featureCount());
  FeatureWriter w = FeatureWriter::cleared(f);
  PlayEncoder::encode(w, c);
  EXPECT_EQ(w.position(), f.size());
  return f;
}

// The viewpoint is a separate argument here: hands and points are listed starting from `seat`, so
// one position gives different vectors for different seats.
std::vector<float> encodeWorld(int seat, const RolloutState& p) {
  std::vector<float> f(WorldEncoder::featureCount());
  FeatureWriter w = FeatureWriter::cleared(f);
  WorldEncoder::encode(w, seat, p);
  EXPECT_EQ(w.position(), f.size());
  return f;
}

// The encoders and the model bundle state their widths separately; a layout change made on one
// side alone fails here.
TEST(FeatureEncodersTest, CountsAreThoseTheModelsExpect) {
  EXPECT_EQ(HandEncoder::featureCount(), kHandFeatureCount);
  EXPECT_EQ(PlayEncoder::featureCount(), kPlayFeatureCount);
  EXPECT_EQ(WorldEncoder::featureCount(), kWorldFeatureCount);
}

TEST(FeatureEncodersTest, AgreementsBlockTakesEachFieldAtItsPosition) {
  // The block's fields in their positions; each changed alone must move exactly its position.
  const std::vector<std::string> order = {"winningScore",
                                          "mustExceedWinningScore",
                                          "barrelThreshold",
                                          "barrelAttempts",
                                          "barrelPenalty",
                                          "minOrderOnBarrel",
                                          "resetToZeroAfterThreeCasks",
                                          "knockOthersOffBarrelOnMount",
                                          "singleSeatOnBarrel",
                                          "oneAttemptOnBarrel",
                                          "roundDeclarerOwnGame",
                                          "trapsEnabled",
                                          "trapHigh",
                                          "trapLow",
                                          "trapLowEnabled",
                                          "zeroWinsPenalty",
                                          "zeroWinsInARowLimit",
                                          "boltsTotalPenalty",
                                          "boltsInARowPenalty",
                                          "declarerAvoidsBolt",
                                          "flatDistribution60",
                                          "subtract120OnThirdDistribution",
                                          "onlyThreeDistributionsPerGame",
                                          "distributionsPerGame",
                                          "distributionCostsNothing",
                                          "allowDistributeOnBarrel",
                                          "allowDistributeInGolden",
                                          "allowDistributeInHiddenGame",
                                          "forbidLeadingBorrowedTrump",
                                          "trumpsFromFirstMoveEnabled",
                                          "mustTrumpWhenVoid",
                                          "fourAcesLeadBonus",
                                          "fourNinesBonus",
                                          "forbidJumpBids",
                                          "allowBiddingWithoutMarriage",
                                          "goldenRingEnabled",
                                          "goldenRingPeriod",
                                          "goldenRingResetScoresOnArm",
                                          "allowRaiseInGolden",
                                          "doubleMarriageInGolden",
                                          "doubleBoltsInGolden",
                                          "allowHiddenGame",
                                          "forbidHiddenGameOnBarrel",
                                          "allowUnhide",
                                          "unhiderTakesWidowUncontested",
                                          "capHiddenGameAt240",
                                          "doubleBoltsInHiddenGame",
                                          "reshuffleOnFourNines",
                                          "reshuffleOnTwoNinesInWidow",
                                          "reshuffleOnFourNinesAfterWidow",
                                          "reshuffleOnlyAtMinimumBid",
                                          "minHandPointsBeforeReshuffle"};
  // Fatal on purpose: the loop below indexes `order` up to kAgreementFeatureCount.
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kAgreementFeatureCount));
  const auto block = [](const Agreements& rules) {
    std::vector<float> f(kAgreementFeatureCount);
    FeatureWriter w = FeatureWriter::cleared(f);
    w.writeAgreements(rules);
    EXPECT_EQ(w.position(), f.size());
    return f;
  };
  const std::vector<float> classic = block(kClassicAgreements);
  expectVector(classic, classicBlock(0));
  for (int p = 0; p < kAgreementFeatureCount; ++p) {
    const AgreementField* field = findAgreementField(order[p]);
    ASSERT_NE(field, nullptr) << order[p];
    // A default Agreements has to encode like kClassicAgreements, otherwise positions other than p
    // would differ too and the check below would fail.
    Agreements changed;
    if (field->type == AgreementFieldType::boolean) {
      changed.*field->boolMember = !(changed.*field->boolMember);
    } else {
      // 1 works for each integer rule because no classic value scales to the same number: the
      // winning score moves from 0.5 to 1 / 2000, and distributionsPerGame from 0 to 0.2. A new
      // integer rule whose classic value is 1 would need another probe.
      changed.*field->intMember = 1;
    }
    const std::vector<float> f = block(changed);
    for (int i = 0; i < kAgreementFeatureCount; ++i) {
      EXPECT_EQ(f[i] != classic[i], i == p) << order[p] << " at position " << i;
    }
  }
  // A barrelAttempts of 0 counts as 6, clamped to 1; big values clamp to 1 and -1.
  Agreements odd;
  // The unclamped quotients are 6 / 5 = 1.2, 5000 / 2000 = 2.5 and -5000 / 1000 = -5. Clamping
  // gives exactly 1 or -1, so plain equality is enough below.
  odd.barrelAttempts = 0;
  odd.winningScore = 5000;
  odd.trapLow = -5000;
  const std::vector<float> f = block(odd);
  EXPECT_EQ(f[3], 1.0f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[13], -1.0f);
}

TEST(FeatureEncodersTest, HandGoldenVector) {
  // Kept in a named vector because HandFeatures holds a span: the cards must outlive the encoding.
  const std::vector<Card> hand = testing::cards("AS KS QS KH QH 10D");
  HandFeatures h;
  h.marriageSuit = Suit::hearts;
  h.contract = 120;
  h.currentHigh = 110;
  h.declarerSeat = 1;
  h.hand = hand;
  h.hiddenGame = true;
  h.onBarrel = {true, false, false};
  h.runningScores = {100, 500, -200};
  h.seat = 1;
  // Cards come first, by code. From 24 each suit has five positions: count over 6, ace, ten,
  // marriage, void. Hearts therefore start at 24 + 3 * 5 = 39, with 2 / 6 there and the marriage
  // flag at 42. Position 46 is the card points over 120: 11 + 4 + 3 + 4 + 3 + 10 = 35. Scores over
  // 1000 alternate with barrel flags starting from the encoded seat, so seat 0's score of 100
  // lands at 74 and its flag at 75.
  Golden g = {
      {code("QS"), 1},
      {code("KS"), 1},
      {code("AS"), 1},
      {code("10D"), 1},
      {code("QH"), 1},
      {code("KH"), 1},
      // spades: 3 cards, ace, king and queen; clubs void; diamonds: the ten; hearts: the marriage
      {24, 0.5},
      {25, 1},
      {27, 1},
      {33, 1},
      {34, 1.0 / 6},
      {36, 1},
      {39, 2.0 / 6},
      {42, 1},
      {44, 0.5},
      {45, 1},
      {46, 35.0 / 120},
      {47, 0.25},
      {48, 0.25},
      {53, 1},      // marriage suit hearts
      {55 + 6, 1},  // six cards
      {66, 0.4},
      {67, 110.0 / 300},
      {69, 1},
      {70, 0.5},
      {72, -0.2},
      {74, 0.1},
      {75, 1},  // seats 1, 2, 0
      {77, 1}};
  g.merge(classicBlock(78));
  expectVector(encodeHand(h), g);
}

TEST(FeatureEncodersTest, HandEdgeCases) {
  HandFeatures empty;
  const std::vector<float> e = encodeHand(empty);
  // With no cards and no bid the "nothing" flags must be set: 28, 33, 38 and 43 mark the four void
  // suits, 54 no marriage suit, 55 a hand of zero cards and 68 that nobody has bid.
  for (int p : {28, 33, 38, 43, 54, 55, 68}) EXPECT_EQ(e[p], 1.0f) << p;

  // Ten and eleven cards share the last hand-size position, 55 + 10 = 65. Without that saturation
  // an eleventh card would fall outside the one-hot and leave it all zero. The bid of 100 turns
  // off the flag at 68.
  for (const char* text : {"9S JS QS KS 10S AS 9C JC QC KC", "9S JS QS KS 10S AS 9C JC QC KC AC"}) {
    const std::vector<Card> cards = testing::cards(text);
    HandFeatures big;
    big.hand = cards;
    big.currentHigh = 100;
    const std::vector<float> f = encodeHand(big);
    EXPECT_EQ(f[65], 1.0f) << cards.size();
    EXPECT_EQ(f[64], 0.0f) << cards.size();
    EXPECT_EQ(f[68], 0.0f) << cards.size();
  }
}

TEST(FeatureEncodersTest, PlayGoldenVector) {
  // The belief is indexed by absolute seat, while the vector lists holders relative to the encoded
  // seat: seat 2 at 0, seat 0 at 24, seat 1 at 48, then the unplaced pool at 72. Using seat 2
  // instead of 0 makes a mix-up of absolute and relative seats visible.
  auto belief = std::make_shared<CardBelief>(CardBelief::forSeat(2));
  belief->held[2] = masks("AD 10D 9C");
  belief->held[0] = masks("KS");
  belief->held[1] = masks("AC");
  belief->pool = masks("9S JS");
  PlayContext c;
  c.seat = 2;
  c.hand = shareCards(testing::cards("AD 10D 9C"));
  c.belief = belief;
  c.trick.leader = 0;
  c.trick.trump = Suit::hearts;
  c.trick.addPlay(0, testing::card("JH"));
  c.trick.addPlay(1, testing::card("QH"));
  c.trumpDeclarerSeat = 1;
  c.legalCards = *c.hand;
  c.declarableMarriages = {Suit::clubs};
  c.declarerSeat = 0;
  // Seat 0 declares with 40 trick and 60 marriage points, so a contract of 140 still needs 40,
  // giving 40 / 120 at 222. The tricks so far hold 40 + 10 + 20 = 70 of the 120 card points,
  // leaving 50 / 120 at 223.
  c.trickPoints = {40, 10, 20};
  c.marriagePoints = {60, 0, 0};
  c.contract = 140;
  // Seat 2's 1200 over 1000 would be 1.2, so its score at 244 also covers the clamp to 1.
  c.runningScores = {300, -100, 1200};
  c.onBarrel = {false, false, true};
  c.goldenDeal = true;
  c.rules.barrelAttempts = 0;

  Golden g = {{code("AD"), 1},      {code("10D"), 1},     {code("9C"), 1},     {24 + code("KS"), 1},
              {48 + code("AC"), 1}, {72 + code("9S"), 1}, {72 + code("JS"), 1}};
  // The block at 96 marks each card that is neither held nor in the pool: 24 - 7 = 17 ones here.
  for (int card = 0; card < 24; ++card) {
    const bool placed = card == code("AD") || card == code("10D") || card == code("9C") ||
                        card == code("KS") || card == code("AC") || card == code("9S") ||
                        card == code("JS");
    if (!placed) g[96 + card] = 1;  // the trick's JH and QH among them
  }
  // No trick count is set in the context: five tricks done at 236 + 5 goes with the three cards
  // left of a hand of eight.
  const Golden rest = {{120 + code("JH"), 1},
                       {144 + code("QH"), 1},
                       {171, 1},  // hearts led
                       {174, 1},  // two cards on the trick
                       {179, 1},  // hearts trump
                       {183, 1},  // trump declared by seat 1, relative 2
                       {184 + code("AD"), 1},
                       {184 + code("10D"), 1},
                       {184 + code("9C"), 1},
                       {209, 1},  // clubs declarable
                       {213, 1},  // declarer seat 0, relative 1
                       {216, 20.0 / 120},
                       {218, 40.0 / 120},
                       {219, 0.25},
                       {220, 10.0 / 120},
                       {222, 40.0 / 120},
                       {223, 50.0 / 120},
                       {226, 140.0 / 300},
                       {227 + 3, 1},  // three cards
                       {236 + 5, 1},  // five tricks done
                       {244, 1},
                       {245, 1},
                       {246, 0.3},
                       {248, -0.1},  // seats 2, 0, 1
                       {250, 1}};
  g.merge(Golden(rest));
  Golden block = classicBlock(252);
  // Overwritten before the merge because std::map::merge keeps an existing key's value. 6 / 5 is
  // clamped to 1.
  block[252 + 3] = 1;  // barrelAttempts 0 reads as 6
  g.merge(block);
  expectVector(encodePlay(c), g);
}

TEST(FeatureEncodersTest, WorldGoldenVector) {
  RolloutState p;
  p.hands[1] = masks("AS 10S KH");
  p.hands[2] = masks("9D");
  p.hands[0] = masks("QC JC");
  p.leader = 0;
  p.trickCards = {code("KS"), kNone, kNone};
  // The declarer, seat 2, has 50 + 100 = 150 points against a contract of 150, so the need is
  // exactly 0 and the reached flag at 172 must be on. The three seats have taken 80 card points,
  // which leaves 40 / 120 at 171.
  p.declarer = 2;
  p.trickPoints = {30, 0, 50};
  p.marriagePoints = {0, 0, 100};
  p.contract = 150;
  p.tricksDone = 5;
  // These four flags fill the last positions, 193 to 196, so the two true ones appear at 194 and
  // 195.
  p.rules = {false, true, true, false};

  Golden g = {{code("AS"), 1},      {code("10S"), 1},     {code("KH"), 1},
              {24 + code("9D"), 1}, {48 + code("QC"), 1}, {48 + code("JC"), 1}};
  // Unlike the play vector, a card lying on the trick does not count as gone here, which is why KS
  // is among the seven excluded cards.
  for (int card = 0; card < 24; ++card) {
    const bool present = card == code("AS") || card == code("10S") || card == code("KH") ||
                         card == code("9D") || card == code("QC") || card == code("JC") ||
                         card == code("KS");
    if (!present) g[72 + card] = 1;  // the trick's KS is not among them
  }
  const Golden rest = {{120 + code("KS"), 1},  // seat 0 is s2
                       {144, 1},               // spades led
                       {149, 1},               // one card on the trick
                       {156, 1},               // no trump
                       {161, 1},               // declarer seat 2, relative 1
                       {166, 50.0 / 120},
                       {167, 100.0 / 240},
                       {168, 30.0 / 120},
                       {171, 40.0 / 120},
                       {172, 1},  // need 0
                       {174, 0.5},
                       {175 + 3, 1},
                       {184 + 5, 1},
                       {192, 1},
                       {194, 1},
                       {195, 1}};
  g.merge(Golden(rest));
  expectVector(encodeWorld(1, p), g);
}

TEST(FeatureEncodersTest, FullHandsAndReachedContracts) {
  // No belief is set, so this also runs the play encoder on a context without one. Eight cards
  // reach the last hand-size position, 227 + 8 = 235.
  PlayContext c;
  c.hand = shareCards(testing::cards("9S JS QS KS 10S AS 9C JC"));
  c.contract = 100;
  // Trick points alone meet the contract: the need at 222 is 0 and the reached flag at 224 is on.
  c.trickPoints = {100, 0, 0};
  const std::vector<float> play = encodePlay(c);
  EXPECT_EQ(play[235], 1.0f);
  EXPECT_EQ(play[236], 1.0f) << "no trick done";
  EXPECT_EQ(play[222], 0.0f);
  EXPECT_EQ(play[224], 1.0f);

  RolloutState p;
  // Nine cards, one more than the hand-size one-hot can tell apart; they must read as eight, at
  // 175 + 8 = 183.
  p.hands[0] = masks("9S JS QS KS 10S AS 9C JC QC");
  const std::vector<float> world = encodeWorld(0, p);
  EXPECT_EQ(world[183], 1.0f);
  EXPECT_EQ(world[192], 0.0f) << "no declaration on the first trick";
}

TEST(FeatureEncodersTest, EncodingTwiceIntoOneBufferGivesTheSameVector) {
  RolloutState p;
  p.hands[0] = masks("9S AH");
  p.hands[2] = masks("QD");
  p.trump = 2;
  p.trumpDeclarer = 2;
  p.contract = 120;
  // The 7s stand for leftovers of earlier use. The writer skips over zeros without storing them,
  // so a position that clearing missed would keep its 7 and differ from the fresh buffer used in
  // the last check.
  std::vector<float> buffer(WorldEncoder::featureCount(), 7.0f);
  FeatureWriter first = FeatureWriter::cleared(buffer);
  WorldEncoder::encode(first, 2, p);
  const std::vector<float> once = buffer;
  FeatureWriter second = FeatureWriter::cleared(buffer);
  WorldEncoder::encode(second, 2, p);
  EXPECT_EQ(buffer, once);
  EXPECT_EQ(once, encodeWorld(2, p));
}

}  // namespace
}  // namespace vellisar
