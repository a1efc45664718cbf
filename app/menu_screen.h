#pragma once
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/buttons.h"
#include "app/desktop_back.h"
#include "app/menu_screen_state.h"
#include "app/running_game.h"
#include "toolkit/page_state.h"
#include "toolkit/refresh_binding.h"

namespace vellisar {

// The menu's title of size s: the logo in a circle of 1.8 s, a gap of 0.5 s, then the
// application's name in the display font at size s, scaled down to the width left.
class MenuTitle : public Gtk::DrawingArea {
 public:
  explicit MenuTitle(const std::filesystem::path& logo);

  void setSize(double size);
  void setName(const std::string& name);
  double size() const { return size_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void updateRequest();

  Glib::RefPtr<Gdk::Pixbuf> logo_;
  std::string name_;
  double size_ = 30;
};

// Where the menu's widgets come from: the logo and how its settings page is built.
struct MenuScreenOptions {
  std::filesystem::path logo;
  SettingsPageBuilder settingsPage;
};

// The main menu: the root page of "/" (running game none) and the menu over a game. Its
// entries are made once and shown by situation; one column of full-width entries when the
// height is 520 or more, else a wider wrap of two to a line. Along the bottom a strip for the
// footer links.
class MenuScreen : public Gtk::Box, public PageState<MenuScreenState>, public BackHandler {
 public:
  static constexpr int kTallHeight = 520;

  MenuScreen(SettingsStore& settings, SavedMatchStore& savedGames, RunningGame runningGame,
             MenuScreenOptions options);
  ~MenuScreen() override;

  // The strip along the bottom edge, 8 above it and 8 in from the sides, for the footer links.
  Gtk::Box& linksSlot() { return links_; }
  MenuListButton& entryButton(MenuEntryKind kind);
  RoundIconButton& helpButton() { return help_; }
  RoundIconButton& quitButton() { return quit_; }
  MenuTitle& title() { return title_; }
  bool wideLayout() const { return wide_; }

  void handleBack() override;
  // Stops hearing the state before it goes.
  void unmount() override;
  void refresh();

 protected:
  void on_realize() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void startRefreshing();
  void placeEntries();
  Task<void> runEntry(MenuEntryKind kind);

  SettingsStore& settings_;
  Gtk::Overlay overlay_;
  Gtk::Box centre_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  MenuTitle title_;
  Gtk::Grid entries_;
  Gtk::Box iconRow_{Gtk::ORIENTATION_HORIZONTAL, 16};
  RoundIconButton help_;
  RoundIconButton quit_;
  Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL};
  std::array<std::unique_ptr<MenuListButton>, 5> buttons_;
  std::vector<MenuEntryKind> placed_;
  std::unique_ptr<RefreshBinding> binding_;
  std::optional<ListenerId> stateListener_;
  bool wide_ = false;
  bool wideShown_ = false;
};

// The in-game menu page of a single-player table: the menu with running game singlePlayer.
Route::Builder inGameMenuPage(SettingsStore& settings, SavedMatchStore& savedGames,
                              MenuScreenOptions options);

}  // namespace vellisar
