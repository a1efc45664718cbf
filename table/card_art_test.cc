/*
 * Runs the card art against the real asset folder and against damaged copies of it. The store
 * tests drive a scheduler by hand, so they can act in the middle of a load or rebuild, and they
 * change the locale to make a refresh rebuild. They judge the outcome by picture sizes, by the
 * number of reads from the asset store and by whether the face set pointer is still the same. The
 * last two tests leave the store aside: they check that the SVG files fit the rewrites and that
 * the generator reproduces the committed files.
 */
#include "table/card_art.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "table/svg_rewrites.h"
#include "table/test_art.h"
#include "testing/scratch_folder.h"

namespace vellisar {
namespace {

namespace fs = std::filesystem;
using testing::TestArt;

// Binary mode keeps the bytes as they are for comparing files. A file that cannot be opened gives
// an empty string, which then differs from any non-empty one.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CardArtTest, FaceNamesAndAssetPaths) {
  EXPECT_EQ(faceName(Card{Suit::hearts, Rank::queen}), "12h");
  EXPECT_EQ(faceName(Card{Suit::spades, Rank::nine}), "9s");
  EXPECT_EQ(faceName(Card{Suit::clubs, Rank::ten}), "10c");
  EXPECT_EQ(faceName(Card{Suit::diamonds, Rank::ace}), "14d");
  struct Case {
    const char* name;
    const char* language;
    const char* path;
  };
  const Case cases[] = {
      {"11h", "en", "cards_en/11h.svg"},
      {"14s", "en", "cards_en/14s.svg"},
      {"9h", "en", "9h.svg"},
      {"10d", "en", "10d.svg"},
      {"cover", "en", "cover.svg"},
      {"back", "de", "back.svg"},
      {"13c", "de", "cards_en/13c.svg"},
      {"12d", "ru", "12d.svg"},
      {"14h", "ru", "14h.svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(faceAssetPath(c.name, c.language), c.path) << c.name;
  const auto names = faceNames();
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names.front(), "9h");
  // Each suit has six numbers, so index 6 starts the second suit and 23 is the last card before
  // "cover" and "back".
  EXPECT_EQ(names[6], "9d");
  EXPECT_EQ(names[23], "14s");
  EXPECT_EQ(names.back(), "back");
}

TEST(CardArtTest, LoadsOnceAndBuildsTheEnglishSetAtThePixelRatio) {
  TestArt art(englishLocale(), 2);
  auto first = art.store->load();
  auto second = art.store->load();  // before the first has finished
  CardArtStore& store = art.loaded();
  EXPECT_TRUE(first.isCompleted());
  EXPECT_TRUE(second.isCompleted());
  const int reads = art.store->sources().assets->storeReads();
  art.loaded();
  EXPECT_EQ(art.store->sources().assets->storeReads(), reads);
  // Every asset once: the 26 faces (the pips and the bare faces reuse their texts), the atlas
  // text and image, and the eight icons.
  EXPECT_EQ(reads, 26 + 2 + 8);

  const auto faces = store.faces();
  EXPECT_EQ(faces->locale, englishLocale());
  // 26 faces, 24 bare faces and 4 pips; an English set has no indices.
  EXPECT_EQ(faces->pictures.size(), 26u + 24 + 4);
  const Picture* ten = faces->find("10h");
  ASSERT_NE(ten, nullptr);
  // Logical size times the ratio of 2, in whole pixels: 100.8 becomes 201.6 and so 202, 154.8
  // becomes 309.6 and so 310.
  EXPECT_EQ(ten->pixelWidth(), 202);
  EXPECT_EQ(ten->pixelHeight(), 310);
  EXPECT_EQ(faces->find("cover")->pixelWidth(), 216);
  EXPECT_EQ(faces->find("pip_s")->pixelWidth(), 48);
  EXPECT_NE(faces->find("bare_11h"), nullptr);
  EXPECT_EQ(faces->find("idx_9h"), nullptr);
  EXPECT_EQ(store.atlas().size(), 13u);
  EXPECT_EQ(store.atlas().at("11h").pixelWidth(), 228);
  EXPECT_EQ(store.atlas().at("shadow").pixelHeight(), 270);
  EXPECT_EQ(store.statusIcons().size(), 8u);
  // The English jack has a J in its corner, the Russian one a В: the two pictures differ
  // where the letters do.
  TestArt russian(russianLocale(), 2);
  const Picture* ruKing = russian.loaded().faces()->find("11h");
  const Picture* enKing = faces->find("11h");
  int differing = 0;
  // Both sets are built at ratio 2, so equal coordinates can be compared. The window is the upper
  // left corner, 20 by 30 pixels, and asking for more than 10 differences keeps a few stray pixels
  // from passing the test.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 20; ++x) differing += !(ruKing->pixel(x, y) == enKing->pixel(x, y));
  EXPECT_GT(differing, 10);
}

TEST(CardArtTest, RussianFacesCarryCroppedIndices) {
  TestArt art(russianLocale(), 1);
  const auto faces = art.loaded().faces();
  EXPECT_EQ(faces->pictures.size(), 26u + 24 + 4 + 24);
  for (const char* name : {"9h", "10s", "11d", "14c"}) {
    const Picture* idx = faces->find(std::string("idx_") + name);
    ASSERT_NE(idx, nullptr) << name;
    // 60 * 0.6 = 36, so cropping leaves the height alone. The uncropped width of 38 * 0.6 = 22.8
    // takes 23 pixels; a width under 23 shows that columns were removed.
    EXPECT_EQ(idx->pixelHeight(), 36) << name;
    EXPECT_LT(idx->pixelWidth(), 23) << name;
    EXPECT_GT(idx->pixelWidth(), 4) << name;
    // Cropped to drawn columns: the first and last columns hold ink.
    int left = 0, right = 0;
    // The strongest alpha in each edge column must pass 8, the limit cropToDrawnColumns uses.
    for (int y = 0; y < idx->pixelHeight(); ++y) {
      left = std::max<int>(left, idx->pixel(0, y).a);
      right = std::max<int>(right, idx->pixel(idx->pixelWidth() - 1, y).a);
    }
    EXPECT_GT(left, 8) << name;
    EXPECT_GT(right, 8) << name;
  }
}

TEST(CardArtTest, CroppingKeepsAnUndrawnPictureWhole) {
  const Picture blank = Picture::fromSvg(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)", 10, 10, 1);
  EXPECT_EQ(cropToDrawnColumns(blank).pixelWidth(), 10);
  // An opacity of 0.02 is an alpha of about 5, below the limit of 8, so columns 0 to 2 count as
  // empty. The opaque columns 5 and 6 remain.
  const Picture faint =
      Picture::fromSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                       R"(<rect x="0" y="0" width="3" height="10" fill-opacity="0.02"/>)"
                       R"(<rect x="5" y="0" width="2" height="10"/></svg>)",
                       10, 10, 1);
  EXPECT_EQ(cropToDrawnColumns(faint).pixelWidth(), 2);
}

TEST(CardArtTest, RefreshBuildsOnlyForAnotherLocale) {
  TestArt art(englishLocale());
  // Before the load has finished there is nothing to refresh.
  auto loading = art.store->load();
  // The store has no face set yet, so the call answers false instead of waiting for the load.
  EXPECT_FALSE(testing::runTask(art.store->refreshFaces(), art.scheduler));
  art.loaded();
  const auto english = art.store->faces();
  EXPECT_FALSE(testing::runTask(art.store->refreshFaces(), art.scheduler));
  // Comparing the pointers shows that no new set was built, which equal pictures would not.
  EXPECT_EQ(art.store->faces(), english);
  art.locale = russianLocale();
  EXPECT_TRUE(testing::runTask(art.store->refreshFaces(), art.scheduler));
  EXPECT_EQ(art.store->faces()->locale, russianLocale());
  EXPECT_NE(art.store->faces()->find("idx_12h"), nullptr);
}

TEST(CardArtTest, OverlappingRefreshesEndInTheLastLanguage) {
  TestArt art(englishLocale());
  art.loaded();
  std::vector<int> results(3, -1);
  // The coroutine reaches its captures through the lambda object, so refresh must outlive the
  // tasks. It does: scope is declared after it and destroyed first.
  auto refresh = [&](int call) -> Task<void> {
    results[call] = co_await art.store->refreshFaces();
  };
  art.locale = russianLocale();
  TaskScope scope;
  scope.spawn(refresh(0));
  art.scheduler.advance(Millis(5));  // the Russian build is under way
  art.locale = englishLocale();
  scope.spawn(refresh(1));
  art.scheduler.advance(Millis(2));
  art.locale = russianLocale();
  scope.spawn(refresh(2));
  // The third call was made under Russian but is still waiting, and it reads the locale when it
  // goes on. After the Russian build one waiter starts the English one; the other finds building_
  // set again, waits once more and then has nothing to rebuild.
  art.locale = englishLocale();
  art.scheduler.runUntilIdle();
  EXPECT_EQ(art.store->faces()->locale, englishLocale());
  EXPECT_EQ(art.store->faces()->find("idx_9h"), nullptr);
  // The first built Russian, the second English again, the third found English in place.
  EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
}

TEST(CardArtTest, TheProcessLoadIsSharedByEveryCaller) {
  // The process's card art outlives the test: so do its scheduler and locale.
  static VirtualScheduler scheduler;
  static Locale locale = englishLocale();
  CardArtSources sources;
  sources.assets = std::make_shared<AssetCache>(AssetStore(VELLISAR_ASSETS_DIR));
  sources.scheduler = &scheduler;
  sources.locale = [] { return locale; };
  // The store gets a copy of the struct, but both share the asset cache, so its reads can still be
  // counted here.
  setCardArtSources(sources);
  auto first = loadCardArt();
  auto second = loadCardArt();
  EXPECT_FALSE(testing::runTask(refreshCardFaces(), scheduler));  // nothing built yet
  scheduler.runUntilIdle();
  EXPECT_TRUE(first.isCompleted());
  EXPECT_TRUE(second.isCompleted());
  EXPECT_TRUE(cardArt().isLoaded());
  const int reads = sources.assets->storeReads();
  loadCardArt();
  scheduler.runUntilIdle();
  EXPECT_EQ(sources.assets->storeReads(), reads);
  locale = russianLocale();
  EXPECT_TRUE(testing::runTask(refreshCardFaces(), scheduler));
  EXPECT_EQ(cardArt().faces()->locale, russianLocale());
}

class BrokenAssetsTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps parallel runs apart. Because it starts with
  // remove_all, SetUp can be called again within a test to get a fresh copy.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("card_art_broken_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::copy(VELLISAR_ASSETS_DIR, dir_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& path, const std::string& text) {
    std::ofstream(dir_ / path, std::ios::binary) << text;
  }
  // Loads the Russian faces, which lie in the top folder, from the damaged copy and returns the
  // error text. "loaded" means that the load succeeded after all, and it contains none of the
  // expected texts.
  std::string loadError() {
    TestArt art(russianLocale(), 1, dir_);
    try {
      art.loaded();
    } catch (const std::exception& e) {
      EXPECT_FALSE(art.store->isLoaded());
      return e.what();
    }
    return "loaded";
  }
  fs::path dir_;
};

TEST_F(BrokenAssetsTest, ABadAtlasOrFaceFailsTheLoadCleanly) {
  struct Case {
    const char* name;
    const char* path;
    const char* text;
    const char* error;
  };
  // Valid JSON with a proper frame list, so the nesting depth is the one reason to refuse it. The
  // string must outlive the table, which holds its c_str() pointer.
  const std::string deepAtlas =
      R"({"frames": [], "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const Case cases[] = {
      {"atlas text", "deck.json", "{\"frames\": [", "deck.json does not parse"},
      {"atlas nested", "deck.json", deepAtlas.c_str(), "deck.json nests deeper than 32 levels"},
      {"atlas frame", "deck.json", R"({"frames": [{"filename": "shadow", "frame": {"x": "1"}}]})",
       "lacks the number x"},
      {"atlas x beyond int", "deck.json",
       R"({"frames": [{"filename": "shadow", "frame": {"x": 1e10, "y": 0, "w": 1, "h": 1}}]})",
       "has a bad x: 10000000000.0"},
      {"atlas negative y", "deck.json",
       R"({"frames": [{"filename": "shadow", "frame": {"x": 0, "y": -4, "w": 1, "h": 1}}]})",
       "has a bad y: -4"},
      {"atlas fractional w", "deck.json",
       R"({"frames": [{"filename": "shadow", "frame": {"x": 0, "y": 0, "w": 2.5, "h": 1}}]})",
       "has a bad w: 2.5"},
      {"atlas huge h", "deck.json",
       R"({"frames": [{"filename": "shadow", "frame": {"x": 0, "y": 0, "w": 1, "h": 18446744073709551615}}]})",
       "has a bad h: 18446744073709551615"},
      {"atlas image", "images/deck.png", "not a png", "is not a PNG image"},
      {"face svg", "12h.svg", "<svg", "cannot parse SVG"},
      {"index number", "9c.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M1.2.3,4Z"/></svg>)", "Invalid double"},
  };
  for (const auto& c : cases) {
    // gtest has called SetUp once already; calling it for each row undoes the damage of the row
    // before, so a row's error comes from its own file.
    SetUp();
    write(c.path, c.text);
    const std::string error = loadError();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  SetUp();
  fs::remove(dir_ / "images" / "status" / "cask.png");
  EXPECT_NE(loadError().find("asset not found: assets/images/status/cask.png"), std::string::npos);
}

TEST_F(BrokenAssetsTest, AFailedRebuildKeepsThePreviousFaces) {
  // Only the Russian faces read the top folder's queen.
  write("12h.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M1.2.3,4Z"/></svg>)");
  // The English load takes its queen from cards_en/ and succeeds in spite of the broken file.
  TestArt art(englishLocale(), 1, dir_);
  art.loaded();
  const auto english = art.store->faces();
  art.locale = russianLocale();
  EXPECT_THROW(testing::runTask(art.store->refreshFaces(), art.scheduler), FormatException);
  // refreshFaces() assigns faces_ after the build has finished, so a throw on the way leaves the
  // very same set in place.
  EXPECT_EQ(art.store->faces(), english);
  // The failed build is over: the next call decides and fails again instead of waiting.
  EXPECT_THROW(testing::runTask(art.store->refreshFaces(), art.scheduler), FormatException);
}

// Every generated face fits the rewrites: four corner marks, two frame strokes, the index in
// its box and, for tens, the fifth path a pip in (48, 18)-(132, 102).
TEST(GeneratedFacesTest, EveryFacePassesEveryRewrite) {
  // The bounding box of a path's absolute points (the faces use M, L, C and Z only).
  auto bounds = [](const std::string& element) {
    // Steps over the four characters that end with the opening quote; the element must have a d
    // attribute.
    const auto from = element.find(" d=\"") + 4;
    const std::string data = element.substr(from, element.find('"', from) - from);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    // Numbers are taken as x and y in turn, which fits M, L and C but would not fit H, V or A.
    // "M1,2L-3,4Z" gives {-3, 2, 1, 4}. Control points count as well, so the box can be larger
    // than the curve but not smaller.
    bool isX = true;
    for (size_t i = 0; i < data.size();) {
      if (std::isdigit(static_cast<unsigned char>(data[i])) || data[i] == '-') {
        size_t used = 0;
        const double v = std::stod(data.substr(i), &used);
        i += used;
        (isX ? minX : minY) = std::min(isX ? minX : minY, v);
        (isX ? maxX : maxY) = std::max(isX ? maxX : maxY, v);
        isX = !isX;
      } else {
        ++i;
      }
    }
    return std::array<double, 4>{minX, minY, maxX, maxY};
  };
  int faces = 0;
  for (const auto& entry : fs::recursive_directory_iterator(VELLISAR_ASSETS_DIR)) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".svg" || file == "cover.svg" || file == "back.svg") continue;
    if (entry.path().parent_path().filename() == "icons") continue;  // button icons, no faces
    ++faces;
    const std::string text = readFile(entry.path());
    EXPECT_NE(text.find("viewBox=\"0 0 330 506.79\""), std::string::npos) << file;
    // Without transforms the path numbers are viewBox coordinates and can be held against the
    // limits below.
    EXPECT_EQ(text.find("transform"), std::string::npos) << file;
    const auto paths = pathElements(text);
    const auto bare = pathElements(dropCornerMarks(text));
    EXPECT_EQ(paths.size() - bare.size(), 4u) << file;
    const auto merged = pathElements(mergeFrame(dropCornerMarks(text)));
    EXPECT_EQ(bare.size() - merged.size(), 1u) << file << ": two frame strokes";
    const auto index = pathElements(indexSvg(text));
    // Asserted because index[0] is read next. The limits run from -1 to 37 and from -1 to 59, the
    // 38 by 60 units that kIndexSize scales by 0.6.
    ASSERT_EQ(index.size(), 1u) << file;
    const auto box = bounds(index[0]);
    EXPECT_GE(box[0], -1) << file;
    EXPECT_GE(box[1], -1) << file;
    EXPECT_LE(box[2], 37) << file;
    EXPECT_LE(box[3], 59) << file;
    for (const auto& p : paths) {
      if (p.find("stroke") != std::string::npos) continue;
      // Both searches stop at the same place when the first command is an absolute M; with a
      // relative m they differ.
      EXPECT_EQ(p.find(" d=\"M"), p.find(" d=\"")) << file << ": absolute start";
    }
    if (file.rfind("10", 0) == 0) {
      const auto pip = bounds(paths[4]);
      EXPECT_GE(pip[0], 48) << file;
      EXPECT_GE(pip[1], 18) << file;
      EXPECT_LE(pip[2], 132) << file;
      EXPECT_LE(pip[3], 102) << file;
    }
  }
  // Without this count a walk that found no faces would pass. The 16 are the English files: the
  // numbers 11 to 14 in four suits.
  EXPECT_EQ(faces, 24 + 16);
}

TEST(GeneratedFacesTest, ARerunOfTheGeneratorReproducesTheCommittedFiles) {
  const testing::ScratchFolder scratch("card-art-rerun");
  const fs::path out = scratch / "faces";
  const std::string command = std::string(VELLISAR_MAKE_CARD_ART) + " " + out.string();
  // The comparison below needs the generator's output, so a failed run ends the test here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const auto relative = fs::relative(entry.path(), out);
    EXPECT_EQ(readFile(entry.path()), readFile(fs::path(VELLISAR_ASSETS_DIR) / relative))
        << relative;
  }
  // The loop visits what the generator wrote, so a file it stopped writing would show up in this
  // count alone.
  EXPECT_EQ(files, 24 + 16 + 2 + 1 + 1 + 10);
}

}  // namespace
}  // namespace vellisar
