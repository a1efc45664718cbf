/*
 * Puts a network table game on a GTK screen, with side buttons, a prompt overlay and a pill that
 * shows while the connection is down. Changes of connection status or overlays call refresh()
 * directly, while changes of settings or layout go through scheduleRefresh() and run when the main
 * loop is idle. refresh() works out labels and visibility afresh from the current state, so it can
 * be called at any time and any number of times.
 */
#include "table/network_table_screen.h"

#include <glibmm/main.h>

#include <string>

#include "app/app_theme.h"
#include "app/settings_screen.h"
#include "base/guard.h"
#include "l10n/app_strings.h"
#include "table/prompt_overlay_inputs.h"
#include "table/prompt_panels.h"

namespace vellisar {
namespace {

bool connectionDown(ConnStatus status) {
  return status == ConnStatus::reconnecting || status == ConnStatus::disconnected;
}

}  // namespace

NetworkTableScreen::NetworkTableScreen(NetworkTableInputs inputs, Scheduler& scheduler)
    : inputs_(std::move(inputs)),
      scheduler_(scheduler),
      menuButton_(kMenuIcon, "",
                  [this] {
                    if (inputs_.openGameMenu) inputs_.openGameMenu();
                  }),
      scoreLogButton_(kScoreLogIcon, "",
                      [this] {
                        // A press does nothing unless an opener is registered, the inputs can
                        // supply a log and there is a record to show.
                        const auto& show = settingsOpeners().showScoreLog;
                        if (!show || !inputs_.scoreLog) return;
                        if (const auto record = inputs_.scoreLog()) show(*this, *record);
                      }),
      pill_(Gtk::ORIENTATION_HORIZONTAL, 8) {
  set_name("page/network-table");
  get_style_context()->add_class("screen");
  if (!inputs_.assets.empty()) addShippedIcons(inputs_.assets);
  inputs_.game->setSideReserve(112);
  // The screen owns the game; the view only borrows it and goes first.
  view_ = std::make_unique<GameView>(
      std::shared_ptr<Game>(std::shared_ptr<Game>(), inputs_.game.get()), scheduler);
  // The view's game pointer is built on an empty shared_ptr, so it does not count as an owner:
  // inputs_ must hold the game for as long as the view exists.
  add(*view_);

  menuButton_.set_name("table-menu");
  scoreLogButton_.set_name("table-score-log");
  for (TableSideButton* button : {&menuButton_, &scoreLogButton_}) addSideButton(*this, *button);
  // Connected with false, so placeChild runs before the default handler of Gtk::Overlay and can
  // take over the placing.
  signal_get_child_position().connect(sigc::mem_fun(*this, &NetworkTableScreen::placeChild), false);

  overlay_ = makeTablePromptOverlay(game(), scheduler_,
                                    [this] {
                                      if (inputs_.confirmLeaveGame) inputs_.confirmLeaveGame();
                                    },
                                    {});
  add_overlay(*overlay_);

  pill_.set_name("reconnecting-pill");
  pill_.get_style_context()->add_class("reconnecting-pill");
  pill_.set_halign(Gtk::ALIGN_CENTER);
  pill_.set_valign(Gtk::ALIGN_START);
  pill_.set_margin_top(12);
  pill_.pack_start(spinner_, Gtk::PACK_SHRINK);
  pill_.pack_start(pillText_, Gtk::PACK_SHRINK);
  add_overlay(pill_);
  addThemeCss(
      ".reconnecting-pill { background-color: rgba(20, 8, 10, 0.85); border-radius: 16px; "
      "padding: 6px 14px; color: #f3e6c8; }");

  if (inputs_.status) statusListener_ = inputs_.status->addListener([this] { refresh(); });
  // A change of language: the table game loads the new texts as it hears of it, then the
  // pill and the labels read them.
  if (inputs_.settings) {
    // Waiting for idle lets the other settings listeners finish first, whatever order they were
    // added in.
    settingsListener_ = inputs_.settings->addListener([this] { scheduleRefresh(); });
  }
  overlaysListener_ = game().overlays().addListener([this] { refresh(); });
  // show_all also shows the pill and both buttons, so refresh() must come after it to hide what
  // does not belong. The other way round, the pill would appear on a working connection.
  show_all();
  refresh();
}

NetworkTableScreen::~NetworkTableScreen() {
  // A refresh still waiting for idle holds this, so it is cancelled before anything is taken down.
  refresh_.disconnect();
  game().overlays().removeListener(overlaysListener_);
  if (statusListener_) inputs_.status->removeListener(*statusListener_);
  if (settingsListener_) inputs_.settings->removeListener(*settingsListener_);
  // Non-managed children leave their parent as they go; the overlay reads the game, and both
  // go before it.
  overlay_.reset();
  view_.reset();
}

// Without settings the layout is never classic, so the score-log button stays hidden.
bool NetworkTableScreen::classicLayout() const {
  return inputs_.settings && usesClassicLayout(inputs_.settings->classicLandscape(),
                                               get_allocated_width(), get_allocated_height());
}

void NetworkTableScreen::on_size_allocate(Gtk::Allocation& allocation) {
  // Read before the base call, which changes the allocated size that classicLayout() goes by. The
  // refresh is deferred because showing or hiding a button asks for a new layout while this one is
  // still running.
  const bool wasClassic = classicLayout();
  Gtk::Overlay::on_size_allocate(allocation);
  // The score-log button comes and goes with the layout, which follows the size.
  if (classicLayout() != wasClassic) scheduleRefresh();
}

void NetworkTableScreen::scheduleRefresh() {
  // Several requests before the next idle moment end in one refresh.
  if (refresh_.connected()) return;
  refresh_ = Glib::signal_idle().connect([this] {
    guardCallback("network table refresh", [this] { refresh(); });
    // Returning false removes the idle source, so refresh_ is no longer connected and the next
    // request can schedule again.
    return false;
  });
}

bool NetworkTableScreen::placeChild(Gtk::Widget* child, Gdk::Rectangle& where) {
  if (!child) return false;
  const SideButtonSlot buttons[] = {{&menuButton_, 1, true}, {&scoreLogButton_, 0, false}};
  const auto place = placeSideButton(buttons, *child, classicLayout(), get_allocated_width(),
                                     get_allocated_height());
  // With no place found, false leaves the child to the overlay's default, which goes by its
  // alignment and margins.
  if (!place) return false;
  where = *place;
  return true;
}

void NetworkTableScreen::refresh() {
  const AppStrings& texts = AppStrings::current();
  menuButton_.setLabel(texts.menuTitle());
  scoreLogButton_.setLabel(texts.scoreLogTitle());
  pillText_.set_text(texts.mpReconnecting());
  // With no prompt open the cast gets a null pointer and gives null, which counts as not over.
  const bool gameOver =
      dynamic_cast<const GameOverPrompt*>(game().prompts().currentPrompt().get()) != nullptr;
  menuButton_.set_visible(!gameOver);
  scoreLogButton_.set_visible(classicLayout() && !gameOver);

  // Once the match is finished a lost connection no longer brings up the pill. Without a
  // matchFinished callback the match counts as still running.
  const bool finished = inputs_.matchFinished && inputs_.matchFinished();
  const bool down = inputs_.status && connectionDown(inputs_.status->value()) && !finished;
  pill_.set_visible(down);
  if (down) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

std::unique_ptr<NetworkTableScreen> buildNetworkTable(NetworkTableInputs inputs,
                                                      Scheduler& scheduler) {
  return std::make_unique<NetworkTableScreen>(std::move(inputs), scheduler);
}

}  // namespace vellisar
