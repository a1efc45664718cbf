#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/future.h"
#include "platform/key_value_store.h"

namespace vellisar::testing {

// A key-value store in memory that records every change, for tests of what is stored.
// It is ready at once and its writes succeed at once, unless a test holds them back.
class MemoryKeyValueStore : public KeyValueStore {
 public:
  using Value = std::variant<std::string, bool>;
  struct Write {
    std::string key;
    std::optional<Value> value;  // none: removed
    bool operator==(const Write&) const = default;
  };

  MemoryKeyValueStore() { ready_.complete(); }
  struct NotReady {};
  // Not ready until makeReady().
  explicit MemoryKeyValueStore(NotReady) {}

  void makeReady() { ready_.complete(); }

  // The stored values; a test may seed them before the code under test loads.
  std::map<std::string, Value>& values() { return values_; }
  // Every change in the order made, seeding excluded.
  const std::vector<Write>& writes() const { return writes_; }
  void clearWrites() { writes_.clear(); }

  // What later writes complete with: false stands for a full or read-only disk.
  void setWriteResult(bool ok) { writeResult_ = ok; }
  // While held, writes take effect in memory but their futures wait for releaseWrites().
  void holdWrites() { holding_ = true; }
  void releaseWrites();
  size_t heldWrites() const { return held_.size(); }

  Future<void> ready() override { return ready_.future(); }
  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<bool> getBool(const std::string& key) const override;
  Future<bool> setString(const std::string& key, std::string value) override;
  Future<bool> setBool(const std::string& key, bool value) override;
  Future<bool> remove(const std::string& key) override;
  Future<void> flush() override;

 private:
  void checkReady() const;
  Future<bool> record(Write write);

  Completer<void> ready_;
  std::map<std::string, Value> values_;
  std::vector<Write> writes_;
  bool writeResult_ = true;
  bool holding_ = false;
  std::vector<Completer<bool>> held_;
  std::vector<Completer<void>> flushes_;
};

}  // namespace vellisar::testing
