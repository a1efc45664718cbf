/*
 * Runs the page a match is played on, layering the current game's view, a cover, side buttons and
 * a prompt overlay. State and test option changes queue build, which swaps the view when the game
 * is another one; settings and game notifiers queue the lighter refresh, which sets labels and
 * visibility. Both then ask for a measurement after a frame, which in the regular layout tells the
 * game how much room the buttons take. Unmounting withdraws the state's listener and the shell
 * hooks before it lets the state go.
 */
#include "table/table_screen.h"

#include <glibmm/main.h>

#include <algorithm>

#include "app/app_dialogs.h"
#include "app/menu_route.h"
#include "app/menu_screen_state.h"
#include "app/running_table.h"
#include "app/settings_screen.h"
#include "app/test_options.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "table/felt.h"
#include "table/prompt_overlay_inputs.h"
#include "table/prompt_panels.h"
#include "table/seat_names.h"
#include "toolkit/frame_callbacks.h"
#include "toolkit/widget_bounds.h"

namespace vellisar {
namespace {

constexpr double kSideReserve = 112;
constexpr double kSideReserveWithCheats = 160;

TableScreenState::GameFactory tableGameFactory(const TableScreenServices& s) {
  return [settings = s.settings, scheduler = s.scheduler, art = s.art](TableMatchSetup setup) {
    // Copied out before setup is moved into the game. Names, genders and later translations all
    // use this one value, which keeps them about the same opponents.
    const int64_t seed = setup.seed;
    auto game = std::make_unique<TableGame>(*settings, *scheduler, *art, std::move(setup),
                                            seatNamesForSeed(seed, *settings));
    game->setSeatGenders(seatGendersForSeed(seed));
    // The names follow the language: the same two opponents in the new one.
    game->setSeatNamesSource([settings, seed]() -> std::optional<std::vector<std::string>> {
      const auto names = seatNamesForSeed(seed, *settings);
      return std::vector<std::string>(names.begin(), names.end());
    });
    return game;
  };
}

// Used by both the button and the shell hook. Without a runner the hands keep the record's
// default, and at most three names are copied, so two names leave the third place as it was.
ScoreLogRecord scoreLogRecordOf(TableGame& game) {
  ScoreLogRecord record;
  if (const MatchRunner* runner = game.match().runner()) record.hands = runner->history();
  const auto names = game.seatNames();
  std::copy_n(names.begin(), std::min<size_t>(3, names.size()), record.seatNames.begin());
  record.seatGenders = game.seatGenders();
  record.agreements = game.match().setup().rules;
  return record;
}

}  // namespace

ResumeFeltCover::ResumeFeltCover(SettingsStore& settings) : settings_(settings) {
  set_name("resume-felt-cover");
}

bool ResumeFeltCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const FeltPainter painter(feltColours(settings_.tableFelt()));
  painter.paint(cr->cobj(), Rect{0, 0, static_cast<double>(get_allocated_width()),
                                 static_cast<double>(get_allocated_height())});
  return true;
}

// The parameter is moved from once services_ is built, so later members read services_, which the
// class must declare ahead of them.
TableScreen::TableScreen(TableScreenServices services, std::optional<SavedMatch> savedMatch)
    : services_(std::move(services)),
      state_(std::make_shared<TableScreenState>(*services_.settings, *services_.savedGames,
                                                *services_.scheduler, std::move(savedMatch),
                                                tableGameFactory(services_), services_.clock)),
      cover_(*services_.settings),
      menuButton_(kMenuIcon, "",
                  [this] {
                    if (state_) spawn(state_->openInGameMenu());
                  }),
      scoreLogButton_(kScoreLogIcon, "",
                      [this] {
                        const auto& show = settingsOpeners().showScoreLog;
                        if (game_ && show) show(*this, scoreLogRecordOf(*game_));
                      }),
      undoButton_(kUndoIcon, "",
                  [this] {
                    if (state_) state_->undo();
                  }),
      cheatsButton_(kCheatsIcon, "Cheats", [this] {
        if (state_ && state_->cheats()) state_->cheats()->open(*this);
      }) {
  set_name("page/game");
  get_style_context()->add_class("screen");
  if (!services_.assets.empty()) addShippedIcons(services_.assets);
  menuButton_.set_name("table-menu");
  scoreLogButton_.set_name("table-score-log");
  undoButton_.set_name("table-undo");
  cheatsButton_.set_name("table-cheats");
  // Later overlay children lie above earlier ones, so the side buttons stay on top of the cover.
  // It opts out of show_all, which runs after build and would otherwise show it whatever refresh
  // had decided.
  cover_.set_no_show_all(true);
  add_overlay(cover_);
  for (TableSideButton* button : {&menuButton_, &scoreLogButton_, &undoButton_, &cheatsButton_})
    addSideButton(*this, *button);
  // Connected ahead of the default handler: true from placeChild settles a child's position, and
  // false leaves it to GtkOverlay's own placement.
  signal_get_child_position().connect(sigc::mem_fun(*this, &TableScreen::placeChild), false);
  state_->setHost(this);
  offerToTheShell();
  stateListener_ = state_->changed().addListener([this] { scheduleBuild(); });
  settingsListener_ = services_.settings->addListener([this] { scheduleRefresh(); });
  testOptionsListener_ = TestOptions::instance().addListener([this] { scheduleBuild(); });
  build();
  show_all();
}

// The flag falls first: letGameGo then skips removing the children, and a frame callback still
// waiting returns without touching the page.
TableScreen::~TableScreen() {
  *alive_ = false;
  unmount();
  services_.settings->removeListener(settingsListener_);
  TestOptions::instance().removeListener(testOptionsListener_);
}

// A second call finds no state and returns, so the destructor can follow an earlier unmount. The
// idles are disconnected because they capture this, and the host is cleared because a shell
// callback may hold the state a moment longer.
void TableScreen::unmount() {
  if (!state_) return;
  build_.disconnect();
  refresh_.disconnect();
  state_->changed().removeListener(stateListener_);
  state_->setHost(nullptr);
  currentGameDrop().clear(dropToken_);
  currentScoreLogSource().clear(scoreLogToken_);
  letGameGo();
  // Stops the game at once: nothing of it is saved after the page has gone.
  state_.reset();
}

bool TableScreen::handleUndo() {
  // Mapped as well as visible, because a visible button can sit in a hidden page. Using clicked
  // gives the same path as a press, and false tells the caller that no undo was tried.
  if (!undoButton_.get_visible() || !undoButton_.get_mapped()) return false;
  if (overlay_ && overlay_->get_visible()) return false;
  undoButton_.clicked();
  return true;
}

void TableScreen::offerToTheShell() {
  // The hooks hold the state weakly, so keeping them does not keep the match alive; once the state
  // has gone, dropping does nothing and the score log gets no record.
  std::weak_ptr<TableScreenState> weak = state_;
  dropToken_ = currentGameDrop().set([weak] {
    if (auto state = weak.lock()) state->dropGame();
  });
  scoreLogToken_ = currentScoreLogSource().set([weak]() -> std::optional<ScoreLogRecord> {
    const auto state = weak.lock();
    auto* game = state ? dynamic_cast<TableGame*>(state->game()) : nullptr;
    if (!game) return std::nullopt;
    return scoreLogRecordOf(*game);
  });
}

void TableScreen::build() {
  if (!state_) return;
  TableScreenGame& next = state_->ensureGame();
  state_->ensureCheats();
  if (game_ != static_cast<TableGame*>(&next)) showGame();
  // Set at every build, since cheats may change while the game stays the same.
  if (game_) game_->setSideReserve(state_->cheats() ? kSideReserveWithCheats : kSideReserve);
  refresh();
  scheduleMeasurement();
}

void TableScreen::showGame() {
  letGameGo();
  // The view's pointer aims at game_ but shares ownership with this one. A game of another type
  // makes game_ null, and the page stays without a view.
  std::shared_ptr<TableScreenGame> shared = state_->sharedGame();
  game_ = dynamic_cast<TableGame*>(shared.get());
  if (!game_) return;
  // The view shares the game: a dropped game stays whole until its view has gone.
  view_ = std::make_unique<GameView>(std::shared_ptr<Game>(shared, game_), *services_.scheduler);
  add(*view_);
  view_->show();
  game_->setInsets(TableInsets{});
  game_->releasePrompts();
  TableMatch& match = game_->match();
  // Listening changes nothing of what the match shows.
  auto listen = [this](const Notifier& shown) {
    auto& notifier = const_cast<Notifier&>(shown);
    gameListeners_.emplace_back(&notifier, notifier.addListener([this] { scheduleRefresh(); }));
  };
  listen(game_->overlays());
  listen(match.canUndoNotifier());
  listen(match.resumeCover());

  // The last layer, over the side buttons.
  overlay_ = makeTablePromptOverlay(
      *game_, *services_.scheduler, [this] { leaveToMainMenu(); },
      [this] {
        if (state_) state_->startNewMatch();
      });
  // Not shown here: the overlay shows itself exactly while a panel is up, and an empty one
  // shown would take every click meant for the cards.
  add_overlay(*overlay_);
}

void TableScreen::letGameGo() {
  // Removed while the view still shares the game, because the stored pointers lead to notifiers
  // that belong to it. If the state has already dropped the game, resetting the view first could
  // destroy them.
  for (auto& [notifier, id] : gameListeners_) notifier->removeListener(id);
  gameListeners_.clear();
  game_ = nullptr;
  // While the page itself goes, the overlay and the view (not managed) leave it as they are
  // destroyed; the overlay first, it reads the game.
  if (overlay_ && *alive_) Gtk::Container::remove(*overlay_);
  overlay_.reset();
  if (view_ && *alive_) Gtk::Container::remove(*view_);
  view_.reset();
}

void TableScreen::scheduleBuild() {
  // Changes that arrive before the idle runs share one build; returning false makes the idle run
  // once.
  if (build_.connected()) return;
  build_ = Glib::signal_idle().connect([this] {
    guardCallback("table screen build", [this] { build(); });
    return false;
  });
}

void TableScreen::scheduleRefresh() {
  if (refresh_.connected()) return;
  refresh_ = Glib::signal_idle().connect([this] {
    guardCallback("table screen refresh", [this] { refresh(); });
    return false;
  });
}

bool TableScreen::classicLayout() const {
  return state_ && usesClassicLayout(state_->classicLandscapeSeen(), get_allocated_width(),
                                     get_allocated_height());
}

void TableScreen::refresh() {
  if (!state_ || !game_) return;
  const AppStrings& texts = AppStrings::current();
  menuButton_.setLabel(texts.menuTitle());
  scoreLogButton_.setLabel(texts.scoreLogTitle());
  undoButton_.setLabel(texts.actionUndo());
  const std::shared_ptr<Prompt>& prompt = game_->prompts().currentPrompt();
  const bool gameOver = dynamic_cast<const GameOverPrompt*>(prompt.get()) != nullptr;
  // An answered prompt can still be current, and then undo may show again. While a question is
  // open an offered undo is hidden with its room kept, except at game over, when the room is given
  // up.
  const bool asking = prompt && !prompt->answered();
  const bool classic = classicLayout();
  TableMatch& match = game_->match();
  menuButton_.set_visible(!gameOver);
  scoreLogButton_.set_visible(classic && !gameOver);
  // A panel takes every tap and key meant for the table, so undo waits until it has gone; the
  // row keeps the button's room meanwhile, and the table does not move for it.
  const bool offered = match.canUndoNotifier().value() && services_.settings->undoEnabled();
  undoButton_.set_visible(offered && !asking);
  undoRoomKept_ = offered && asking && !gameOver;
  cheatsButton_.set_visible(state_->cheats() != nullptr);
  cover_.set_visible(match.resumeCover().value());
  scheduleMeasurement();
}

void TableScreen::on_size_allocate(Gtk::Allocation& allocation) {
  // Taken before the base class stores the new allocation, since classicLayout reads the stored
  // size. The refresh waits for an idle, so visibility does not change in the middle of an
  // allocation.
  const bool wasClassic = classicLayout();
  Gtk::Overlay::on_size_allocate(allocation);
  // The layout choice follows the size: the score-log button comes and goes with it.
  if (classicLayout() != wasClassic) scheduleRefresh();
  scheduleMeasurement();
}

bool TableScreen::placeChild(Gtk::Widget* child, Gdk::Rectangle& where) {
  if (!child) return false;
  // The regular row: menu, then undo when shown, then cheats.
  const SideButtonSlot buttons[] = {{&menuButton_, 1, true},
                                    {&undoButton_, 2, true},
                                    {&cheatsButton_, 3, true},
                                    {&scoreLogButton_, 0, false}};
  const auto place = placeSideButton(buttons, *child, classicLayout(), get_allocated_width(),
                                     get_allocated_height());
  if (!place) return false;
  where = *place;
  return true;
}

void TableScreen::scheduleMeasurement() {
  // One waiting callback serves all requests until it runs. Unlike the idles it is not
  // disconnected, so it checks the weak flag before touching the page. It clears measuring_ ahead
  // of the measurement, so a request raised meanwhile is queued anew.
  if (measuring_) return;
  measuring_ = true;
  std::weak_ptr<bool> alive = alive_;
  frameCallbacks().addPostFrameCallback([this, alive] {
    const auto page = alive.lock();
    if (!page || !*page) return;
    measuring_ = false;
    guardCallback("table button row", [this] { measureButtonRow(); });
  });
}

void TableScreen::measureButtonRow() {
  if (!state_ || !game_ || !view_ || classicLayout()) return;
  // Measured against the game view, whose coordinates the table uses: a header bar or any
  // other frame around the page shifts the window's.
  std::optional<Bounds> row;
  for (TableSideButton* button : {&menuButton_, &undoButton_, &cheatsButton_}) {
    if (!button->get_visible()) continue;
    const auto b = boundsRelativeTo(*button, *view_);
    if (!b || b->width <= 0 || b->height <= 0) continue;
    if (!row) {
      row = *b;
      continue;
    }
    // Grows the row to the box around both. The far edges are read before x and y move, since
    // width and height come from them: buttons spanning x 10 to 50 and 60 to 100 give x 10 and
    // width 90.
    const double right = std::max(row->right(), b->right());
    const double bottom = std::max(row->bottom(), b->bottom());
    row->x = std::min(row->x, b->x);
    row->y = std::min(row->y, b->y);
    row->width = right - row->x;
    row->height = bottom - row->y;
  }
  if (!row) return;
  // The loop skipped the hidden undo button, so one button and one gap are added in its place.
  if (undoRoomKept_) row->width += TableSideButton::kSize + kSideButtonGap;
  game_->setReservedRect(Rect{row->x, row->y, row->width, row->height});
}

Future<std::optional<TableMenuOutcome>> TableScreen::openMenu() {
  Navigator* navigator = Navigator::of(*this);
  if (!navigator || !services_.menuScreen) {
    // The caller gets a future already completed with no outcome, so waiting on it ends.
    Completer<std::optional<TableMenuOutcome>> none;
    none.complete(std::nullopt);
    return none.future();
  }
  return navigator->push(menuRoute<TableMenuOutcome>(services_.menuScreen));
}

Future<void> TableScreen::showMessage(const std::string& body, const std::string& title) {
  return showMessageDialog(*this, body, title);
}

void TableScreen::leaveToMainMenu() {
  if (Navigator* navigator = Navigator::of(*this)) navigator->removePageOf(*this);
}

void addTableRoutes(Navigator::RouteTable& routes, TableScreenServices services) {
  routes[kGameRoute] = [services] { return std::make_shared<TableScreen>(services, std::nullopt); };
  // The builder keeps its own copies, so each run can make a new page from the same saved match.
  resumeTablePage() = [services](SavedMatch saved) -> Route::Builder {
    return [services, saved] { return std::make_shared<TableScreen>(services, saved); };
  };
}

}  // namespace vellisar
