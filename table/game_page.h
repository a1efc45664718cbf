#pragma once
#include <gtkmm/overlay.h>

#include <memory>

#include "app/settings_store.h"
#include "app/table_screen_state.h"
#include "base/scheduler.h"
#include "engine2d/game_view.h"
#include "game/saved_match_store.h"
#include "table/card_art.h"
#include "table/prompt_overlay.h"
#include "table/table_game.h"

namespace vellisar {

// The "/game" page: the table of a single-player game with the prompt overlay over it. A
// stand-in for the table screen: no menu, undo or resume yet.
class GamePage : public Gtk::Overlay {
 public:
  // `clock` gives the seed of every new match.
  GamePage(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
           CardArtStore& art, TableScreenState::Clock clock = TableScreenState::wallClockMillis);
  ~GamePage() override;

  TableGame& game() { return *game_; }
  GameView& gameView() { return *view_; }
  PromptOverlay& promptOverlay() { return *overlay_; }

 private:
  void buildTable();
  void dropTable();
  void playAgain();

  // First: the overlay and the view go before the game they reach.
  TableScreenState state_;
  Scheduler& scheduler_;
  TableGame* game_ = nullptr;
  std::unique_ptr<GameView> view_;
  std::unique_ptr<PromptOverlay> overlay_;
  sigc::connection again_;
};

}  // namespace vellisar
