#pragma once
#include <map>
#include <string>

#include "engine2d/picture.h"
#include "platform/asset_store.h"

namespace vellisar {

// The engine's asset caches for a whole run, one per kind, keyed by path: texts are read from
// "assets/" + path, images (PNG) from "assets/images/" + path. A second request for a path
// returns the cached value; a failed read is not cached and throws again.
class AssetCache {
 public:
  explicit AssetCache(AssetStore store) : store_(std::move(store)) {}
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // Throws AssetNotFoundError or std::runtime_error from the store.
  const std::string& text(const std::string& path);
  // Throws as text() does, or PictureError for a file that is no PNG.
  const Picture& image(const std::string& path);

  const AssetStore& store() const { return store_; }
  // How many times the store was read, for tests of the caching.
  int storeReads() const { return storeReads_; }

 private:
  AssetStore store_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, Picture> images_;
  int storeReads_ = 0;
};

}  // namespace vellisar
