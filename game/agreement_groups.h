#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/agreements.h"

namespace vellisar {

// The barrel thresholds offered for the record's winning score: 120 and 100 below it.
std::vector<int64_t> barrelThresholdChoices(const Agreements& rules);

// A numeric rule as the agreements editor shows it: the values offered, how to read the rule from
// a record and how to make the changed record.
struct NumericAgreement {
  std::string_view key;
  std::vector<int64_t> values;
  // Offered values that depend on the record (the barrel thresholds); replaces `values` when set.
  std::vector<int64_t> (*choicesFor)(const Agreements&) = nullptr;
  int64_t (*get)(const Agreements&) = nullptr;
  Agreements (*set)(const Agreements&, int64_t) = nullptr;
  // The row is shown muted while this holds.
  bool (*disabled)(const Agreements&) = nullptr;

  std::vector<int64_t> choices(const Agreements& rules) const {
    return choicesFor ? choicesFor(rules) : values;
  }
  bool isDisabled(const Agreements& rules) const { return disabled && disabled(rules); }
};

// An on/off rule as the agreements editor shows it.
struct BooleanAgreement {
  std::string_view key;
  bool (*get)(const Agreements&) = nullptr;
  Agreements (*set)(const Agreements&, bool) = nullptr;
};

struct AgreementGroup {
  std::string_view key;
  std::vector<NumericAgreement> numeric;
  std::vector<BooleanAgreement> switches;
};

// The eleven groups of the editor, numeric rows before switch rows, covering 56 of the 62 fields
// (minBid, bidIncrement, maxBidWithoutMarriage, distributionsPerGame, roundToNearest and
// openAtMinimumBid have no row). Setters never change the record given; they return a copy.
const std::vector<AgreementGroup>& agreementGroups();

}  // namespace vellisar
