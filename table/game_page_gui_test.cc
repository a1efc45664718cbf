#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "table/game_page.h"
#include "table/table_view_fixture.h"
#include "testing/fake_saved_match_store.h"

namespace vellisar {
namespace {

bool spinUntil(int ms, const std::function<bool()>& done) {
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end && !done()) g_main_context_iteration(nullptr, FALSE);
  return done();
}

Gtk::Button* firstButton(Gtk::Box& bar) {
  for (Gtk::Widget* child : bar.get_children())
    if (auto* button = dynamic_cast<Gtk::Button*>(child)) return button;
  return nullptr;
}

void saveScreenshot(Gtk::Window& window, const std::string& name) {
  const char* dir = std::getenv("VELLISAR_SCREENSHOTS");
  if (!dir) return;
  auto pixbuf =
      Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height());
  if (pixbuf) pixbuf->save(std::string(dir) + "/" + name, "png");
}

// A real match on the page: the table deals and the player gets asked, by a prompt button or
// by a card to play; a click on an answer ends its prompt.
TEST(GamePageGuiTest, RealMatchAsksThePlayer) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  Gtk::Main::init_gtkmm_internals();
  AppStrings::load(englishLocale());
  testing::MemoryKeyValueStore memory;
  SettingsStore settings(memory);
  settings.setAnimationSpeed(AnimationSpeed::fast);
  settings.setConfirmSteps(true);
  testing::FakeSavedMatchStore savedGames;
  GlibScheduler scheduler;

  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* page = Gtk::make_managed<GamePage>(settings, savedGames, scheduler, testing::tableArt());
  window.add(*page);
  window.show_all();

  TableGame& game = page->game();
  auto asked = [&] {
    return firstButton(page->promptBar()) || game.hasPendingPlay() || game.hasPendingChoice();
  };
  ASSERT_TRUE(spinUntil(30000, asked));
  EXPECT_GT(page->gameView().framesDrawn(), 0);
  saveScreenshot(window, "game-page-first-ask-1280x720.png");

  if (Gtk::Button* answer = firstButton(page->promptBar())) {
    const auto prompt = game.prompts().currentPrompt();
    ASSERT_NE(prompt, nullptr);
    answer->clicked();
    EXPECT_TRUE(prompt->answered());
    // The bar leaves the answered prompt once the click is over.
    EXPECT_FALSE(page->promptBar().get_sensitive());
    EXPECT_TRUE(spinUntil(5000, [&] {
      return game.prompts().currentPrompt() != prompt && page->promptBar().get_sensitive();
    }));
  }
}

}  // namespace
}  // namespace vellisar
