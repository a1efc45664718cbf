#pragma once
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>

#include "app/settings_store.h"
#include "app/table_screen_state.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "engine2d/game_view.h"
#include "game/saved_match_store.h"
#include "table/card_art.h"
#include "table/prompts.h"
#include "table/table_game.h"

namespace vellisar {

// The "/game" page: the table of a single-player game with its prompt answers as plain
// buttons over it. A stand-in for the table screen: no menu, undo or resume yet.
class GamePage : public Gtk::Overlay {
 public:
  // `clock` gives the seed of every new match.
  GamePage(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
           CardArtStore& art, TableScreenState::Clock clock = TableScreenState::wallClockMillis);
  ~GamePage() override;

  TableGame& game() { return *game_; }
  GameView& gameView() { return *view_; }
  // The answers of the prompt on screen; empty while none is.
  Gtk::Box& promptBar() { return promptBar_; }

 private:
  void promptChanged();
  void showPrompt(const std::shared_ptr<Prompt>& prompt);

  // First: the view and the listener go before the game they reach.
  TableScreenState state_;
  TableGame* game_ = nullptr;
  std::unique_ptr<GameView> view_;
  Gtk::Box promptBar_;
  std::optional<ListenerId> overlaysListener_;
  std::shared_ptr<Prompt> shown_;
  sigc::connection rebuild_;
};

}  // namespace vellisar
