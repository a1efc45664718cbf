#pragma once
#include <filesystem>
#include <string>

namespace vellisar::testing {

// A folder of its own, under a name nobody else has, in the temp folder (TMPDIR, else /tmp); it
// goes with everything in it when this does, so a failed test leaves it behind no more than a
// passed one.
class ScratchFolder {
 public:
  // `prefix` starts the folder's name; a random part follows.
  explicit ScratchFolder(const std::string& prefix = "vellisar-test");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vellisar::testing
