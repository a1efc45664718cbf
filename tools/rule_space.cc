/*
 * Turns a rules argument into a set of agreements, and draws random agreements and match positions
 * for training deals. An "edit:N" argument and about half of the random draws share
 * randomRuleEdit, which changes a few rows of the editor's table. Apart from "edit:N", which seeds
 * its own generator, the draws use up the caller's generator, so adding, dropping or reordering
 * one changes what the same seed yields.
 */
#include "tools/rule_space.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/json_depth.h"
#include "game/agreement_groups.h"
#include "game/agreement_presets.h"

namespace vellisar::training {
namespace {

// One row of the editor: a numeric row or a switch.
struct EditorRow {
  // Exactly one of the two pointers is set; randomRuleEdit tells the kinds of row apart by testing
  // toggle.
  const NumericAgreement* numeric = nullptr;
  const BooleanAgreement* toggle = nullptr;
};

std::vector<EditorRow> editorRows() {
  std::vector<EditorRow> rows;
  for (const AgreementGroup& group : agreementGroups()) {
    for (const NumericAgreement& n : group.numeric) rows.push_back({&n, nullptr});
    for (const BooleanAgreement& b : group.switches) rows.push_back({nullptr, &b});
  }
  return rows;
}

// The list must not be empty: size() - 1 would wrap around to a huge index.
template <typename T>
T pick(const std::vector<T>& values, std::mt19937_64& random) {
  return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

// A whole number written as 120.0 parses as a float and does not fit a numeric field.
bool typeFits(const nlohmann::json& value, AgreementFieldType type) {
  return type == AgreementFieldType::boolean ? value.is_boolean() : value.is_number_integer();
}

}  // namespace

std::optional<Agreements> rulesFromArgument(std::string_view text) {
  if (const AgreementPreset* preset = findAgreementPreset(text)) return preset->rules;
  if (text.starts_with("edit:")) {
    const std::string_view digits = text.substr(5);
    // Eighteen digits always fit 64 bits, so stoull cannot throw out of range.
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    std::mt19937_64 random(std::stoull(std::string(digits)));
    const int rows = std::uniform_int_distribution<int>(1, 3)(random);
    return randomRuleEdit(kClassicAgreements, rows, random);
  }
  if (jsonNestingDepth(text) > kMaxStoredJsonDepth) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  // The reader takes a default for anything it cannot use; a typo would silently play classic.
  for (const auto& [key, value] : json.items()) {
    const AgreementField* field = findAgreementField(key);
    if (!field || !typeFits(value, field->type)) return std::nullopt;
  }
  const Agreements rules = Agreements::fromJson(json);
  // A value the reader refused or refitted (a minimum bid of 0, a barrel above the goal).
  const nlohmann::json read = rules.toJson();
  // Only the keys given are compared; fields left out may keep their defaults.
  for (const auto& [key, value] : json.items()) {
    if (read.at(key) != value) return std::nullopt;
  }
  return rules;
}

Agreements randomRuleEdit(const Agreements& base, int rows, std::mt19937_64& random) {
  std::vector<EditorRow> open = editorRows();
  std::shuffle(open.begin(), open.end(), random);
  Agreements rules = base;
  int changed = 0;
  // Each row comes up at most once, so no switch is flipped back. Skipped rows do not count, and
  // isDisabled sees the edits made so far, so an earlier change can open or close a later row.
  for (const EditorRow& row : open) {
    if (changed == rows) break;
    if (row.toggle) {
      rules = row.toggle->set(rules, !row.toggle->get(rules));
      ++changed;
      continue;
    }
    if (row.numeric->isDisabled(rules)) continue;
    std::vector<int64_t> others = row.numeric->choices(rules);
    // Without the current value, a pick is always a real change.
    std::erase(others, row.numeric->get(rules));
    if (others.empty()) continue;
    rules = row.numeric->set(rules, pick(others, random));
    ++changed;
  }
  return Agreements::fromJson(rules.toJson()).normalized();
}

Agreements drawDealRules(std::mt19937_64& random) {
  const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
  const auto& presets = kAgreementPresets;
  // For example, 0.1 gives classic, 0.35 an unedited preset other than the first, and 0.7 an edit
  // of any preset.
  if (u < 0.2) return kClassicAgreements;
  if (u < 0.5)
    return presets[std::uniform_int_distribution<std::size_t>(1, presets.size() - 1)(random)].rules;
  const Agreements& base =
      presets[std::uniform_int_distribution<std::size_t>(0, presets.size() - 1)(random)].rules;
  const int rows = std::uniform_int_distribution<int>(1, 3)(random);
  return randomRuleEdit(base, rows, random);
}

DealPosition drawDealPosition(const Agreements& rules, std::mt19937_64& random) {
  DealPosition p;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Scores move in fives; below the barrel a seat may stand anywhere a match passes through.
  const int64_t lowest = std::min<int64_t>(-300, rules.trapLowEnabled ? rules.trapLow - 50 : 0);
  const int64_t highest = rules.barrelThreshold - 5;
  // Drawn in units of five: a threshold of 880 gives a highest score of 875, drawn as 175.
  std::uniform_int_distribution<int64_t> score(lowest / 5, highest / 5);
  int mounted = 0;
  for (int s = 0; s < 3; ++s) {
    // The chance is drawn before the single-seat rule is tested, so each seat uses that draw even
    // when it may not mount.
    const bool barrel = u(random) < 0.15 && !(rules.singleSeatOnBarrel && mounted > 0);
    p.onBarrel[s] = barrel;
    mounted += barrel;
    p.scores[s] = barrel ? rules.barrelThreshold : score(random) * 5;
    p.distributionCounts[s] = std::uniform_int_distribution<int64_t>(0, 2)(random);
  }
  p.goldenDeal = rules.goldenRingEnabled && u(random) < 0.3;
  return p;
}

}  // namespace vellisar::training
