#pragma once
#include <optional>
#include <string>

#include "base/future.h"

namespace vellisar {

// A persistent store of strings and booleans under text keys. Reads answer from memory; every
// change takes effect in memory at once and is saved in the order the changes were made.
// All calls happen on the main event loop.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // Completes once the stored values have been read. Reading or changing a value before then
  // is a state error.
  virtual Future<void> ready() = 0;

  // The value under `key`, or none when the key is absent or holds a value of another type.
  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual std::optional<bool> getBool(const std::string& key) const = 0;

  // Each completes with whether the change reached the disk; the value in memory holds either
  // way.
  virtual Future<bool> setString(const std::string& key, std::string value) = 0;
  virtual Future<bool> setBool(const std::string& key, bool value) = 0;
  virtual Future<bool> remove(const std::string& key) = 0;

  // Completes when every change made so far has been saved or has failed.
  virtual Future<void> flush() = 0;
};

}  // namespace vellisar
