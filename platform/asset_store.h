#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellisar {

// An asset the bundle does not contain.
class AssetNotFoundError : public std::runtime_error {
 public:
  explicit AssetNotFoundError(const std::string& assetPath)
      : std::runtime_error("asset not found: " + assetPath) {}
};

// The packaged assets of the bundle. Asset paths read "assets/<relative path>" and name files
// under the bundle's assets directory; a path that would leave it is refused.
class AssetStore {
 public:
  explicit AssetStore(std::filesystem::path assetsDirectory) : root_(std::move(assetsDirectory)) {}

  // Throws AssetNotFoundError for an asset that does not exist (or a path that names none),
  // std::runtime_error when an existing one cannot be read.
  std::vector<std::uint8_t> load(const std::string& assetPath) const;
  // The file of an existing asset, for libraries that open files themselves. Throws
  // AssetNotFoundError as load() does.
  std::filesystem::path file(const std::string& assetPath) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The bytes of a model asset, or none when the store has no such asset; any other failure
// propagates.
std::optional<std::vector<std::uint8_t>> loadModelAsset(const AssetStore& store,
                                                        const std::string& assetPath);

}  // namespace vellisar
