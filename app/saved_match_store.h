#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/future.h"
#include "base/spawn.h"
#include "base/task.h"
#include "game/saved_match_store.h"
#include "platform/key_value_store.h"

namespace vellisar {

inline constexpr const char* kGameStateKey = "game_state";

// The saved game under `game_state` in the settings file. Changes made before the file is read
// wait for it and are then issued in the order made; the file applies them in that order.
class KeyValueSavedMatchStore : public SavedMatchStore {
 public:
  explicit KeyValueSavedMatchStore(KeyValueStore& store) : store_(store) {}
  KeyValueSavedMatchStore(const KeyValueSavedMatchStore&) = delete;
  KeyValueSavedMatchStore& operator=(const KeyValueSavedMatchStore&) = delete;

  Task<std::optional<std::string>> readGameState() override;
  Future<void> writeGameState(std::string text) override;
  Future<void> removeGameState() override;

 private:
  using Change = std::function<Future<bool>()>;

  Future<void> issue(Change change);
  void start(const Change& change, Completer<void> done);
  Task<void> issueWhenReady();

  KeyValueStore& store_;
  std::vector<std::pair<Change, Completer<void>>> waiting_;
  TaskScope tasks_;
};

// The application's one saved game, in the settings file of SettingsStore::instance(). One
// instance, so that its changes reach the file in the order made.
KeyValueSavedMatchStore& appSavedMatchStore();

}  // namespace vellisar
