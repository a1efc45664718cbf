/*
 * Converts rule records to and from JSON, makes changed copies and works out the smallest contract
 * on the barrel. One field list, expanded with a different macro each time, drives reading,
 * writing and copying. Reading starts from the defaults, takes over each usable value, and then
 * repairs values that would not work together.
 */
#include "game/agreements.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace vellisar {
namespace {

// Gives nothing for a missing key, a value that is not an integer (1.0 included) or one beyond the
// magnitude limit.
template <typename Json>
std::optional<int64_t> readInteger(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  int64_t value;
  // The library counts unsigned numbers as integers too, so they are tested first; a value above
  // the int64_t maximum is refused before the cast.
  if (it->is_number_unsigned()) {
    const auto u = it->template get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    value = static_cast<int64_t>(u);
  } else if (it->is_number_integer()) {
    value = it->template get<int64_t>();
  } else {
    return std::nullopt;
  }
  if (value > kMaxAgreementMagnitude || value < -kMaxAgreementMagnitude) return std::nullopt;
  return value;
}

template <typename Json>
std::optional<bool> readBoolean(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_boolean()) return std::nullopt;
  return it->template get<bool>();
}

// The field's type picks the overload. A value that cannot be read leaves the field's default in
// place.
void readField(const auto& json, const char* key, int64_t& field) {
  if (auto v = readInteger(json, key)) field = *v;
}
void readField(const auto& json, const char* key, bool& field) {
  if (auto v = readBoolean(json, key)) field = *v;
}

// The barrel keeps its distance below the winning score: a threshold at or above it is moved by
// the winning score's offset from 1000, and failing that sits 120 below the winning score.
int64_t fitBarrelThreshold(int64_t threshold, int64_t winningScore) {
  if (threshold < winningScore) return threshold;
  // A threshold of 880 with a winning score of 500 moves to 880 + 500 - 1000 = 380. At 1000 for
  // both, the move changes nothing, so the fallback gives 880.
  const int64_t moved = threshold + winningScore - 1000;
  if (moved > 0 && moved < winningScore) return moved;
  return winningScore - 120;
}

template <typename Json>
Agreements readAgreements(const Json& json) {
  Agreements rules;
  if (!json.is_object()) return rules;
#define VELLISAR_X(type, name, def, change) readField(json, #name, rules.name);
  VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X
  // An increment or minimum bid below 1 would stall the auction or divide by zero.
  if (rules.bidIncrement < 1) rules.bidIncrement = kClassicAgreements.bidIncrement;
  if (rules.minBid < 1) rules.minBid = kClassicAgreements.minBid;
  // Needs both values, so it runs after all fields have been read.
  rules.barrelThreshold = fitBarrelThreshold(rules.barrelThreshold, rules.winningScore);
  return rules;
}

}  // namespace

nlohmann::ordered_json Agreements::toJson() const {
  // The ordered type keeps insertion order, so the text lists the fields in the order of the field
  // list.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
#define VELLISAR_X(type, name, def, change) json[#name] = name;
  VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X
  return json;
}

// The qualification is needed because the member of the same name hides the free function.
std::string Agreements::toJsonText() const { return vellisar::toJsonText(toJson()); }

std::string toJsonText(const nlohmann::ordered_json& value) { return value.dump(); }

Agreements Agreements::fromJson(const nlohmann::ordered_json& json) { return readAgreements(json); }
Agreements Agreements::fromJson(const nlohmann::json& json) { return readAgreements(json); }

Agreements Agreements::copyWith(const AgreementsChange& change) const {
  Agreements copy = *this;
// Tests whether a value is present, not what it is, so false and 0 are copied too. Fixed fields
// expand to nothing and keep this record's value.
#define VELLISAR_AGREEMENT_COPY_Free(name) \
  if (change.name) copy.name = *change.name;
#define VELLISAR_AGREEMENT_COPY_Fixed(name)
#define VELLISAR_X(type, name, def, kind) VELLISAR_AGREEMENT_COPY_##kind(name)
  VELLISAR_AGREEMENT_FIELDS(VELLISAR_X)
#undef VELLISAR_X
#undef VELLISAR_AGREEMENT_COPY_Free
#undef VELLISAR_AGREEMENT_COPY_Fixed
  return copy;
}

Agreements Agreements::normalized() const {
  if (openAtMinimumBid) return *this;
  return copyWith({.openAtMinimumBid = true});
}

int64_t Agreements::barrelMinimumContract() const {
  if (!mustExceedWinningScore) return minOrderOnBarrel;
  // The smallest multiple of the step that takes the barrel past the winning score.
  const int64_t steps = (winningScore + bidIncrement - barrelThreshold) / bidIncrement;
  // With a goal of 1000, a barrel at 880 and a step of 5, steps is 125 / 5 = 25, giving 125: 120
  // would only reach 1000. The step must not be zero.
  return std::max(steps * bidIncrement, minOrderOnBarrel);
}

const AgreementField* findAgreementField(std::string_view key) {
  for (const auto& field : kAgreementFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

}  // namespace vellisar
