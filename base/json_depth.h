#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vellisar {

// No value this system stores or receives nests deeper than a few levels. A deeper one can only
// come from a damaged or hand-made file or a hostile peer, and copying (which the parser does as
// objects grow), printing or freeing it recurses once per level, so readers refuse it before
// parsing.
inline constexpr int kMaxStoredJsonDepth = 32;

// The deepest nesting of arrays and objects in a JSON text (0 for a plain value), counting only
// brackets outside strings. Malformed text is left for the parser to refuse.
int jsonNestingDepth(std::string_view text);

// "nested deeper than 32 levels" when `text` nests deeper than a stored value may, else none: the
// readers' fault text.
std::optional<std::string> jsonDepthFault(std::string_view text);

}  // namespace vellisar
