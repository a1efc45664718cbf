/*
 * Maps "assets/..." names to files below the store's root and reads them whole. load() goes
 * through file(), so both refuse the same paths.
 */
#include "platform/asset_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vellisar {
namespace {

constexpr std::string_view kPrefix = "assets/";

// The file of an asset path, or none when the path does not name one inside the store.
std::optional<std::filesystem::path> fileOf(const std::filesystem::path& root,
                                            const std::string& assetPath) {
  if (assetPath.rfind(kPrefix, 0) != 0) return std::nullopt;
  const std::filesystem::path relative(assetPath.substr(kPrefix.size()));
  // "assets/" alone leaves an empty path, and "assets//x" leaves the absolute "/x", which the /
  // operator below would take in place of root.
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    // Compares whole components, so "a..b" is still a valid name.
    if (part == ".." || part == ".") return std::nullopt;
  }
  return root / relative;
}

}  // namespace

std::filesystem::path AssetStore::file(const std::string& assetPath) const {
  const auto file = fileOf(root_, assetPath);
  std::error_code ec;
  // With the error_code overload, a failed lookup counts as not found instead of throwing
  // filesystem_error.
  if (!file || !std::filesystem::is_regular_file(*file, ec)) throw AssetNotFoundError(assetPath);
  return *file;
}

std::vector<std::uint8_t> AssetStore::load(const std::string& assetPath) const {
  std::ifstream in(file(assetPath), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read asset " + assetPath + ": " + std::strerror(errno));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Reaching the end of the file sets eof, not bad, so only a real read error throws.
  if (in.bad()) throw std::runtime_error("cannot read asset " + assetPath);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> loadModelAsset(const AssetStore& store,
                                                        const std::string& assetPath) {
  try {
    return store.load(assetPath);
  } catch (const AssetNotFoundError&) {
    return std::nullopt;
  }
}

}  // namespace vellisar
