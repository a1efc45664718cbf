/*
 * Converts decisions to and from JSON and keeps the running list of them. Reading checks only the
 * outer form and the kind; the value is carried along unread. Both changes to the list, append and
 * clear, end in the same notification.
 */
#include "game/decision_log.h"

#include <string>

#include "game/format_exception.h"

namespace vellisar {

nlohmann::ordered_json Decision::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["kind"] = kDecisionKindNames.nameOf(kind);
  json["value"] = value;
  return json;
}

Decision Decision::fromJson(const nlohmann::ordered_json& json) {
  const auto kind = json.contains("kind") ? json.at("kind") : nlohmann::ordered_json();
  // Another type is dumped only for the error text: a missing kind shows as "null".
  const std::string text = kind.is_string() ? kind.get<std::string>() : kind.dump();
  const auto known = kind.is_string() ? kDecisionKindNames.fromName(text) : std::nullopt;
  if (!known) throw FormatException("unknown decision \"" + text + "\"");
  return {*known, json.contains("value") ? json.at("value") : nlohmann::ordered_json()};
}

std::vector<Decision> decodeDecisions(const nlohmann::ordered_json& json) {
  if (!json.is_array()) throw FormatException("decisions: expected a list");
  std::vector<Decision> decisions;
  decisions.reserve(json.size());
  for (const auto& element : json) {
    if (!element.is_object()) throw FormatException("decisions: expected an object");
    decisions.push_back(Decision::fromJson(element));
  }
  return decisions;
}

void DecisionLog::append(Decision decision) {
  entries_.push_back(std::move(decision));
  // Runs after the push, so the listener already sees the new entry.
  changed();
}

void DecisionLog::clear() {
  entries_.clear();
  // Notifies even when the log was already empty.
  changed();
}

nlohmann::ordered_json DecisionLog::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const auto& decision : entries_) json.push_back(decision.toJson());
  return json;
}

void DecisionLog::changed() {
  // An empty std::function would throw when called, so a log without a listener skips it.
  if (listener_) listener_(*this);
}

}  // namespace vellisar
