#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/notifier.h"
#include "base/scheduler.h"
#include "engine2d/game_view.h"
#include "online/game_client.h"
#include "table/prompt_overlay.h"
#include "table/table_game.h"

namespace vellisar {

// What the network table needs of the screen that shows it.
struct NetworkTableInputs {
  std::shared_ptr<TableGame> game;
  // The menu button: the main menu for the running online game.
  std::function<void()> openGameMenu;
  // "Main Menu" on the game-over panel.
  std::function<void()> confirmLeaveGame;
  // The reconnecting pill follows it.
  Observable<ConnStatus>* status = nullptr;
  // Once the match is over no rejoin follows, so the pill stays hidden.
  std::function<bool()> matchFinished;
};

// The table of an online match: the game view, the menu button, the prompt overlay with its
// panels and the reconnecting pill on top.
class NetworkTableScreen : public Gtk::Overlay {
 public:
  NetworkTableScreen(NetworkTableInputs inputs, Scheduler& scheduler);
  ~NetworkTableScreen() override;

  TableGame& game() { return *inputs_.game; }
  GameView& gameView() { return *view_; }
  PromptOverlay& promptOverlay() { return *overlay_; }
  Gtk::Widget& reconnectingPill() { return pill_; }
  // Shows or hides the pill for the status now.
  void refresh();

 private:
  NetworkTableInputs inputs_;
  Scheduler& scheduler_;
  std::unique_ptr<GameView> view_;
  std::unique_ptr<PromptOverlay> overlay_;
  Gtk::Box pill_;
  Gtk::Spinner spinner_;
  Gtk::Label pillText_;
  std::optional<ListenerId> statusListener_;
};

std::unique_ptr<NetworkTableScreen> buildNetworkTable(NetworkTableInputs inputs,
                                                      Scheduler& scheduler);

}  // namespace vellisar
