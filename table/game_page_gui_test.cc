#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/app_theme.h"
#include "l10n/screen_context.h"
#include "table/game_page.h"
#include "table/prompt_overlay_testing.h"
#include "table/prompt_widgets.h"
#include "table/table_view_fixture.h"
#include "testing/fake_saved_match_store.h"
#include "testing/gui_harness.h"

namespace vellisar {
namespace {

using std::chrono::milliseconds;

// The first action button of the panel on screen, once its guard is over.
PromptAction* firstAction(PromptOverlay& overlay) {
  if (!overlay.panel()) return nullptr;
  auto found = testing::findAllVisible(*overlay.panel(), [](Gtk::Widget& w) {
    return dynamic_cast<PromptAction*>(&w) != nullptr && w.is_sensitive();
  });
  return found.empty() ? nullptr : dynamic_cast<PromptAction*>(found.front());
}

class GamePageGuiTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppStrings::load(englishLocale());
    settings.setAnimationSpeed(AnimationSpeed::fast);
    settings.setConfirmSteps(true);
  }
  // The page goes before the settings and the scheduler its table uses.
  void TearDown() override {
    // A managed child taken out of its window is not deleted by gtkmm: the test does it.
    Gtk::Widget* child = window().get_child();
    window().remove();
    delete child;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GuiTest::TearDown();
  }

  testing::MemoryKeyValueStore memory;
  SettingsStore settings{memory};
  testing::FakeSavedMatchStore savedGames;
  GlibScheduler scheduler;
};

// A real match on the page: the table deals and the player gets asked, by a panel or by a card
// to play; a click where the panel's answer is drawn ends its prompt.
TEST_F(GamePageGuiTest, RealMatchAsksThePlayer) {
  auto* scope = Gtk::make_managed<testing::PageScope>();
  auto* page = Gtk::make_managed<GamePage>(settings, savedGames, scheduler, testing::tableArt());
  scope->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope, 1280, 720);

  TableGame& game = page->game();
  PromptOverlay& overlay = page->promptOverlay();
  auto asked = [&] {
    return overlay.panelRect().has_value() || game.hasPendingPlay() || game.hasPendingChoice();
  };
  ASSERT_TRUE(testing::pumpUntil(asked, milliseconds(30000)));
  EXPECT_GT(page->gameView().framesDrawn(), 0);

  if (overlay.panelRect()) {
    const auto prompt = overlay.shownPrompt();
    ASSERT_NE(prompt, nullptr);
    // The answer's guard runs for its first half second.
    testing::pumpFor(milliseconds(700));
    testing::settle(*scope);
    testing::Snapshot::ofScreen(window()).writePngIfAsked("game-page-first-ask-1280x720");
    PromptAction* answer = firstAction(overlay);
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(testing::hasXTest());
    testing::realClick(overlay, testing::drawnCentre(overlay, *answer));
    EXPECT_TRUE(testing::pumpUntil([&] { return prompt->answered(); }));
    // The overlay leaves the answered prompt once the click is over.
    EXPECT_TRUE(testing::pumpUntil([&] { return overlay.shownPrompt() != prompt; }));
  }
}

}  // namespace
}  // namespace vellisar
