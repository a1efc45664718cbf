/*
 * Reads single keys of a JSON object in layers: requireField settles that the key is present and
 * not null, the typed readers add a type check, and the bounded int readers add a range on top of
 * requireInt. The readers that return a reference point into the caller's object, so the result
 * lasts only as long as that object lives unchanged.
 */
#include "game/json_fields.h"

#include <limits>
#include <string>

#include "game/format_exception.h"

namespace vellisar {
namespace {

// Callers use the value right after their check without a return of their own, so this must leave
// by throwing.
[[noreturn]] void fail(std::string_view key, std::string_view expected) {
  throw FormatException("expected " + std::string(expected) + " at \"" + std::string(key) + "\"");
}

template <typename Json>
bool holdsInt64(const Json& value) {
  if (!value.is_number_integer()) return false;
  // The library keeps parsed non-negative integers as unsigned, and only those can exceed int64.
  // So -5 passes without the comparison, 9223372036854775807 just fits and 9223372036854775808 is
  // refused.
  return !value.is_number_unsigned() ||
         value.template get<uint64_t>() <=
             static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
}

}  // namespace

bool isInt64(const nlohmann::ordered_json& value) { return holdsInt64(value); }
bool isInt64(const nlohmann::json& value) { return holdsInt64(value); }

const nlohmann::ordered_json& requireField(const nlohmann::ordered_json& object,
                                           std::string_view key) {
  if (!object.is_object()) throw FormatException("expected an object");
  const auto it = object.find(key);
  // The end test has to come first, as the end iterator must not be dereferenced.
  if (it == object.end() || it->is_null()) fail(key, "a value");
  return *it;
}

int64_t requireInt(const nlohmann::ordered_json& object, std::string_view key) {
  const auto& value = requireField(object, key);
  if (!isInt64(value)) fail(key, "an int");
  return value.get<int64_t>();
}

int64_t requireAmount(const nlohmann::ordered_json& object, std::string_view key) {
  const int64_t value = requireInt(object, key);
  // Both limits are inclusive: 1000000000 passes, 1000000001 throws.
  if (value < -kMaxStoredMagnitude || value > kMaxStoredMagnitude) {
    throw FormatException("\"" + std::string(key) + "\" out of range: " + std::to_string(value));
  }
  return value;
}

int requireSmallInt(const nlohmann::ordered_json& object, std::string_view key, int min, int max) {
  const int64_t value = requireInt(object, key);
  // Compared as int64 before the cast; with a 32-bit int, 4294967296 cast first would turn into 0
  // and slip through the range.
  if (value < min || value > max) {
    throw FormatException("\"" + std::string(key) + "\" out of range: " + std::to_string(value));
  }
  return static_cast<int>(value);
}

bool requireBool(const nlohmann::ordered_json& object, std::string_view key) {
  const auto& value = requireField(object, key);
  if (!value.is_boolean()) fail(key, "a bool");
  return value.get<bool>();
}

const nlohmann::ordered_json& requireArray(const nlohmann::ordered_json& object,
                                           std::string_view key) {
  const auto& value = requireField(object, key);
  if (!value.is_array()) fail(key, "a list");
  return value;
}

const nlohmann::ordered_json& requireObject(const nlohmann::ordered_json& object,
                                            std::string_view key) {
  const auto& value = requireField(object, key);
  if (!value.is_object()) fail(key, "an object");
  return value;
}

}  // namespace vellisar
