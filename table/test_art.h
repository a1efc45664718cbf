#pragma once
#include <memory>

#include "base/scheduler.h"
#include "platform/app_fonts.h"
#include "table/card_art.h"
#include "testing/task_runner.h"

namespace vellisar::testing {

// Card art from the repository's assets on virtual time, for the given language.
struct TestArt {
  explicit TestArt(Locale locale, double pixelRatio = 1,
                   std::filesystem::path assets = VELLISAR_ASSETS_DIR)
      : locale(std::move(locale)) {
    // Texts on the table are measured and drawn in the shipped fonts, as in the bundle.
    static const bool fontsRegistered = !registerAppFonts(assets / "fonts").empty();
    (void)fontsRegistered;
    CardArtSources s;
    s.assets = std::make_shared<AssetCache>(AssetStore(std::move(assets)));
    s.scheduler = &scheduler;
    s.locale = [this] { return this->locale; };
    s.pixelRatio = pixelRatio;
    store = std::make_unique<CardArtStore>(std::move(s));
  }
  // Loads and returns the store; rethrows the load's failure.
  CardArtStore& loaded() {
    auto wait = [](Future<void> f) -> Task<void> { co_await f; };
    runTask(wait(store->load()), scheduler);
    return *store;
  }

  VirtualScheduler scheduler;
  Locale locale;
  std::unique_ptr<CardArtStore> store;
};

}  // namespace vellisar::testing
