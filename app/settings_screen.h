#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/running_game.h"
#include "app/running_table.h"
#include "app/settings_scaffold.h"
#include "app/settings_screen_state.h"
#include "app/settings_store.h"
#include "toolkit/navigator.h"
#include "toolkit/page_state.h"

namespace vellisar {

// Where the settings screen's rows lead; the screens behind them fill these (app/ does not know
// them all). An empty one leaves its row doing nothing.
struct SettingsOpeners {
  // The agreements editor's page, opened with the settings screen's running game.
  std::function<Route::Builder(RunningGame)> agreementsPage;
  std::function<Route::Builder()> gameLogPage;
  // The score log dialog over `context` for the running table's record.
  std::function<void(Gtk::Widget& context, const ScoreLogRecord& record)> showScoreLog;
  std::function<void(Gtk::Widget& context)> showAbout;
};
SettingsOpeners& settingsOpeners();

// The options page: every setting with a row, in four sections, always showing the stored
// values. It is built again from the store once per loop turn after any number of changes (a
// reset announces each setting), and after the guard refused a change.
class SettingsScreen : public Gtk::Box, public PageState<SettingsScreenState> {
 public:
  SettingsScreen(SettingsStore& settings, SavedMatchStore& savedGames, RunningGame runningGame);
  ~SettingsScreen() override;

  // Stops hearing the state before it goes.
  void unmount() override;

  // Null until the page is first shown.
  SettingsScaffold* scaffold() { return scaffold_.get(); }

 protected:
  void on_realize() override;

 private:
  void makeScaffold();
  std::vector<Gtk::Widget*> buildSections();

  SettingsStore& settings_;
  Notifier changes_;
  ListenerId settingsListener_ = 0;
  std::optional<ListenerId> stateListener_;
  std::unique_ptr<SettingsScaffold> scaffold_;
};

Route::Builder settingsScreenPage(SettingsStore& settings, SavedMatchStore& savedGames,
                                  RunningGame runningGame);

}  // namespace vellisar
