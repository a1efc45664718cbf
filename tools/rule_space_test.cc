/*
 * Draws many rule edits and deal positions from fixed seeds and checks properties that must hold
 * for each draw, rather than comparing with stored results. The edits are judged against the
 * editor's own rows and choices, so the tests follow the editor when its lists change. A last test
 * feeds command-line texts to the reader, both accepted and refused.
 */
#include "tools/rule_space.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/agreement_groups.h"
#include "game/agreement_presets.h"

namespace vellisar::training {
namespace {

// How many of the editor's rows read differently in the two records.
int rowsChanged(const Agreements& a, const Agreements& b) {
  int n = 0;
  for (const AgreementGroup& g : agreementGroups()) {
    for (const NumericAgreement& r : g.numeric) n += r.get(a) != r.get(b);
    for (const BooleanAgreement& r : g.switches) n += r.get(a) != r.get(b);
  }
  return n;
}

TEST(RuleSpace, RandomEditsAreRecordsTheEditorCouldMake) {
  for (const AgreementPreset& preset : kAgreementPresets) {
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
      // A fresh generator per case lets a failure be repeated from its preset and seed alone.
      std::mt19937_64 random(seed);
      // Seeds cycle through 1, 2 and 3 rows; seed 5 gives 1 + 2 = 3.
      const int rows = 1 + static_cast<int>(seed % 3);
      const Agreements edit = randomRuleEdit(preset.rules, rows, random);
      SCOPED_TRACE(edit.toJsonText());
      EXPECT_EQ(Agreements::fromJson(edit.toJson()), edit);
      // A winning score edit moves the barrel with it, so one edit may change two rows.
      const int changed = rowsChanged(preset.rules, edit);
      EXPECT_GE(changed, 1);
      EXPECT_LE(changed, 2 * rows);
      EXPECT_LT(edit.barrelThreshold, edit.winningScore);
      const auto barrels = barrelThresholdChoices(edit);
      EXPECT_NE(std::find(barrels.begin(), barrels.end(), edit.barrelThreshold), barrels.end());
      for (const AgreementGroup& g : agreementGroups()) {
        for (const NumericAgreement& r : g.numeric) {
          // A row muted under the edited rules is not checked, so it may hold a value outside its
          // list.
          if (r.choicesFor || r.isDisabled(edit)) continue;
          const auto values = r.choices(edit);
          EXPECT_NE(std::find(values.begin(), values.end(), r.get(edit)), values.end()) << r.key;
        }
      }
    }
  }
}

TEST(RuleSpace, DealPositionsStayWithinTheRules) {
  // Both draws share this generator, so an extra draw in either function changes every later deal.
  std::mt19937_64 random(7);
  int barrels = 0, golden = 0;
  for (int i = 0; i < 2000; ++i) {
    const Agreements rules = drawDealRules(random);
    const DealPosition p = drawDealPosition(rules, random);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(p.onBarrel[s], p.scores[s] == rules.barrelThreshold);
      EXPECT_LE(p.scores[s], rules.barrelThreshold);
      // The remainder keeps the sign of the score, so -7 gives -2 and fails too.
      EXPECT_EQ(p.scores[s] % 5, 0);
      barrels += p.onBarrel[s];
    }
    if (rules.singleSeatOnBarrel) {
      EXPECT_LE(p.onBarrel[0] + p.onBarrel[1] + p.onBarrel[2], 1);
    }
    EXPECT_TRUE(!p.goldenDeal || rules.goldenRingEnabled);
    golden += p.goldenDeal;
  }
  // Without these totals, the barrel and golden deal checks could pass with no such deal ever
  // drawn.
  EXPECT_GT(barrels, 0);
  EXPECT_GT(golden, 0);
}

TEST(RuleSpace, ReadsRulesArguments) {
  EXPECT_EQ(rulesFromArgument("strict"), kAgreementPresets[1].rules);
  EXPECT_EQ(rulesFromArgument("classic"), kClassicAgreements);
  const auto edit = rulesFromArgument("edit:3");
  ASSERT_TRUE(edit);
  EXPECT_NE(*edit, kClassicAgreements);
  EXPECT_EQ(rulesFromArgument("edit:3"), edit);
  // A barrel given explicitly is kept at 400; the goal alone yields 380 below.
  const auto json = rulesFromArgument(R"({"winningScore":500,"barrelThreshold":400})");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->winningScore, 500);
  EXPECT_EQ(json->barrelThreshold, 400);
  EXPECT_EQ(rulesFromArgument(edit->toJsonText()), edit);
  // The barrel follows a lowered goal as the reader fits it.
  EXPECT_EQ(rulesFromArgument(R"({"winningScore":500})")->barrelThreshold, 380);
  for (const char* bad : {"", "Classic", "edit:", "edit:x", "[1]", "{", R"({"winingScore":500})",
                          R"({"winningScore":"500"})", R"({"allowHiddenGame":1})",
                          R"({"minBid":0})", R"({"barrelThreshold":1000})"}) {
    EXPECT_FALSE(rulesFromArgument(bad)) << bad;
  }
}

}  // namespace
}  // namespace vellisar::training
