#include "table/game_page.h"

#include <glibmm/main.h>

#include "base/guard.h"
#include "table/prompt_overlay_inputs.h"
#include "table/seat_names.h"
#include "toolkit/navigator.h"

namespace vellisar {

GamePage::GamePage(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
                   CardArtStore& art, TableScreenState::Clock clock)
    : state_(
          settings, savedGames, scheduler, std::nullopt,
          [&settings, &scheduler, &art](TableMatchSetup setup) {
            auto names = seatNamesForSeed(setup.seed, settings);
            return std::make_unique<TableGame>(settings, scheduler, art, std::move(setup), names);
          },
          std::move(clock)),
      scheduler_(scheduler) {
  set_name("page/game");
  get_style_context()->add_class("screen");
  buildTable();
  show_all();
}

GamePage::~GamePage() {
  again_.disconnect();
  dropTable();
}

void GamePage::dropTable() {
  // Non-managed children leave their parent as they go; the overlay first, it reads the game.
  overlay_.reset();
  view_.reset();
  game_ = nullptr;
}

void GamePage::buildTable() {
  game_ = &dynamic_cast<TableGame&>(state_.ensureGame());
  // The state owns the game; the view only borrows it.
  view_ =
      std::make_unique<GameView>(std::shared_ptr<Game>(std::shared_ptr<Game>(), game_), scheduler_);
  add(*view_);
  view_->show();

  overlay_ = makeTablePromptOverlay(
      *game_, scheduler_,
      [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->removePageOf(*this);
      },
      [this] { playAgain(); });
  add_overlay(*overlay_);
}

void GamePage::playAgain() {
  // Called from the game-over panel's own click: the table goes once that click is over.
  if (again_.connected()) return;
  again_ = Glib::signal_idle().connect([this] {
    guardCallback("play again", [this] {
      dropTable();
      state_.startNewMatch();
      buildTable();
    });
    return false;
  });
}

}  // namespace vellisar
