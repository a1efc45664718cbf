/*
 * Picks the plural keyword of a number through ICU. pluralCategory matches the locale name against
 * ICU's available locales, takes the rules from a process-wide cache and asks them for the
 * keyword. A name that matches nothing becomes the empty name, which rulesFor maps to the root
 * locale.
 */
#include "l10n/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "l10n/locale_matching.h"

namespace vellisar {

namespace {

const std::set<std::string>& localesWithRules() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) out.insert(locales[i].getName());
    return out;
  }();
  return names;
}

const icu::PluralRules& rulesFor(const std::string& matchedName) {
  static std::map<std::string, std::unique_ptr<icu::PluralRules>> cache;
  auto it = cache.find(matchedName);
  if (it == cache.end()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        matchedName.empty() ? icu::Locale::getRoot() : icu::Locale(matchedName.c_str());
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(locale, UPLURAL_TYPE_CARDINAL, status));
    // Throwing before the emplace keeps a failure out of the cache, so the next call for this name
    // tries again.
    if (U_FAILURE(status) || !rules) {
      throw std::runtime_error(std::string("no plural rules for ") + matchedName + ": " +
                               u_errorName(status));
    }
    it = cache.emplace(matchedName, std::move(rules)).first;
  }
  // The cache drops no entry and owns its rules by pointer, so the reference stays valid while the
  // map grows.
  return *it->second;
}

}  // namespace

std::string pluralCategory(std::string_view localeName, double count) {
  const auto& known = localesWithRules();
  const std::string matched = matchLocaleName(localeName, [&](const std::string& n) {
                                return known.contains(n);
                              }).value_or("");
  const icu::PluralRules& rules = rulesFor(matched);
  // The bound keeps the cast below defined: 21 goes to the integer overload, while 1.5 and
  // 3000000000 go to the one for doubles.
  const bool whole =
      std::floor(count) == count && std::fabs(count) <= std::numeric_limits<int32_t>::max();
  const icu::UnicodeString keyword =
      whole ? rules.select(static_cast<int32_t>(count)) : rules.select(count);
  std::string out;
  keyword.toUTF8String(out);
  return out;
}

}  // namespace vellisar
