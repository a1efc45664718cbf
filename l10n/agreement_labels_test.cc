/*
 * Checks that keys lead to the right wording and that no editor row is left without a label. The
 * fixture loads English before each test and clears the shared language state around it. The last
 * test walks the editor's groups and then the full field list, so the two are checked against each
 * other, and finally switches to Russian.
 */
#include "l10n/agreement_labels.h"

#include <gtest/gtest.h>

#include <set>

#include "game/agreement_groups.h"

namespace vellisar {
namespace {

class AgreementLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loaded language is shared by the whole process, so an earlier test's choice is cleared
    // before loading.
    AppStrings::resetForTesting();
    strings_ = AppStrings::load(englishLocale());
  }
  void TearDown() override { AppStrings::resetForTesting(); }
  const AppStrings& s() const { return *strings_; }

 private:
  // Empty until SetUp fills it; s() dereferences it without a check.
  std::optional<AppStrings> strings_;
};

TEST_F(AgreementLabelsTest, TitlesCarryTheirRecordValues) {
  const Agreements rules =
      kClassicAgreements.copyWith({.winningScore = 1000, .minOrderOnBarrel = 130});
  EXPECT_EQ(agreementTitle(s(), "mustExceedWinningScore", rules),
            "A player must take more than 1000 to win");
  // Changes the field on a copy, so the expected 140 can only come from the record passed in.
  Agreements other = rules;
  other.maxBidWithoutMarriage = 140;
  EXPECT_EQ(agreementTitle(s(), "oneAttemptOnBarrel", other),
            "On the barrel, a failed contract above 140 drops you off at once");
}

TEST_F(AgreementLabelsTest, KeysOutsideTheirTableComeBackUnchanged) {
  struct Case {
    // A plain function pointer is enough: the title lambda captures nothing and so converts to
    // one, supplying the third argument that agreementTitle needs.
    std::string (*label)(const AppStrings&, std::string_view);
    const char* key;
    const char* expected;
  };
  auto title = [](const AppStrings& s, std::string_view k) {
    return agreementTitle(s, k, kClassicAgreements);
  };
  const Case cases[] = {
      {title, "trumpsFromFirstMoveEnabled", "Marriages and four aces from the first move"},
      {title, "goldenRingResetScoresOnArm", "Reset to zero when nobody wins the golden deal"},
      {title, "winningScore", "winningScore"},
      {title, "openAtMinimumBid", "openAtMinimumBid"},
      {title, "AllowHiddenGame", "AllowHiddenGame"},
      {title, "scoring", "scoring"},
      {numericAgreementLabel, "zeroWinsPenalty", "Bolt penalty"},
      {numericAgreementLabel, "minHandPointsBeforeReshuffle", "Reshuffle below hand points"},
      {numericAgreementLabel, "allowHiddenGame", "allowHiddenGame"},
      {numericAgreementLabel, "minBid", "minBid"},
      {agreementGroupLabel, "bidding", "Contracts"},
      {agreementGroupLabel, "visibility", "Open cards"},
      {agreementGroupLabel, "Barrel", "Barrel"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.label(s(), c.key), c.expected) << c.key;
  // Ties the editor's label to the wording of the round note, so the two cannot drift apart in
  // English.
  EXPECT_EQ(numericAgreementLabel(s(), "zeroWinsPenalty"), s().roundNoteBoltPenalty());
}

TEST_F(AgreementLabelsTest, EveryEditorRowAndFieldHasItsLabel) {
  // The editor's groups and rows come from the rules engine; each must find its label here.
  std::set<std::string_view> labelled;
  for (const AgreementGroup& group : agreementGroups()) {
    // A label equal to its key means the lookup found no row.
    EXPECT_NE(agreementGroupLabel(s(), group.key), group.key);
    for (const auto& row : group.numeric) {
      EXPECT_NE(numericAgreementLabel(s(), row.key), row.key);
      labelled.insert(row.key);
    }
    for (const auto& row : group.switches) {
      EXPECT_NE(agreementTitle(s(), row.key, kClassicAgreements), row.key);
      labelled.insert(row.key);
    }
  }
  int booleans = 0, numbers = 0;
  for (const AgreementField& field : kAgreementFields) {
    const bool isBool = field.type == AgreementFieldType::boolean;
    const std::string label = isBool ? agreementTitle(s(), field.key, kClassicAgreements)
                                     : numericAgreementLabel(s(), field.key);
    // Fields without a label, such as minBid, are skipped. Those with one must also have had a row
    // in the editor.
    if (label != field.key) {
      (isBool ? booleans : numbers) += 1;
      EXPECT_TRUE(labelled.contains(field.key)) << field.key;
    }
  }
  // The 43 titles in the table plus the two that carry a number.
  EXPECT_EQ(booleans, 45);
  EXPECT_EQ(numbers, 11);

  // The result is dropped on purpose: s() still returns the object loaded for English, yet its
  // texts turn Russian because the getters read the shared current locale.
  AppStrings::load(russianLocale());
  EXPECT_EQ(agreementGroupLabel(s(), "bidding"), "Заказ");
  EXPECT_EQ(agreementTitle(s(), "mustExceedWinningScore", kClassicAgreements),
            "Для победы нужно набрать больше 1000");
}

}  // namespace
}  // namespace vellisar
