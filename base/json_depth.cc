/*
 * Measures bracket nesting in one pass with a counter instead of recursion, so deep text costs no
 * stack.
 */
#include "base/json_depth.h"

#include <algorithm>

namespace vellisar {

int jsonNestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // Whatever follows a backslash is skipped, so in "\\" the second backslash does not escape
      // the closing quote.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        deepest = std::max(deepest, ++depth);
        break;
      case ']':
      case '}':
        // An unmatched closer stays at 0: "[]]]][" runs 1, 0, 0, 0, 0, 1, so the answer is 1.
        depth = std::max(depth - 1, 0);
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::optional<std::string> jsonDepthFault(std::string_view text) {
  if (jsonNestingDepth(text) <= kMaxStoredJsonDepth) return std::nullopt;
  return "nested deeper than " + std::to_string(kMaxStoredJsonDepth) + " levels";
}

}  // namespace vellisar
