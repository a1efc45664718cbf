/*
 * Pins down how a rules record is written to JSON, read back, copied and turned into a barrel
 * contract. The JSON tests send short texts through one helper that parses and reads them, then
 * compare single fields or whole records with the expected ones. Loops over the field table reach
 * the rules through member pointers, so a rule added to the shared list is covered by them without
 * new code. The hand-written classic text is the exception and has to be extended by hand.
 */
#include "game/agreements.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/agreement_presets.h"

namespace vellisar {
namespace {

using nlohmann::ordered_json;

// Written out by hand so that a change of key order or of a default shows up here.
constexpr const char* kClassicText =
    R"({"minBid":100,"bidIncrement":5,"maxBidWithoutMarriage":120,"winningScore":1000,)"
    R"("mustExceedWinningScore":false,"barrelThreshold":880,"barrelAttempts":3,)"
    R"("barrelPenalty":120,"minOrderOnBarrel":120,"resetToZeroAfterThreeCasks":true,)"
    R"("roundDeclarerOwnGame":false,"trapsEnabled":true,"trapHigh":555,"trapLow":-555,)"
    R"("flatDistribution60":true,"subtract120OnThirdDistribution":false,)"
    R"("onlyThreeDistributionsPerGame":false,"distributionsPerGame":0,)"
    R"("forbidLeadingBorrowedTrump":false,"trumpsFromFirstMoveEnabled":false,)"
    R"("allowHiddenGame":false,"revealWidowToTable":true,"hideWidowOnMinimumBid":true,)"
    R"("revealDiscardToTable":true,"fourAcesLeadBonus":false,"claimRemainingTricks":false,)"
    R"("goldenRingEnabled":false,"goldenRingPeriod":3,"goldenRingResetScoresOnArm":false,)"
    R"("zeroWinsPenalty":120,"zeroWinsInARowLimit":3,"roundToNearest":5,)"
    R"("reshuffleOnFourNines":true,"reshuffleOnTwoNinesInWidow":true,)"
    R"("minHandPointsBeforeReshuffle":0,"knockOthersOffBarrelOnMount":false,)"
    R"("singleSeatOnBarrel":false,"oneAttemptOnBarrel":true,"forbidJumpBids":false,)"
    R"("openAtMinimumBid":true,"allowBiddingWithoutMarriage":false,"mustTrumpWhenVoid":true,)"
    R"("trapLowEnabled":false,"boltsTotalPenalty":true,"boltsInARowPenalty":false,)"
    R"("declarerAvoidsBolt":false,"distributionCostsNothing":false,)"
    R"("allowDistributeOnBarrel":false,"allowDistributeInGolden":false,)"
    R"("allowRaiseInGolden":false,"doubleMarriageInGolden":true,"doubleBoltsInGolden":false,)"
    R"("hideWidowInHiddenGame":false,"forbidHiddenGameOnBarrel":false,)"
    R"("allowDistributeInHiddenGame":false,"allowUnhide":false,)"
    R"("unhiderTakesWidowUncontested":false,"capHiddenGameAt240":false,)"
    R"("doubleBoltsInHiddenGame":false,"reshuffleOnFourNinesAfterWidow":false,)"
    R"("reshuffleOnlyAtMinimumBid":false,"fourNinesBonus":false})";

// Malformed text makes the parser throw, so a slip in a case shows as an error and not as a silent
// classic record.
Agreements read(const char* text) { return Agreements::fromJson(ordered_json::parse(text)); }

TEST(AgreementsJsonTest, ClassicTextIsExactAndRoundTripsByteForByte) {
  // The written text is compared before it is read back, because a reader and a writer with the
  // same mistake would still agree with each other.
  EXPECT_EQ(kClassicAgreements.toJsonText(), kClassicText);
  EXPECT_EQ(kClassicAgreements.toJson().size(), 62u);
  EXPECT_EQ(read(kClassicText).toJsonText(), kClassicText);
  EXPECT_EQ(read("{}"), kClassicAgreements);
  // Every field of a record with every value changed survives the text.
  Agreements changed;
  // Adding 7 keeps the integers acceptable to the reader: minBid becomes 107, bidIncrement 12, and
  // barrelThreshold 887 stays under winningScore 1007, so nothing is replaced or fitted on the way
  // back.
  for (const auto& f : kAgreementFields) {
    if (f.intMember) changed.*f.intMember += 7;
    if (f.boolMember) changed.*f.boolMember = !(changed.*f.boolMember);
  }
  const std::string text = changed.toJsonText();
  EXPECT_EQ(read(text.c_str()), changed);
  EXPECT_EQ(read(text.c_str()).toJsonText(), text);
  // The plain-map reader agrees with the ordered one.
  EXPECT_EQ(Agreements::fromJson(nlohmann::json::parse(text)), changed);
}

TEST(AgreementsJsonTest, MistypedAndUnplayableValuesTakeTheDefault) {
  struct Case {
    const char* json;
    int64_t Agreements::*intField;
    // A row sets one of the two pointers and leaves the other null; the loop picks the comparison
    // by that.
    bool Agreements::*boolField;
    int64_t expected;  // for a boolean field: 0 or 1
  };
  // 110.0 and 1e3 are whole numbers but floating-point values in JSON, so they count as mistyped.
  // The limit is tried on both sides: 1000000000 is kept, 1000000001 is not. 18446744073709551615
  // fits only an unsigned 64-bit integer; converted to a signed one it would become -1, which is
  // an acceptable barrelPenalty, so it has to be rejected before the conversion.
  const Case cases[] = {
      {R"({"minBid": 110})", &Agreements::minBid, nullptr, 110},
      {R"({"minBid": 110.0})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": 110.5})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": "110"})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": true})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": null})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": 0})", &Agreements::minBid, nullptr, 100},
      {R"({"minBid": -5})", &Agreements::minBid, nullptr, 100},
      {R"({"bidIncrement": 0})", &Agreements::bidIncrement, nullptr, 5},
      {R"({"bidIncrement": -10})", &Agreements::bidIncrement, nullptr, 5},
      {R"({"bidIncrement": 1})", &Agreements::bidIncrement, nullptr, 1},
      {R"({"barrelPenalty": -50})", &Agreements::barrelPenalty, nullptr, -50},
      {R"({"barrelPenalty": 1000000000})", &Agreements::barrelPenalty, nullptr, 1000000000},
      {R"({"barrelPenalty": 1000000001})", &Agreements::barrelPenalty, nullptr, 120},
      {R"({"trapLow": -1000000001})", &Agreements::trapLow, nullptr, -555},
      {R"({"barrelPenalty": 9223372036854775807})", &Agreements::barrelPenalty, nullptr, 120},
      {R"({"barrelPenalty": 18446744073709551615})", &Agreements::barrelPenalty, nullptr, 120},
      {R"({"barrelPenalty": 1e3})", &Agreements::barrelPenalty, nullptr, 120},
      {R"({"trapsEnabled": "false"})", nullptr, &Agreements::trapsEnabled, 1},
      {R"({"trapsEnabled": 0})", nullptr, &Agreements::trapsEnabled, 1},
      {R"({"trapsEnabled": false})", nullptr, &Agreements::trapsEnabled, 0},
      {R"({"allowUnhide": true})", nullptr, &Agreements::allowUnhide, 1},
  };
  for (const auto& c : cases) {
    const Agreements a = read(c.json);
    if (c.intField) {
      EXPECT_EQ(a.*c.intField, c.expected) << c.json;
    } else {
      EXPECT_EQ(a.*c.boolField, c.expected == 1) << c.json;
    }
  }
  // Input that is not an object never reaches a field.
  EXPECT_EQ(Agreements::fromJson(ordered_json::parse("[1, 2]")), kClassicAgreements);
  EXPECT_EQ(Agreements::fromJson(ordered_json::parse("42")), kClassicAgreements);
}

TEST(AgreementsJsonTest, BarrelThresholdIsFittedToTheWinningScore) {
  struct Case {
    const char* json;
    int64_t threshold;
  };
  // A threshold already below the winning score is kept, such as 450 under 500. Otherwise a new
  // one is expected: 380, 880 and -20 lie 120 below scores of 500, 1000 and 100. The pair 500 and
  // 600 gives 100, which is 400 below its score just as 600 is 400 below 1000. The result may be
  // negative.
  const Case cases[] = {
      {R"({"winningScore": 500})", 380},
      {R"({"winningScore": 500, "barrelThreshold": 450})", 450},
      {R"({"winningScore": 500, "barrelThreshold": 600})", 100},
      {R"({"winningScore": 1000, "barrelThreshold": 1000})", 880},
      {R"({"winningScore": 1000, "barrelThreshold": 900})", 900},
      // A winning score that is not an integer counts as 1000.
      {R"({"winningScore": 500.5, "barrelThreshold": 950})", 950},
      {R"({"winningScore": 2000, "barrelThreshold": "x"})", 880},
      {R"({"winningScore": 100, "barrelThreshold": 200})", -20},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.json).barrelThreshold, c.threshold) << c.json;
}

TEST(AgreementsTest, CopyWithChangesOnlyTheGivenFields) {
  const Agreements a = kClassicAgreements.copyWith({.winningScore = 500});
  EXPECT_EQ(a.winningScore, 500);
  // The JSON reader would fit this to 380; copyWith leaves it alone, so a copied record can hold a
  // threshold above its winning score.
  EXPECT_EQ(a.barrelThreshold, 880);  // only the editor's setter moves the barrel
  EXPECT_EQ(a.copyWith({.winningScore = 1000}), kClassicAgreements);
  EXPECT_EQ(kClassicAgreements.copyWith({}), kClassicAgreements);

  const Agreements off = kClassicAgreements.copyWith({.openAtMinimumBid = false});
  EXPECT_FALSE(off.openAtMinimumBid);
  // The two records differ in the opening flag alone, so equality means that normalized turned it
  // back on.
  EXPECT_EQ(off.normalized(), kClassicAgreements);
  EXPECT_EQ(kClassicAgreements.normalized(), kClassicAgreements);
}

TEST(AgreementsTest, BarrelMinimumContract) {
  struct Case {
    const char* name;
    Agreements rules;
    int64_t expected;
  };
  // When the winning score must be exceeded, the distance counts: 880 to 1000 is 120, and the next
  // step of 5 beyond it is 125. From 870 it is 130, and with steps of 10 the answer is 140. A
  // minimum order of 200 outweighs 125. The last row is read from JSON because copyWith has no
  // bidIncrement.
  const Case cases[] = {
      {"classic", kClassicAgreements, 120},
      {"must exceed", kClassicAgreements.copyWith({.mustExceedWinningScore = true}), 125},
      {"strict", kAgreementPresets[1].rules, 120},
      {"must exceed, high floor",
       kClassicAgreements.copyWith({.mustExceedWinningScore = true, .minOrderOnBarrel = 200}), 200},
      {"off ignores the distance", kClassicAgreements.copyWith({.barrelThreshold = 300}), 120},
      {"step rounding",
       read(R"({"mustExceedWinningScore": true, "bidIncrement": 10, "barrelThreshold": 870})"),
       140},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rules.barrelMinimumContract(), c.expected) << c.name;
}

TEST(AgreementsTest, FieldTableListsEveryKeyOnceInOrder) {
  const auto json = kClassicAgreements.toJson();
  int i = 0;
  int fixed = 0;
  // ordered_json walks its keys in insertion order, so comparing by position checks the order as
  // well as the names.
  for (auto it = json.begin(); it != json.end(); ++it, ++i) {
    EXPECT_EQ(kAgreementFields[i].key, it.key());
    EXPECT_EQ(kAgreementFields[i].type == AgreementFieldType::boolean, it->is_boolean());
    if (!kAgreementFields[i].changeable) ++fixed;
  }
  EXPECT_EQ(i, kAgreementFieldCount);
  EXPECT_EQ(fixed, 5);
  EXPECT_EQ(findAgreementField("roundToNearest")->changeable, false);
  EXPECT_EQ(findAgreementField("nope"), nullptr);
}

}  // namespace
}  // namespace vellisar
