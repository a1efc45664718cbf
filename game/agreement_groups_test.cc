/*
 * Checks the preset rule sets and the editor's rows against the rule record. Rows are looked up by
 * key and their function pointers called directly, mostly on the classic record. Because setters
 * return copies, a test can chain several changes and compare whole records, which also catches a
 * field changed by mistake.
 */
#include "game/agreement_groups.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "game/agreement_presets.h"

namespace vellisar {
namespace {

// Throws on an unknown key, so a mistyped name fails the test instead of yielding a bad reference.
// The reference stays valid because the table is static.
const NumericAgreement& numericRow(std::string_view key) {
  for (const auto& g : agreementGroups()) {
    for (const auto& row : g.numeric) {
      if (row.key == key) return row;
    }
  }
  throw std::out_of_range(std::string(key));
}
const BooleanAgreement& switchRow(std::string_view key) {
  for (const auto& g : agreementGroups()) {
    for (const auto& row : g.switches) {
      if (row.key == key) return row;
    }
  }
  throw std::out_of_range(std::string(key));
}

// The id must be that of an existing preset, since the lookup returns null for others and the
// result is dereferenced.
const Agreements& preset(std::string_view id) { return findAgreementPreset(id)->rules; }

TEST(AgreementPresetsTest, RecognitionNeedsEveryFieldEqual) {
  // presetId() returns the first equal preset, so this also fails if two presets hold the same
  // rules.
  for (const auto& p : kAgreementPresets) EXPECT_EQ(p.rules.presetId(), p.id);
  EXPECT_EQ(kClassicAgreements.presetId(), "classic");
  // Strict sets the barrel threshold to 900; changing that one field must be enough to lose the
  // match.
  EXPECT_EQ(preset("strict").copyWith({.barrelThreshold = 880}).presetId(), std::nullopt);
  EXPECT_EQ(preset("strict").copyWith({.trapsEnabled = false}).presetId(), std::nullopt);
  // This field has no row in the editor, yet it still counts in the comparison.
  EXPECT_EQ(kClassicAgreements.copyWith({.openAtMinimumBid = false}).presetId(), std::nullopt);
  // A fixed field read from JSON also makes a record custom.
  EXPECT_EQ(Agreements::fromJson(nlohmann::json{{"roundToNearest", 10}}).presetId(), std::nullopt);
  EXPECT_NE(preset("gentle").toJsonText(), kClassicAgreements.toJsonText());
  EXPECT_FALSE(preset("gentle").trapsEnabled);
  EXPECT_TRUE(preset("everything").fourNinesBonus);
}

// Counts rows and distinct keys separately: both being 56 means that no field appears twice, in
// the same group or in two.
TEST(AgreementGroupsTest, RowsCoverFiftySixFieldsOnce) {
  std::set<std::string_view> keys;
  size_t rows = 0;
  for (const auto& g : agreementGroups()) {
    for (const auto& row : g.numeric) {
      keys.insert(row.key);
      ++rows;
      // Looking the key up in the field table also ties each row to a real field of the matching
      // type.
      EXPECT_EQ(findAgreementField(row.key)->type, AgreementFieldType::integer) << row.key;
    }
    for (const auto& row : g.switches) {
      keys.insert(row.key);
      ++rows;
      EXPECT_EQ(findAgreementField(row.key)->type, AgreementFieldType::boolean) << row.key;
    }
  }
  EXPECT_EQ(agreementGroups().size(), 11u);
  EXPECT_EQ(rows, 56u);
  EXPECT_EQ(keys.size(), 56u);
  for (const char* hidden : {"minBid", "bidIncrement", "maxBidWithoutMarriage",
                             "distributionsPerGame", "roundToNearest", "openAtMinimumBid"}) {
    EXPECT_FALSE(keys.contains(hidden)) << hidden;
  }
}

TEST(AgreementGroupsTest, PlainSettersReplaceOneFieldOnly) {
  for (const auto& g : agreementGroups()) {
    for (const auto& row : g.switches) {
      // Flips each switch and sets it back. The final comparison covers the whole record, so a
      // setter that left another field changed would fail.
      const Agreements changed = row.set(kClassicAgreements, !row.get(kClassicAgreements));
      EXPECT_NE(changed, kClassicAgreements) << row.key;
      EXPECT_EQ(row.set(changed, row.get(kClassicAgreements)), kClassicAgreements) << row.key;
    }
  }
  const auto& attempts = numericRow("barrelAttempts");
  EXPECT_EQ(attempts.choices(kClassicAgreements), (std::vector<int64_t>{2, 3, 4, 0}));
  EXPECT_EQ(attempts.set(kClassicAgreements, 0),
            kClassicAgreements.copyWith({.barrelAttempts = 0}));
  // The barrel row's setter leaves the winning score alone.
  EXPECT_EQ(numericRow("barrelThreshold").set(kClassicAgreements, 900),
            kClassicAgreements.copyWith({.barrelThreshold = 900}));
}

// The barrel stays 120 below the goal: 880 + 500 - 1000 = 380, and the offered choices become 500
// - 120 and 500 - 100. Going back to 1000 restores 880, so the record equals classic again.
TEST(AgreementGroupsTest, WinningScoreMovesTheBarrelAndBack) {
  const auto& row = numericRow("winningScore");
  const Agreements half = row.set(kClassicAgreements, 500);
  EXPECT_EQ(half.winningScore, 500);
  EXPECT_EQ(half.barrelThreshold, 380);
  EXPECT_EQ(numericRow("barrelThreshold").choices(half), (std::vector<int64_t>{380, 400}));
  EXPECT_EQ(barrelThresholdChoices(kClassicAgreements), (std::vector<int64_t>{880, 900}));
  EXPECT_EQ(half.presetId(), std::nullopt);
  const Agreements back = row.set(half, 1000);
  EXPECT_EQ(back.barrelThreshold, 880);
  EXPECT_EQ(back.presetId(), "classic");
}

TEST(AgreementGroupsTest, TrapRowsReadZeroWhileOffAndKeepTheStoredValue) {
  const auto& high = numericRow("trapHigh");
  const Agreements& gentle = preset("gentle");
  // Gentle switches the trap off but keeps the default 555 stored, so the row and the field give
  // different answers.
  EXPECT_EQ(high.get(gentle), 0);
  EXPECT_EQ(gentle.trapHigh, 555);
  const Agreements on = high.set(gentle, 600);
  EXPECT_TRUE(on.trapsEnabled);
  EXPECT_EQ(on.trapHigh, 600);
  // Writing 0 must clear the flag only; the 600 stays for the next time the trap is switched on.
  const Agreements offAgain = high.set(on, 0);
  EXPECT_FALSE(offAgain.trapsEnabled);
  EXPECT_EQ(offAgain.trapHigh, 600);
  // The plain switch brings the stored value back.
  EXPECT_EQ(high.get(switchRow("trapsEnabled").set(offAgain, true)), 600);

  const auto& low = numericRow("trapLow");
  // The lower trap is off in the classic rules, so choosing a value has to set its flag as well.
  EXPECT_EQ(low.get(kClassicAgreements), 0);
  const Agreements lowOn = low.set(kClassicAgreements, -500);
  EXPECT_TRUE(lowOn.trapLowEnabled);
  EXPECT_EQ(low.get(lowOn), -500);
  const Agreements lowOff = low.set(lowOn, 0);
  EXPECT_FALSE(lowOff.trapLowEnabled);
  EXPECT_EQ(lowOff.trapLow, -500);
}

TEST(AgreementGroupsTest, DisabledPredicates) {
  const auto& penalty = numericRow("zeroWinsPenalty");
  const auto& limit = numericRow("zeroWinsInARowLimit");
  // Classic has only the total penalty on, so clearing that one leaves both off and mutes the two
  // rows.
  const Agreements noBolts = kClassicAgreements.copyWith({.boltsTotalPenalty = false});
  EXPECT_FALSE(penalty.isDisabled(kClassicAgreements));
  EXPECT_TRUE(penalty.isDisabled(noBolts));
  EXPECT_TRUE(limit.isDisabled(noBolts));
  EXPECT_FALSE(limit.isDisabled(noBolts.copyWith({.boltsInARowPenalty = true})));

  const auto& high = numericRow("trapHigh");
  // The barrel is now at 380: a trap at 300 lies below it and can be reached, one at 600 cannot,
  // and a trap that is off does not mute its row.
  const Agreements half = numericRow("winningScore").set(kClassicAgreements, 500);
  EXPECT_FALSE(high.isDisabled(half.copyWith({.trapHigh = 300})));
  EXPECT_TRUE(high.isDisabled(high.set(half, 600)));
  EXPECT_FALSE(high.isDisabled(high.set(half, 600).copyWith({.trapsEnabled = false})));
  // A row without a muting test stays active whatever the record holds.
  EXPECT_FALSE(numericRow("barrelPenalty").isDisabled(noBolts));
}

}  // namespace
}  // namespace vellisar
