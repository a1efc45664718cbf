#pragma once
// The house rules the training data and the ladder run under: the presets, random edits of them
// as the agreements editor could make them, and rules given on a command line.
#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/agreements.h"
#include "game/decision_requests.h"

namespace vellisar::training {

// A preset id ("classic", "strict", "everything", "gentle"), "edit:N" (randomRuleEdit of the
// classic rules drawn from seed N) or an agreements JSON object naming only known fields with
// values of their type. None for anything else.
std::optional<Agreements> rulesFromArgument(std::string_view text);

// `base` with `rows` (1 to 3) of the editor's rows set to another value the editor offers, each
// through the editor's own setter (so coupled fields such as the barrel threshold follow the
// winning score), skipping rows the editor shows muted. The result reads back from its JSON
// unchanged.
Agreements randomRuleEdit(const Agreements& base, int rows, std::mt19937_64& random);

// The rules of one training deal: classic, another preset, or an edit of one to three rows of
// a preset.
Agreements drawDealRules(std::mt19937_64& random);

// The match position a deal starts from, drawn over what the rules allow: running scores from
// below the lower trap up to the barrel, seats on the barrel, golden deals.
struct DealPosition {
  std::array<Points, 3> scores{};
  std::array<bool, 3> onBarrel{};
  bool goldenDeal = false;
  std::array<int64_t, 3> distributionCounts{};
};
DealPosition drawDealPosition(const Agreements& rules, std::mt19937_64& random);

}  // namespace vellisar::training
