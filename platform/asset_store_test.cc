/*
 * Runs the asset store against real files in a temporary tree named after the process id. The
 * fixture puts one binary asset inside the store's directory and one text file beside it. The
 * tests then check that loading returns exact bytes, that an absent asset differs from an
 * unreadable one, and that unclean paths are refused.
 */
#include "platform/asset_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vellisar {
namespace {

namespace fs = std::filesystem;

class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vellisar-assets-" + std::to_string(::getpid()));
    fs::create_directories(root / "assets" / "models");
    // The stream writes up to the terminating zero, so the file holds five bytes: four characters
    // and 1.
    std::ofstream(root / "assets" / "models" / "hand.bin", std::ios::binary) << "QZR7\x01";
    std::ofstream(root / "secret.txt") << "outside";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(AssetStoreTest, LoadsBytesAndTellsAMissingAssetFromOtherFailures) {
  const AssetStore store(root / "assets");
  EXPECT_EQ(store.load("assets/models/hand.bin"),
            (std::vector<std::uint8_t>{'Q', 'Z', 'R', '7', 1}));
  EXPECT_EQ(loadModelAsset(store, "assets/models/world.bin"), std::nullopt);
  EXPECT_THROW(store.load("assets/models/world.bin"), AssetNotFoundError);
  EXPECT_THROW(store.load("assets/models"), AssetNotFoundError) << "a directory is no asset";
  EXPECT_EQ(store.file("assets/models/hand.bin"), root / "assets" / "models" / "hand.bin");
  EXPECT_THROW(store.file("assets/models/world.bin"), AssetNotFoundError);

  if (::geteuid() != 0) {  // root reads every file
    // The file still exists but cannot be opened, so the optional result must not hide this as a
    // missing model.
    fs::permissions(root / "assets" / "models" / "hand.bin", fs::perms::none);
    EXPECT_THROW(loadModelAsset(store, "assets/models/hand.bin"), std::runtime_error);
  }
}

TEST_F(AssetStoreTest, PathsCannotLeaveTheAssetsDirectory) {
  const AssetStore store(root / "assets");
  // Several of these would reach an existing file if resolved, so their refusal comes from the
  // path's form, not from absence.
  for (const char* path : {"assets/../secret.txt", "../secret.txt", "assets//etc/passwd",
                           "assets/./models/hand.bin", "models/hand.bin", "assets/", ""}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(store.load(path), AssetNotFoundError);
  }
}

}  // namespace
}  // namespace vellisar
