/*
 * Turns card names into SVG texts and those into pictures, and keeps the results for the table.
 * buildFaceSet takes each name through faceAssetPath and the asset cache, rewrites the SVG for
 * pips, indices and bare faces, and renders it after a short sleep. CardArtStore runs this in
 * coroutines: load() publishes atlas, icons and faces together at its end, and refreshFaces()
 * swaps the face set once a rebuild has succeeded. One store per process, created on first use
 * unless sources were set before, stands behind the free functions at the end.
 */
#include "table/card_art.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/settings_store.h"
#include "base/json_depth.h"
#include "engine2d/game_view.h"
#include "game/format_exception.h"
#include "l10n/language_choice.h"
#include "table/svg_rewrites.h"

namespace vellisar {
namespace {

constexpr char kSuitOrder[] = {'h', 'd', 'c', 's'};
constexpr const char* kStatusIcons[] = {"bolt",   "cask",  "distr",    "golden",
                                        "spades", "clubs", "diamonds", "hearts"};
// The pause before each render: long enough that the loop goes idle and draws a frame.
constexpr Millis kRenderGap{1};

std::vector<std::string> cardNames() {
  std::vector<std::string> names;
  for (char suit : kSuitOrder) {
    for (int n = 9; n <= 14; ++n) names.push_back(std::to_string(n) + suit);
  }
  return names;
}

// Reads the digits before the last character: "12h" gives 12. A name such as "cover" gives 0,
// which keeps it outside the range of 11 to 14 in faceAssetPath.
int numberPart(const std::string& name) {
  if (name.size() < 2) return 0;
  int n = 0;
  const char* first = name.data();
  const char* last = name.data() + name.size() - 1;
  const auto [ptr, ec] = std::from_chars(first, last, n);
  return ec == std::errc() && ptr == last ? n : 0;
}

Picture renderFace(const std::string& svg, Vec2 size, double ratio) {
  return Picture::fromSvg(svg, size.x, size.y, ratio);
}

constexpr uint64_t kMaxAtlasCoordinate = 1 << 16;

std::map<std::string, Picture> loadAtlas(AssetCache& assets) {
  const std::string& text = assets.text("deck.json");
  const Picture& image = assets.image("deck.png");
  // Checked on the raw text, so a deeply nested document is refused before a tree is built from
  // it.
  if (jsonNestingDepth(text) > kMaxStoredJsonDepth) {
    throw FormatException("deck.json nests deeper than " + std::to_string(kMaxStoredJsonDepth) +
                          " levels");
  }
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw FormatException(std::string("deck.json does not parse: ") + e.what());
  }
  if (!json.is_object() || !json.contains("frames") || !json["frames"].is_array()) {
    throw FormatException("deck.json has no frame list");
  }
  std::map<std::string, Picture> frames;
  for (const auto& f : json["frames"]) {
    // Each contains() has to come before its subscript: f is const, and nlohmann's const
    // operator[] requires the key to exist.
    if (!f.is_object() || !f.contains("filename") || !f["filename"].is_string() ||
        !f.contains("frame") || !f["frame"].is_object()) {
      throw FormatException("deck.json has a malformed frame");
    }
    const auto& r = f["frame"];
    int rect[4];
    int* out = rect;
    for (const char* key : {"x", "y", "w", "h"}) {
      // An absent or non-numeric value fails here, a number of the wrong kind at the next check:
      // -4 and 2.5 are not unsigned, and 70000 is above the limit of 65536.
      if (!r.contains(key) || !r[key].is_number()) {
        throw FormatException("deck.json frame " + f["filename"].get<std::string>() +
                              " lacks the number " + key);
      }
      // Pixels of an image: whole, not negative, and far inside int.
      if (!r[key].is_number_unsigned() || r[key].get<uint64_t>() > kMaxAtlasCoordinate) {
        throw FormatException("deck.json frame " + f["filename"].get<std::string>() +
                              " has a bad " + key + ": " + r[key].dump());
      }
      *out++ = static_cast<int>(r[key].get<uint64_t>());
    }
    // rect was filled in the key order x, y, w, h. A repeated filename replaces the earlier frame.
    frames[f["filename"].get<std::string>()] = image.region(rect[0], rect[1], rect[2], rect[3]);
  }
  return frames;
}

std::map<std::string, Picture> loadStatusIcons(AssetCache& assets) {
  std::map<std::string, Picture> icons;
  for (const char* name : kStatusIcons) {
    icons[name] = assets.image(std::string("status/") + name + ".png");
  }
  return icons;
}

}  // namespace

char suitLetter(Suit suit) {
  switch (suit) {
    case Suit::spades:
      return 's';
    case Suit::clubs:
      return 'c';
    case Suit::diamonds:
      return 'd';
    case Suit::hearts:
      return 'h';
  }
  return '?';
}

std::string faceName(Card card) {
  // The ten stands between king and ace, so the numbers do not rise steadily: a queen's order 2
  // gives 12, a ten's order 4 gives 10.
  static constexpr int numbers[] = {9, 11, 12, 13, 10, 14};  // in rank order
  return std::to_string(numbers[rankOrder(card.rank)]) + suitLetter(card.suit);
}

std::string faceAssetPath(const std::string& name, const std::string& languageCode) {
  const int n = numberPart(name);
  if (languageCode != "ru" && n >= 11 && n <= 14) return "cards_en/" + name + ".svg";
  return name + ".svg";
}

std::vector<std::string> faceNames() {
  auto names = cardNames();
  names.push_back("cover");
  names.push_back("back");
  return names;
}

const Picture* FaceSet::find(const std::string& name) const {
  auto it = pictures.find(name);
  return it == pictures.end() ? nullptr : &it->second;
}

Picture cropToDrawnColumns(const Picture& picture) {
  int first = -1, last = -1;
  for (int x = 0; x < picture.pixelWidth(); ++x) {
    // One drawn pixel settles a column. first is set once while last moves on: ink in columns 5
    // and 6 gives a region 2 wide.
    for (int y = 0; y < picture.pixelHeight(); ++y) {
      if (picture.pixel(x, y).a > 8) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  if (first < 0) return picture;
  return picture.region(first, 0, last - first + 1, picture.pixelHeight());
}

// Both references must stay valid until the task ends, since it uses them after each sleep. The
// set holds 26 faces, 4 pips and 24 bare faces, and 24 indices more in Russian.
Task<std::shared_ptr<const FaceSet>> buildFaceSet(AssetCache& assets, Scheduler& scheduler,
                                                  Locale locale, double pixelRatio) {
  auto set = std::make_shared<FaceSet>();
  set->locale = locale;
  const std::string language = locale.languageCode;
  auto& pictures = set->pictures;
  for (const auto& name : faceNames()) {
    co_await sleepFor(scheduler, kRenderGap);
    const bool card = name != "cover" && name != "back";
    pictures[name] = renderFace(assets.text(faceAssetPath(name, language)),
                                card ? card_art::kFaceSize : card_art::kCoverSize, pixelRatio);
  }
  for (char suit : {'s', 'c', 'd', 'h'}) {
    co_await sleepFor(scheduler, kRenderGap);
    pictures[std::string("pip_") + suit] = renderFace(
        pipSvg(assets.text(std::string("10") + suit + ".svg")), card_art::kPipSize, pixelRatio);
  }
  if (language == "ru") {
    for (const auto& name : cardNames()) {
      co_await sleepFor(scheduler, kRenderGap);
      const std::string svg = indexSvg(assets.text(faceAssetPath(name, language)));
      pictures["idx_" + name] =
          cropToDrawnColumns(renderFace(svg, card_art::kIndexSize, pixelRatio));
    }
  }
  for (const auto& name : cardNames()) {
    co_await sleepFor(scheduler, kRenderGap);
    const std::string svg = mergeFrame(dropCornerMarks(assets.text(faceAssetPath(name, language))));
    pictures["bare_" + name] = renderFace(svg, card_art::kFaceSize, pixelRatio);
  }
  co_return set;
}

CardArtStore::CardArtStore(CardArtSources sources) : sources_(std::move(sources)) {
  if (!sources_.assets || !sources_.scheduler || !sources_.locale) {
    throw StateError("card art needs assets, a scheduler and a locale");
  }
}

Future<void> CardArtStore::load() {
  if (!load_) {
    Completer<void> done;
    // Set before the task is spawned, so a call made meanwhile finds it. A failure does not reset
    // it: later calls get the same failed future.
    load_ = done.future();
    tasks_.spawn(runLoad(done), [done](std::exception_ptr error) mutable {
      if (!done.isCompleted()) done.completeError(error);
    });
  }
  return *load_;
}

Task<void> CardArtStore::runLoad(Completer<void> done) {
  // Read once, so a change of language during the load shows up in the faces only after a
  // refreshFaces() call.
  const Locale locale = sources_.locale();
  co_await sleepFor(*sources_.scheduler, kRenderGap);
  auto atlas = loadAtlas(*sources_.assets);
  co_await sleepFor(*sources_.scheduler, kRenderGap);
  auto icons = loadStatusIcons(*sources_.assets);
  auto faces =
      co_await buildFaceSet(*sources_.assets, *sources_.scheduler, locale, sources_.pixelRatio);
  // Everything is built by now and nothing below suspends, so other coroutines on the loop see
  // none of the results or all of them. loaded_ is set before the waiters are released.
  atlas_ = std::move(atlas);
  statusIcons_ = std::move(icons);
  faces_ = std::move(faces);
  loaded_ = true;
  done.complete();
}

Task<bool> CardArtStore::refreshFaces() {
  // A loop, because another waiter may have started a new build by the time this one resumes. The
  // locale is read after it, so the decision uses the newest one.
  while (building_) {
    const auto running = building_->future();
    co_await running;
  }
  if (!faces_) co_return false;
  const Locale wanted = sources_.locale();
  if (faces_->locale == wanted) co_return false;
  // Whoever comes while this build runs waits for it, even if this coroutine is dropped.
  struct BuildMark {
    CardArtStore& store;
    Completer<void> done;
    // Runs when the build throws, too. building_ is emptied before the waiters are released;
    // otherwise one could resume and find the finished build still marked as running.
    ~BuildMark() {
      store.building_.reset();
      if (!done.isCompleted()) done.complete();
    }
  };
  // Nothing suspends between the loop's last check and this line, so two callers cannot both start
  // a build.
  building_.emplace();
  BuildMark mark{*this, *building_};
  auto faces =
      co_await buildFaceSet(*sources_.assets, *sources_.scheduler, wanted, sources_.pixelRatio);
  faces_ = std::move(faces);
  co_return true;
}

namespace {

CardArtSources bundleSources() {
  static GlibScheduler glib;
  std::error_code ec;
  // With an error code argument a failed read gives an empty path instead of throwing, and the
  // assets are then looked for in data/assets under the working directory.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  CardArtSources s;
  s.assets = std::make_shared<AssetCache>(AssetStore(exe.parent_path() / "data" / "assets"));
  s.scheduler = &glib;
  s.locale = [] { return currentAppLocale(SettingsStore::instance().language()); };
  s.pixelRatio = displayScaleFactor();
  return s;
}

std::unique_ptr<CardArtStore>& processStore() {
  static std::unique_ptr<CardArtStore> store;
  return store;
}

}  // namespace

void setCardArtSources(CardArtSources sources) {
  // Destroys a store that already exists, and with it the target of references cardArt() has
  // handed out.
  processStore() = std::make_unique<CardArtStore>(std::move(sources));
}

CardArtStore& cardArt() {
  auto& store = processStore();
  if (!store) store = std::make_unique<CardArtStore>(bundleSources());
  return *store;
}

Future<void> loadCardArt() { return cardArt().load(); }

Task<bool> refreshCardFaces() { return cardArt().refreshFaces(); }

}  // namespace vellisar
