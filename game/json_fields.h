#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace vellisar {

// Readers of one key of a stored JSON object. A missing key, null or a value of another type
// raises FormatException naming the key; nothing is converted (a bool is no int, 1.0 is no int).
const nlohmann::ordered_json& requireField(const nlohmann::ordered_json& object,
                                           std::string_view key);
int64_t requireInt(const nlohmann::ordered_json& object, std::string_view key);
// An int that also fits `int`, within [min, max].
int requireSmallInt(const nlohmann::ordered_json& object, std::string_view key, int min, int max);
bool requireBool(const nlohmann::ordered_json& object, std::string_view key);
const nlohmann::ordered_json& requireArray(const nlohmann::ordered_json& object,
                                           std::string_view key);
const nlohmann::ordered_json& requireObject(const nlohmann::ordered_json& object,
                                            std::string_view key);

// Whether a value is an integer that int64 holds (a larger unsigned one would wrap).
bool isInt64(const nlohmann::ordered_json& value);
bool isInt64(const nlohmann::json& value);

// No bid, contract, total or counter of a real match comes near this; a stored one beyond it is
// corrupt, and refusing it keeps every sum and product of the scoring within 64 bits.
inline constexpr int64_t kMaxStoredMagnitude = 1'000'000'000;

// An int within +-kMaxStoredMagnitude, else FormatException naming the key.
int64_t requireAmount(const nlohmann::ordered_json& object, std::string_view key);

}  // namespace vellisar
