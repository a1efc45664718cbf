#pragma once
#include <string>
#include <string_view>

#include "game/agreements.h"
#include "l10n/app_strings.h"

namespace vellisar {

// The labels of the agreements editor in the language of `strings`. A key that the function's
// table does not hold (another table's key, another case, an unlabelled field) comes back as it
// is.

// The title of a boolean agreement; two titles carry a value of `rules` (the winning score and
// the highest bid without a marriage).
std::string agreementTitle(const AppStrings& strings, std::string_view key,
                           const Agreements& rules);
// The label of a numeric agreement.
std::string numericAgreementLabel(const AppStrings& strings, std::string_view key);
// The heading of a group of agreements.
std::string agreementGroupLabel(const AppStrings& strings, std::string_view key);

}  // namespace vellisar
