#pragma once
#include <string>
#include <string_view>

namespace vellisar {

// The CLDR cardinal plural category ("zero", "one", "two", "few", "many" or "other") of `count`
// under the rules of the locale, matched like any locale name against the languages that have
// rules; a locale that matches none gets the default rules (every count is "other").
std::string pluralCategory(std::string_view localeName, double count);

}  // namespace vellisar
