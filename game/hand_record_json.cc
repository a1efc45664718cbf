/*
 * Turns scored deals into ordered JSON and back. Writing copies the record field by field, while
 * reading pulls each mandatory key through the strict readers of json_fields and passes lists on
 * to the two decoders at the end, which also work alone. Mandatory keys are read first, so a
 * damaged record fails before the two lenient lists are looked at.
 */
#include "game/hand_record_json.h"

#include <limits>
#include <string>

#include "game/format_exception.h"
#include "game/json_fields.h"

namespace vellisar {

using Json = nlohmann::ordered_json;

Json toJson(const HandRecord& record) {
  Json events = Json::array();
  for (const ScoreEvent event : record.scoreEvents)
    events.push_back(kScoreEventNames.nameOf(event));
  Json tookBolt = Json::array();
  // Iterating a vector<bool> yields proxies; the bool loop variable turns each into a plain value
  // before it enters the JSON.
  for (const bool bolt : record.tookBolt) tookBolt.push_back(bolt);
  Json json = Json::object();
  json["declarerSeat"] = record.declarerSeat;
  json["contract"] = record.contract;
  json["madeContract"] = record.madeContract;
  json["distributed"] = record.distributed;
  json["goldenDouble"] = record.goldenDouble;
  json["scoresAfter"] = record.scoresAfter;
  json["tookBolt"] = std::move(tookBolt);
  json["scoreEvents"] = std::move(events);
  json["barrelAttemptsAfter"] = record.barrelAttemptsAfter;
  return json;
}

HandRecord handRecordFromJson(const Json& json) {
  HandRecord record;
  record.declarerSeat = requireSmallInt(json, "declarerSeat", std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
  record.contract = requireAmount(json, "contract");
  record.madeContract = requireBool(json, "madeContract");
  record.distributed = requireBool(json, "distributed");
  record.goldenDouble = requireBool(json, "goldenDouble");
  record.scoresAfter = decodeIntList(requireField(json, "scoresAfter"));
  for (const auto& bolt : requireArray(json, "tookBolt")) {
    if (!bolt.is_boolean()) throw FormatException("expected a bool at \"tookBolt\"");
    record.tookBolt.push_back(bolt.get<bool>());
  }
  // A missing key becomes null here, which decodes to no events. value() needs an object, and the
  // requireField calls above have already ensured one.
  record.scoreEvents = decodeScoreEvents(json.value("scoreEvents", Json()));
  const Json attempts = json.value("barrelAttemptsAfter", Json());
  // Leniency ends at the list itself: null or "x" leaves the attempts empty, but [1, "x"] still
  // raises FormatException.
  if (attempts.is_array()) record.barrelAttemptsAfter = decodeIntList(attempts);
  return record;
}

std::vector<int64_t> decodeIntList(const Json& value) {
  if (!value.is_array()) throw FormatException("expected a list of ints");
  std::vector<int64_t> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    // Must precede get(), which would cut 1.5 to 1 and wrap a too large unsigned number.
    if (!isInt64(element)) throw FormatException("expected a list of ints");
    const int64_t n = element.get<int64_t>();
    if (n < -kMaxStoredMagnitude || n > kMaxStoredMagnitude) {
      throw FormatException("list value out of range: " + std::to_string(n));
    }
    list.push_back(n);
  }
  return list;
}

std::vector<ScoreEvent> decodeScoreEvents(const Json& value) {
  std::vector<ScoreEvent> events;
  if (!value.is_array()) return events;
  for (const auto& element : value) {
    const auto event =
        element.is_string() ? kScoreEventNames.fromName(element.get<std::string>()) : std::nullopt;
    // An unknown entry keeps its place instead of being dropped, so later entries stay at their
    // seat's index: ["x", "trap"] gives none, trap.
    events.push_back(event.value_or(ScoreEvent::none));
  }
  return events;
}

}  // namespace vellisar
