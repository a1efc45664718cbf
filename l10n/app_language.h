/*
 * Pairs each language choice with its name, in enumerator order.
 */
#pragma once

#include "base/enum_names.h"

namespace vellisar {

enum class AppLanguage { system, english, russian };

inline constexpr EnumNames<AppLanguage, 3> kAppLanguageNames{{"system", "english", "russian"}};

}  // namespace vellisar
