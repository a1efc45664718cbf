/*
 * Keeps settings in a map and logs each change. setString(), setBool() and remove() build a Write
 * for record(), which updates the map and the log, then completes the future or parks it until
 * releaseWrites(). Reads and changes throw before the store is ready; flush() does not check.
 */
#include "testing/memory_key_value_store.h"

#include <utility>

#include "base/errors.h"

namespace vellisar::testing {

void MemoryKeyValueStore::checkReady() const {
  if (!ready_.isCompleted()) throw StateError("settings file used before it was loaded");
}

std::optional<std::string> MemoryKeyValueStore::getString(const std::string& key) const {
  checkReady();
  auto it = values_.find(key);
  // A value of the other type reads as absent instead of throwing.
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<bool> MemoryKeyValueStore::getBool(const std::string& key) const {
  checkReady();
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<bool>(it->second)) return std::nullopt;
  return std::get<bool>(it->second);
}

Future<bool> MemoryKeyValueStore::record(Write write) {
  checkReady();
  if (write.value) {
    values_[write.key] = *write.value;
  } else {
    values_.erase(write.key);
  }
  writes_.push_back(std::move(write));
  Completer<bool> done;
  if (holding_) {
    // This copy later completes the future returned below.
    held_.push_back(done);
  } else {
    done.complete(writeResult_);
  }
  return done.future();
}

Future<bool> MemoryKeyValueStore::setString(const std::string& key, std::string value) {
  Write write{key, std::nullopt};
  write.value.emplace(std::in_place_type<std::string>, std::move(value));
  return record(std::move(write));
}

Future<bool> MemoryKeyValueStore::setBool(const std::string& key, bool value) {
  Write write{key, std::nullopt};
  write.value.emplace(std::in_place_type<bool>, value);
  return record(std::move(write));
}

Future<bool> MemoryKeyValueStore::remove(const std::string& key) {
  return record({key, std::nullopt});
}

Future<void> MemoryKeyValueStore::flush() {
  if (held_.empty()) return readyFuture();
  Completer<void> done;
  flushes_.push_back(done);
  return done.future();
}

void MemoryKeyValueStore::releaseWrites() {
  holding_ = false;
  // Both lists are emptied before anything completes, so a continuation that writes or flushes
  // again cannot alter a list being walked.
  auto held = std::move(held_);
  auto flushes = std::move(flushes_);
  held_.clear();
  flushes_.clear();
  // The result is read now, so a setWriteResult() made after the write still counts. Flushes
  // complete after the writes they waited for.
  for (auto& c : held) c.complete(writeResult_);
  for (auto& c : flushes) c.complete();
}

}  // namespace vellisar::testing
