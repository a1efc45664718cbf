#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/running_table.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "engine2d/game_view.h"
#include "online/game_client.h"
#include "table/prompt_overlay.h"
#include "table/table_game.h"
#include "table/table_side_buttons.h"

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
  // The classic landscape setting; without it the regular layout holds.
  SettingsStore* settings = nullptr;
  // The score-log button's record: the online match's.
  std::function<std::optional<ScoreLogRecord>()> scoreLog;
  // The bundle's assets, where the score log's icon is.
  std::filesystem::path assets;
};

// The table of an online match: the game view, the side buttons (the menu, and the score log in
// the classic layout), the prompt overlay with its panels and the reconnecting pill on top.
class NetworkTableScreen : public Gtk::Overlay {
 public:
  NetworkTableScreen(NetworkTableInputs inputs, Scheduler& scheduler);
  ~NetworkTableScreen() override;

  TableGame& game() { return *inputs_.game; }
  GameView& gameView() { return *view_; }
  PromptOverlay& promptOverlay() { return *overlay_; }
  Gtk::Widget& reconnectingPill() { return pill_; }
  TableSideButton& menuButton() { return menuButton_; }
  TableSideButton& scoreLogButton() { return scoreLogButton_; }
  // Whether the side buttons stand in the classic layout's row.
  bool classicLayout() const;
  // Shows or hides the pill and the side buttons for the status, prompt and size now.
  void refresh();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  NetworkTableInputs inputs_;
  bool placeChild(Gtk::Widget* child, Gdk::Rectangle& where);
  void scheduleRefresh();

  Scheduler& scheduler_;
  std::unique_ptr<GameView> view_;
  TableSideButton menuButton_;
  TableSideButton scoreLogButton_;
  std::unique_ptr<PromptOverlay> overlay_;
  Gtk::Box pill_;
  Gtk::Spinner spinner_;
  Gtk::Label pillText_;
  std::optional<ListenerId> statusListener_;
  std::optional<ListenerId> settingsListener_;
  // A prompt shown or gone: the game-over panel hides the side buttons at once.
  ListenerId overlaysListener_ = 0;
  sigc::connection refresh_;
};

std::unique_ptr<NetworkTableScreen> buildNetworkTable(NetworkTableInputs inputs,
                                                      Scheduler& scheduler);

}  // namespace vellisar
