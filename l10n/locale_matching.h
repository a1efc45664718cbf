#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellisar {

// The canonical form of a locale name: "en-us" becomes "en_US", "C" becomes "en_ISO"; names
// shorter than five characters or without a separator at index 2 or 3 stay as they are.
std::string canonicalLocaleName(std::string_view name);

// The language part of a locale name, lower-cased: "en" for "en_US" and for "EN".
std::string localeLanguagePart(std::string_view name);

// Finds the first candidate for `name` that passes `exists`: the name, its canonical form, the
// name without its script, its language part, the partners of the paired codes iw/he, fil/tl,
// in/id and no/nb, and finally "fallback". None when no candidate passes.
std::optional<std::string> matchLocaleName(std::string_view name,
                                           const std::function<bool(const std::string&)>& exists);

}  // namespace vellisar
