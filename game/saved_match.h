#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "base/future.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/ai_difficulty.h"
#include "game/decision_log.h"
#include "game/match_state.h"
#include "game/replay_cursor.h"
#include "game/saved_match_store.h"

namespace vellisar {

inline constexpr int kSavedMatchVersion = 2;

// The running single-player game as it survives the application: the match's seed, rules and
// difficulty, the start of the current deal and the decisions made in it so far.
struct SavedMatch {
  int64_t matchSeed = 0;
  Agreements rules;
  AiDifficulty difficulty = AiDifficulty::normal;
  MatchSnapshot match;
  std::vector<Decision> decisions;

  // {"version":2,"matchSeed","rules","difficulty","match","decisions"}: the key order is part
  // of the stored format.
  nlohmann::ordered_json toJson() const;
  // None for none, a version other than 2, an unknown difficulty or any reader error: a stored
  // game that cannot be read is no saved game.
  static std::optional<SavedMatch> fromJson(const std::optional<nlohmann::ordered_json>& json);

  // Removes the saved game; callers need not await it.
  static Future<void> clear(SavedMatchStore& store);

  bool operator==(const SavedMatch&) const = default;
};

// Writes the compact text of `json` (a SavedMatch::toJson). Saves reach the store in the order
// started, so callers start them without awaiting.
Future<void> storeSavedMatchText(SavedMatchStore& store, const nlohmann::ordered_json& json);

// The stored object, or none when nothing is stored or the text is no JSON object (logged as
// "Discarding corrupted game state: "). Reading never removes the stored text.
Task<std::optional<nlohmann::ordered_json>> readSavedMatchJson(SavedMatchStore& store);

Task<std::optional<SavedMatch>> loadSavedMatch(SavedMatchStore& store);

Future<void> clearSavedMatch(SavedMatchStore& store);

// For a match run that failed with `error`: when it failed while `cursor` still replayed the
// stored decisions, the saved game would fail the same way on every resume, so it is removed,
// with the log line "Discarding unreplayable game state: " and the error, and the next start
// offers a fresh game. A failure after the replay, or of a game without one, keeps the saved
// game. Returns whether it was removed.
bool discardUnreplayableSavedMatch(SavedMatchStore& store, const ReplayCursor* cursor,
                                   std::string_view error);

}  // namespace vellisar
