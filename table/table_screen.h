#pragma once
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/desktop_back.h"
#include "app/settings_store.h"
#include "app/table_screen_state.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "engine2d/game_view.h"
#include "game/saved_match.h"
#include "game/saved_match_store.h"
#include "table/card_art.h"
#include "table/prompt_overlay.h"
#include "table/table_game.h"
#include "table/table_side_buttons.h"
#include "toolkit/navigator.h"
#include "toolkit/page_state.h"

namespace vellisar {

// The felt's gradient over the whole screen while a resumed deal replays under it.
class ResumeFeltCover : public Gtk::DrawingArea {
 public:
  explicit ResumeFeltCover(SettingsStore& settings);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  SettingsStore& settings_;
};

// What the single-player table needs of the application.
struct TableScreenServices {
  SettingsStore* settings = nullptr;
  SavedMatchStore* savedGames = nullptr;
  Scheduler* scheduler = nullptr;
  CardArtStore* art = nullptr;
  // The bundle's assets, where the side buttons' own icons are.
  std::filesystem::path assets;
  // The in-game menu's page, for a running single-player game.
  Route::Builder menuScreen;
  // Gives the seed of every new match.
  TableScreenState::Clock clock = TableScreenState::wallClockMillis;
};

// The page of "/game": the table of a single-player game under its side buttons and the prompt
// overlay. It makes the next table game whenever its state dropped the last one (new match,
// undo, other agreements), covers the table while a resumed deal replays, and keeps the area of
// its button row free on the table. Leaving the navigator stops its game at once.
class TableScreen : public Gtk::Overlay,
                    public MountedPage,
                    public UndoHandler,
                    private TableScreenHost {
 public:
  TableScreen(TableScreenServices services, std::optional<SavedMatch> savedMatch);
  ~TableScreen() override;

  // Null once the page has left the navigator.
  TableScreenState* state() const { return state_.get(); }
  TableGame* game() const { return game_; }
  GameView* gameView() const { return view_.get(); }
  // Null while there is no game.
  PromptOverlay* promptOverlay() const { return overlay_.get(); }
  ResumeFeltCover& resumeCover() { return cover_; }
  TableSideButton& menuButton() { return menuButton_; }
  TableSideButton& scoreLogButton() { return scoreLogButton_; }
  TableSideButton& undoButton() { return undoButton_; }
  TableSideButton& cheatsButton() { return cheatsButton_; }
  // Whether the buttons stand in the classic layout's row.
  bool classicLayout() const;

  void unmount() override;
  // Ctrl+Z: the undo button's tap, while it is shown and no panel lies over it.
  bool handleUndo() override;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // Offers the shell this screen's game: to drop it, and its score history.
  void offerToTheShell();
  // Makes the table game when the state has none and shows it.
  void build();
  void showGame();
  void letGameGo();
  void scheduleBuild();
  void scheduleRefresh();
  void refresh();
  bool placeChild(Gtk::Widget* child, Gdk::Rectangle& where);
  void scheduleMeasurement();
  void measureButtonRow();
  Future<std::optional<TableMenuOutcome>> openMenu() override;
  Future<void> showMessage(const std::string& body, const std::string& title) override;
  void leaveToMainMenu() override;

  TableScreenServices services_;
  std::shared_ptr<TableScreenState> state_;
  TableGame* game_ = nullptr;
  std::unique_ptr<GameView> view_;
  ResumeFeltCover cover_;
  TableSideButton menuButton_;
  TableSideButton scoreLogButton_;
  TableSideButton undoButton_;
  TableSideButton cheatsButton_;
  std::unique_ptr<PromptOverlay> overlay_;
  // Undo is offered but hidden under a panel: the button row keeps its room.
  bool undoRoomKept_ = false;
  std::vector<std::pair<Notifier*, ListenerId>> gameListeners_;
  ListenerId stateListener_ = 0;
  // The shell's slots' tokens (app/running_table.h).
  uint64_t dropToken_ = 0;
  uint64_t scoreLogToken_ = 0;
  ListenerId settingsListener_ = 0;
  // The developer mode switched on: the cheats button comes at once.
  ListenerId testOptionsListener_ = 0;
  sigc::connection build_;
  sigc::connection refresh_;
  bool measuring_ = false;
  // Lets a post-frame callback know that the page is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The table's pages in the shell's route table: "/game" starts a new match, and the page that
// resumes a saved game goes where the shell opens it (app/resumed_table_page.h).
void addTableRoutes(Navigator::RouteTable& routes, TableScreenServices services);

}  // namespace vellisar
