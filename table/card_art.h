#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/future.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"
#include "engine2d/asset_cache.h"
#include "engine2d/picture.h"
#include "game/card.h"
#include "l10n/locale.h"

namespace vellisar {

// Logical sizes of the card pictures: 1.2 times what a card draws at UI scale 1.
namespace card_art {
inline constexpr Vec2 kFaceSize{100.8, 154.8};
inline constexpr Vec2 kCoverSize{108, 162};
inline constexpr Vec2 kPipSize{24, 24};
inline constexpr Vec2 kIndexSize{38 * 0.6, 60 * 0.6};
}  // namespace card_art

// "12h" for the queen of hearts: rank number 9 to 14, then h, d, c or s.
std::string faceName(Card card);
// The suit letter of a face name's card.
char suitLetter(Suit suit);
// Where a face name's SVG lies under assets/: the English court cards and aces come from
// cards_en/ unless the language is Russian.
std::string faceAssetPath(const std::string& name, const std::string& languageCode);
// The 26 face names: h, d, c, s with 9 to 14 each, then "cover" and "back".
std::vector<std::string> faceNames();

// The face pictures built for one locale: the faces by name, "bare_" faces, "pip_" + suit
// letter and, in Russian, "idx_" + card name.
struct FaceSet {
  Locale locale;
  std::map<std::string, Picture> pictures;

  const Picture* find(const std::string& name) const;
};

// Builds a face set, each render a loop turn of its own so that frames go on meanwhile.
Task<std::shared_ptr<const FaceSet>> buildFaceSet(AssetCache& assets, Scheduler& scheduler,
                                                  Locale locale, double pixelRatio);
// The index picture cropped to its drawn columns (alpha above 8); unchanged when none is.
Picture cropToDrawnColumns(const Picture& picture);

// What the card art is made from.
struct CardArtSources {
  std::shared_ptr<AssetCache> assets;
  Scheduler* scheduler = nullptr;
  // The application locale as the settings resolve it now.
  std::function<Locale()> locale;
  double pixelRatio = 1;
};

// The card pictures of the table: the atlas frames, the status icons and the face set.
class CardArtStore {
 public:
  explicit CardArtStore(CardArtSources sources);
  CardArtStore(const CardArtStore&) = delete;
  CardArtStore& operator=(const CardArtStore&) = delete;

  // The one shared load: the first call starts it, every later call gets the same future. A
  // missing asset, an unreadable atlas or an SVG that does not parse fails it.
  Future<void> load();
  // Rebuilds the faces when a face set exists and was built for another locale than the one
  // the settings resolve to now; true when it rebuilt. A call made while a build runs waits
  // for it and then decides again. A failed build keeps the previous set and throws.
  Task<bool> refreshFaces();

  bool isLoaded() const { return loaded_; }
  const std::map<std::string, Picture>& atlas() const { return atlas_; }
  const std::map<std::string, Picture>& statusIcons() const { return statusIcons_; }
  std::shared_ptr<const FaceSet> faces() const { return faces_; }
  const CardArtSources& sources() const { return sources_; }

 private:
  Task<void> runLoad(Completer<void> done);

  CardArtSources sources_;
  std::optional<Future<void>> load_;
  bool loaded_ = false;
  std::map<std::string, Picture> atlas_;
  std::map<std::string, Picture> statusIcons_;
  std::shared_ptr<const FaceSet> faces_;
  std::optional<Completer<void>> building_;
  TaskScope tasks_;
};

// The process's card art. Its sources default to the bundle's assets beside the executable,
// the settings' language, the GLib loop and the display's scale; the shell or a test may set
// them before the first use.
void setCardArtSources(CardArtSources sources);
CardArtStore& cardArt();
Future<void> loadCardArt();
Task<bool> refreshCardFaces();

}  // namespace vellisar
