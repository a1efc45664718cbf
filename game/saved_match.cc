/*
 * Turns a running match into JSON text in the store and back. Saving goes through toJson and
 * storeSavedMatchText; loading goes through readSavedMatchJson, which deals with broken text, and
 * then SavedMatch::fromJson, which deals with unusable content. Both loading steps answer a
 * failure with no value instead of an exception, but only the first one logs it.
 */
#include "game/saved_match.h"

#include <exception>
#include <string>

#include "base/debug_log.h"
#include "base/json_depth.h"
#include "base/json_parse.h"
#include "game/json_fields.h"
#include "game/match_snapshot_json.h"

namespace vellisar {

using Json = nlohmann::ordered_json;

Json SavedMatch::toJson() const {
  Json json = Json::object();
  // ordered_json keeps keys in the order they are inserted, so the order of these assignments
  // fixes the order in the text.
  json["version"] = kSavedMatchVersion;
  json["matchSeed"] = matchSeed;
  json["rules"] = rules.toJson();
  json["difficulty"] = kAiDifficultyNames.nameOf(difficulty);
  json["match"] = vellisar::toJson(match);
  Json list = Json::array();
  for (const auto& decision : decisions) list.push_back(decision.toJson());
  json["decisions"] = std::move(list);
  return json;
}

std::optional<SavedMatch> SavedMatch::fromJson(const std::optional<Json>& json) {
  if (!json || !json->is_object()) return std::nullopt;
  const auto version = json->find("version");
  // The end check must come first, since the iterator may be dereferenced only when the key
  // exists.
  if (version == json->end() || *version != kSavedMatchVersion) return std::nullopt;
  // The field readers report a bad field by throwing, so one handler covers them all and a
  // half-filled `saved` never gets out.
  try {
    const auto difficulty = json->find("difficulty");
    if (difficulty == json->end() || !difficulty->is_string()) return std::nullopt;
    const auto level = kAiDifficultyNames.fromName(difficulty->get<std::string>());
    if (!level) return std::nullopt;
    SavedMatch saved;
    saved.difficulty = *level;
    saved.matchSeed = requireInt(*json, "matchSeed");
    saved.rules = Agreements::fromJson(requireObject(*json, "rules"));
    saved.match = matchSnapshotFromJson(requireObject(*json, "match"));
    saved.decisions = decodeDecisions(requireArray(*json, "decisions"));
    return saved;
  } catch (const std::exception&) {
    // The stored text stays; the next save replaces it, the next delete removes it.
    return std::nullopt;
  }
}

Future<void> SavedMatch::clear(SavedMatchStore& store) { return clearSavedMatch(store); }

Future<void> storeSavedMatchText(SavedMatchStore& store, const Json& json) {
  return store.writeGameState(toJsonText(json));
}

Task<std::optional<Json>> readSavedMatchJson(SavedMatchStore& store) {
  const std::optional<std::string> text = co_await store.readGameState();
  if (!text) co_return std::nullopt;
  // Depth is measured on the raw text, before a nested value exists whose recursive handling could
  // exhaust the stack.
  if (const auto fault = jsonDepthFault(*text)) {
    debugLog("Discarding corrupted game state: " + *fault);
    co_return std::nullopt;
  }
  Json json;
  try {
    json = parseOrderedJson(*text);
  } catch (const Json::exception& e) {
    // Not only syntax: a number beyond the range of a double fails with another error.
    debugLog("Discarding corrupted game state: " + std::string(e.what()));
    co_return std::nullopt;
  }
  // Valid JSON of another shape is as unusable as broken text.
  if (!json.is_object()) {
    debugLog("Discarding corrupted game state: expected a JSON object, found " +
             std::string(json.type_name()));
    co_return std::nullopt;
  }
  co_return json;
}

Task<std::optional<SavedMatch>> loadSavedMatch(SavedMatchStore& store) {
  // A missing text and a corrupted one both arrive here as none, which fromJson passes on.
  const auto json = co_await readSavedMatchJson(store);
  co_return SavedMatch::fromJson(json);
}

Future<void> clearSavedMatch(SavedMatchStore& store) { return store.removeGameState(); }

bool discardUnreplayableSavedMatch(SavedMatchStore& store, const ReplayCursor* cursor,
                                   std::string_view error) {
  // A null cursor means that no stored decisions were being replayed, so the failure says nothing
  // against the saved game.
  if (!cursor || !cursor->replaying()) return false;
  debugLog("Discarding unreplayable game state: " + std::string(error));
  // The returned future is dropped: the removal starts with the call and needs no awaiting.
  clearSavedMatch(store);
  return true;
}

}  // namespace vellisar
