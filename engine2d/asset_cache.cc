/*
 * Looks a path up in a map and, on a miss, reads the store and keeps the result. Returned
 * references stay valid as long as the cache, since map nodes don't move and nothing is erased.
 */
#include "engine2d/asset_cache.h"

namespace vellisar {

const std::string& AssetCache::text(const std::string& path) {
  if (auto it = texts_.find(path); it != texts_.end()) return it->second;
  ++storeReads_;
  const auto bytes = store_.load("assets/" + path);
  return texts_.emplace(path, std::string(bytes.begin(), bytes.end())).first->second;
}

const Picture& AssetCache::image(const std::string& path) {
  if (auto it = images_.find(path); it != images_.end()) return it->second;
  // Counted before the load, so failed reads count too.
  ++storeReads_;
  const auto bytes = store_.load("assets/images/" + path);
  Picture picture;
  try {
    picture = Picture::fromPng(bytes);
  } catch (const PictureError&) {
    throw PictureError("assets/images/" + path + " is not a PNG image");
  }
  return images_.emplace(path, std::move(picture)).first->second;
}

}  // namespace vellisar
