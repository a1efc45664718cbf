#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/key_value_store.h"

namespace vellisar {

// The key-value store kept in one JSON object file, `settings.json` in a directory. A writer
// thread reads the file at start and then saves the changes in the order they were made, each
// save as temp file, fsync, rename, so a kill at any moment leaves either the old file or the
// new one; the temp files of saves cut short are removed at the next start. A burst of changes
// may be saved as one write of the latest state. Results come back
// on the main context that was the thread default when the store was made.
//
// A file that does not parse, or nests deeper than any stored value does, is moved aside, never
// overwritten, and the store starts empty. A file that exists but cannot be read or moved aside
// is left alone: the store starts empty and saves nothing for the run. Values of other types
// than strings and booleans are kept in the file as they are but read as absent.
class JsonFileStore final : public KeyValueStore {
 public:
  static constexpr const char* kFileName = "settings.json";

  explicit JsonFileStore(std::filesystem::path directory);
  // Saves what is still pending, then stops the writer. Futures still open never complete.
  ~JsonFileStore() override;
  JsonFileStore(const JsonFileStore&) = delete;
  JsonFileStore& operator=(const JsonFileStore&) = delete;

  const std::filesystem::path& filePath() const;

  Future<void> ready() override;
  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<bool> getBool(const std::string& key) const override;
  Future<bool> setString(const std::string& key, std::string value) override;
  Future<bool> setBool(const std::string& key, bool value) override;
  Future<bool> remove(const std::string& key) override;
  Future<void> flush() override;

 private:
  struct Shared;
  struct MainState;

  void checkLoaded() const;
  template <typename Edit>
  Future<bool> change(Edit edit);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<MainState> main_;
  std::thread writer_;
};

}  // namespace vellisar
