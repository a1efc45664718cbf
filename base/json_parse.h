#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

namespace vellisar {

// `text` parsed as nlohmann::ordered_json::parse would parse it (the same values and errors, the
// keys in the order written, a repeated key in its first place with its last value), in time
// linear in the text. The ordered object's own insert looks up every key before it, so a parse
// through it takes time in the square of the width of the widest object.
nlohmann::ordered_json parseOrderedJson(std::string_view text);

}  // namespace vellisar
