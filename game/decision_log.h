#pragma once
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/decision_kind.h"

namespace vellisar {

// One answer of a seat: its kind and the value the kind's codec makes of it (an integer, a
// boolean, null or a list of those), exactly as it is stored.
struct Decision {
  DecisionKind kind = DecisionKind::bid;
  nlohmann::ordered_json value;

  // {"kind": name, "value": value}
  nlohmann::ordered_json toJson() const;
  // The kind must name a DecisionKind, else FormatException `unknown decision "x"` (a missing
  // kind reads null). The value is taken as stored; its codec checks it when it is replayed.
  static Decision fromJson(const nlohmann::ordered_json& json);

  bool operator==(const Decision&) const = default;
};

// Every element must be an object; each is read by Decision::fromJson.
std::vector<Decision> decodeDecisions(const nlohmann::ordered_json& json);

// The decisions of the current deal in the order given, with one listener that runs after every
// change. The listener rewrites the saved game, so it runs synchronously and must not wait.
class DecisionLog {
 public:
  using Listener = std::function<void(const DecisionLog&)>;

  DecisionLog() = default;
  explicit DecisionLog(Listener listener) : listener_(std::move(listener)) {}
  DecisionLog(const DecisionLog&) = delete;
  DecisionLog& operator=(const DecisionLog&) = delete;

  void setListener(Listener listener) { listener_ = std::move(listener); }

  void append(Decision decision);
  // Empties the log at a deal start.
  void clear();

  // A copy: later appends do not change it.
  std::vector<Decision> entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  // The entries' JSON objects in order.
  nlohmann::ordered_json toJson() const;

 private:
  void changed();

  std::vector<Decision> entries_;
  Listener listener_;
};

}  // namespace vellisar
