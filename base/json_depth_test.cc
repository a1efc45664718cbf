/*
 * Checks the depth count against quoted brackets, escapes, unbalanced text and very deep nesting.
 */
#include "base/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace vellisar {
namespace {

TEST(JsonDepthTest, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    int depth;
  };
  // In the fourth case the object, its array, the inner object and the empty array make 4; the
  // later {} reaches only 2.
  const Case cases[] = {
      {"7", 0},
      {"\"[[[\"", 0},
      {"{}", 1},
      {R"({"a":[1,{"b":[]}],"c":{}})", 4},
      {R"(["\"[", "\\", [2]])", 2},
      {R"({"k":"\\\"{{"})", 1},
      {"[]]]][", 1},  // broken text: the parser refuses it
      {std::string(100000, '[') + std::string(100000, ']'), 100000},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonNestingDepth(c.text), c.depth) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace vellisar
