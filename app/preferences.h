#pragma once
#include <optional>
#include <string>

#include "base/task.h"
#include "platform/key_value_store.h"

namespace vellisar {

// Access to single keys of the key-value store, for the settings and for the parts that keep
// keys of their own (the saved game, the online display name). Each waits until the store has
// read its file. A write completes when the store has finished it, whether or not it reached
// the disk: the value in memory holds for the run either way.
Task<std::optional<std::string>> readStringPreference(KeyValueStore& store, std::string key);
Task<std::optional<bool>> readBoolPreference(KeyValueStore& store, std::string key);
Task<void> writeStringPreference(KeyValueStore& store, std::string key, std::string text);
Task<void> writeBoolPreference(KeyValueStore& store, std::string key, bool flag);
Task<void> removePreference(KeyValueStore& store, std::string key);

}  // namespace vellisar
