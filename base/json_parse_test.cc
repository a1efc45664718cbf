#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// Keys "k0".."k<n-1>" with their index as values, and `tail` (text with a leading comma) after.
std::string wideObject(int keys, const std::string& tail = "") {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) {
    if (i > 0) text += ',';
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + tail + "}";
}

TEST(JsonParseTest, ReadsWhatTheOrderedParserReads) {
  const std::string texts[] = {
      "7",
      "-12",
      "18446744073709551615",
      "1.5e3",
      "\"a\\u00e9\\n\"",
      "null",
      "[]",
      "{}",
      R"({"z":1,"a":[true,false,null,{"y":{},"b":[[]]}],"m":"x"})",
      R"([{"b":1,"a":2},[{"c":[3]}],"s"])",
      // A repeated key stays where it came first and takes its last value.
      R"({"a":1,"b":2,"a":{"x":1},"c":3,"a":[4]})",
      R"({"o":{"k":1,"k":2},"o":{"k":3}})",
      wideObject(12, R"(,"k3":"again","k0":null,"k11":[1],"k3":"last")"),
      wideObject(3000, R"(,"k2999":{"deep":[1,{"k":2}]},"k7":7e1)"),
      "[" + wideObject(9) + "," + wideObject(9, R"(,"k8":1)") + "]",
      "  {\"a\" : [ 1 , 2 ] }\n",
  };
  for (const auto& text : texts) {
    const Json expected = Json::parse(text);
    const Json parsed = parseOrderedJson(text);
    EXPECT_EQ(parsed, expected) << text.substr(0, 60);
    EXPECT_EQ(parsed.dump(), expected.dump()) << text.substr(0, 60);  // the same key order
  }
}

TEST(JsonParseTest, KeysChosenToCollideReadAsOthers) {
  // Names that share the low bits of their hash, as a hostile peer could choose them, with some
  // of them repeated; an object of 257 to 512 members spreads over 1024 slots.
  std::vector<std::string> names;
  for (int i = 0; names.size() < 480; ++i) {
    const std::string name = "c" + std::to_string(i);
    if ((std::hash<std::string_view>()(name) & 1023) == 0) names.push_back(name);
  }
  std::string text = "{";
  for (size_t i = 0; i < names.size(); ++i)
    text += "\"" + names[i] + "\":" + std::to_string(i) + ",";
  for (size_t i = 0; i < 20; ++i) text += "\"" + names[i * 7] + "\":[" + std::to_string(i) + "],";
  text += R"("end":true})";
  const Json parsed = parseOrderedJson(text);
  EXPECT_EQ(parsed.size(), 481u);
  EXPECT_EQ(parsed.dump(), Json::parse(text).dump());
}

// The type and text of the error `parse` raises on `text`, empty for none.
template <typename Parse>
std::string errorOf(Parse parse, const std::string& text) {
  try {
    (void)parse(text);
  } catch (const Json::exception& e) {
    return std::string(typeid(e).name()) + " " + e.what();
  }
  return "";
}

TEST(JsonParseTest, RefusesWhatTheOrderedParserRefusesWithItsError) {
  const std::string texts[] = {
      "",
      "{",
      R"({"a":1,})",
      R"({"a" 1})",
      "[1,2",
      "{} x",
      "[1e400]",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":-1e999})",
      "\"\\ud800\"",
      "nul",
  };
  for (const auto& text : texts) {
    const std::string expected = errorOf([](const std::string& t) { return Json::parse(t); }, text);
    ASSERT_FALSE(expected.empty()) << text;
    EXPECT_EQ(errorOf([](const std::string& t) { return parseOrderedJson(t); }, text), expected);
  }
}

}  // namespace
}  // namespace vellisar
