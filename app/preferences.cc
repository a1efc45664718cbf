/*
 * Each coroutine awaits the store's readiness before it touches a key, so no access runs ahead of
 * loading. Keys and texts are taken by value to survive suspension; the store is a reference and
 * must outlive the task.
 */
#include "app/preferences.h"

namespace vellisar {

Task<std::optional<std::string>> readStringPreference(KeyValueStore& store, std::string key) {
  co_await store.ready();
  co_return store.getString(key);
}

Task<std::optional<bool>> readBoolPreference(KeyValueStore& store, std::string key) {
  co_await store.ready();
  co_return store.getBool(key);
}

Task<void> writeStringPreference(KeyValueStore& store, std::string key, std::string text) {
  co_await store.ready();
  co_await store.setString(key, std::move(text));
}

Task<void> writeBoolPreference(KeyValueStore& store, std::string key, bool flag) {
  co_await store.ready();
  co_await store.setBool(key, flag);
}

Task<void> removePreference(KeyValueStore& store, std::string key) {
  co_await store.ready();
  co_await store.remove(key);
}

}  // namespace vellisar
