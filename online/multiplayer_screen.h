#pragma once
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_back.h"
#include "app/running_table.h"
#include "app/settings_store.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "game/agreements.h"
#include "game/hand_record.h"
#include "online/game_client.h"
#include "online/message_stream.h"
#include "online/network_match_driver.h"
#include "table/card_art.h"
#include "table/game_log.h"
#include "table/network_table_game.h"
#include "table/network_table_screen.h"
#include "toolkit/navigator.h"

namespace vellisar {

class MenuListButton;

// A stored computer skill: one of the four levels as decimal text, else none.
std::optional<int> parseStoredAiSkill(const std::string& text);

struct MultiplayerScreenOptions {
  std::string endpoint{kGameServerEndpoint};
  WebSocketFactory socketFactory = GameClient::defaultFactory();
  // Deletes the saved single-player game (not awaited).
  std::function<void()> clearSavedGame;
  // The main menu for a running online game, opened from the table's menu button.
  Route::Builder gameMenu;
  GameLog* log = nullptr;
};

// The "/multiplayer" screen: the lobby form, the room view and, once the server starts the
// match, the network table. It owns the one game client of its lifetime, reads every server
// message first and hands each on to the match driver once there is one.
class MultiplayerScreen : public Gtk::Overlay, public BackHandler {
 public:
  MultiplayerScreen(SettingsStore& settings, Scheduler& scheduler, CardArtStore& art,
                    MultiplayerScreenOptions options = {});
  ~MultiplayerScreen() override;

  // Lobby actions.
  void createRoom();
  void quickMatch();
  void joinByCode();
  void cancelConnect();
  void leaveRoom();
  void resetLobby();
  void copyRoomCode();
  void showMessage(const std::string& text);
  // The system's back: refused while in a room (which it leaves) and during a match (which it
  // asks before leaving); else the page closes. Returns whether the page is closing.
  bool systemBack();
  void handleBack() override { (void)systemBack(); }

  // For the network table.
  void openGameMenu();
  void confirmLeaveGame();
  std::optional<ScoreLogRecord> scoreLogSource() const;

  std::string playerName() const;
  void saveDisplayName();
  std::string seatName(int localSeat) const;

  // State, for the tests and the widgets.
  bool busy() const { return busy_; }
  bool inRoom() const { return inRoom_; }
  const std::string& roomCode() const { return roomCode_; }
  int aiSkill() const { return aiSkill_; }
  int mySeat() const { return mySeat_; }
  bool matchFinished() const { return matchFinished_; }
  TableGame* table() const { return table_.get(); }
  NetworkTableScreen* tableScreen() const { return tableScreen_.get(); }
  NetworkMatchDriver* driver() const { return driver_.get(); }
  GameClient& client() { return *client_; }
  Gtk::Label& messageBar() { return message_; }
  Gtk::Entry& nameField() { return nameField_; }
  Gtk::Entry& codeField() { return codeField_; }

 private:
  void closeScreen();
  void onServerMessage(const ServerMessage& message);
  void handleServerError(const std::string& code, const std::string& message);
  void onConnStatusChanged();
  void onSettingsChanged();
  void startNetworkMatch(const Agreements& rules);
  Task<void> connectAndSend(std::function<std::unique_ptr<ClientMessage>()> build);
  Task<void> loadDisplayName();
  Task<void> loadAiSkill();
  void chooseSkill(int skill);
  void setOnlineMatchActive(bool on);
  void dropTable();

  void buildForm();
  void buildRoom();
  // Brings every widget up to the state, in place.
  void rebuild();
  // The focus was on `left`, which the rebuild hid: it goes to the control that stands in for
  // it now.
  void keepFocus(Gtk::Widget* left);

  SettingsStore& settings_;
  Scheduler& scheduler_;
  CardArtStore& art_;
  MultiplayerScreenOptions options_;
  std::unique_ptr<GameClient> client_;
  StreamSubscription subscription_;
  std::optional<ListenerId> statusListener_;
  std::optional<ListenerId> settingsListener_;
  std::optional<TableSlot<std::optional<ScoreLogRecord>()>::Token> scoreLogToken_;

  bool nameEdited_ = false;
  bool nameInitialised_ = false;
  int aiSkill_ = 1;
  bool busy_ = false;
  bool inRoom_ = false;
  std::string roomCode_;
  int mySeat_ = 0;
  int hostSeat_ = 0;
  std::vector<RoomSeat> seats_;
  bool matchFinished_ = false;
  bool classicLandscape_ = false;

  // The lobby page.
  Gtk::Stack content_;
  Gtk::Box lobbyColumn_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box room_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Entry nameField_;
  Gtk::Entry codeField_;
  std::array<Gtk::ToggleButton*, 4> skillChips_{};
  Gtk::Box busyRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Spinner busySpinner_;
  Gtk::Button* cancel_ = nullptr;
  // The form's control that had the focus when connecting hid it; it takes it back.
  Gtk::Widget* formFocus_ = nullptr;
  // The key whose press sent the focus to Cancel, until it is released: its repeats must not
  // cancel what it started.
  std::optional<guint16> heldKey_;
  Gtk::Box actions_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label roomCodeLabel_;
  Gtk::Box seatRows_{Gtk::ORIENTATION_VERTICAL, 6};
  struct SeatRow {
    Gtk::Box* row;
    Gtk::Label* badge;
    Gtk::Label* name;
    Gtk::Image* robot;
    Gtk::Image* star;
  };
  std::vector<SeatRow> seatRowWidgets_;
  Gtk::Box hostBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label waitingHost_;
  Gtk::Label message_;
  // The back arrow's slot in the lobby's corner, which the lobby's column keeps clear of.
  Gtk::Widget* backSlot_ = nullptr;
  TimerHandle messageTimer_;
  bool updatingChips_ = false;
  // The screen itself writes the name field: not the player typing.
  bool settingText_ = false;

  std::shared_ptr<TableGame> table_;
  std::unique_ptr<NetworkTableScreen> tableScreen_;
  // Before the table: it reaches the table's network side.
  std::unique_ptr<NetworkMatchDriver> driver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TaskScope tasks_;
};

}  // namespace vellisar
