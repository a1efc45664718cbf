#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/running_game.h"
#include "app/settings_store.h"
#include "app/table_match.h"
#include "base/future.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/ai_difficulty.h"
#include "game/card.h"
#include "game/decision_log.h"
#include "game/match_state.h"
#include "game/saved_match.h"
#include "game/saved_match_store.h"

namespace Gtk {
class Widget;
}

namespace vellisar {

// A table game as the single-player screen holds it: the table with its match.
class TableScreenGame {
 public:
  virtual ~TableScreenGame() = default;
  virtual TableMatch& match() = 0;
};

// The agreements and difficulty a game was made with.
struct MatchRulesKey {
  std::string rulesJson;
  AiDifficulty difficulty = AiDifficulty::normal;

  static MatchRulesKey of(const Agreements& rules, AiDifficulty difficulty);
  // Whether a game made now, under these settings, would play by other rules.
  bool differs(AiDifficulty difficulty, const Agreements& rules) const;
};

// How the in-game menu was closed with a choice.
using TableMenuOutcome = MenuOutcome;

// The developer panel's controller of one table game.
class TableCheats {
 public:
  virtual ~TableCheats() = default;
  // Opens the developer panel over `context`.
  virtual void open(Gtk::Widget& context) = 0;
  // Detaches from the game; the controller is dropped right after.
  virtual void dispose() = 0;
};

// Makes the developer panel's controller for a game while the developer mode is available;
// empty (the default) makes none.
using TableCheatsMaker = std::function<std::unique_ptr<TableCheats>(TableScreenGame&)>;
void setTableCheatsMaker(TableCheatsMaker maker);
const TableCheatsMaker& tableCheatsMaker();

// What the state opens over its page: the in-game menu route and a message dialog.
class TableScreenHost {
 public:
  virtual ~TableScreenHost() = default;
  // Pushes the menu for a running single-player game; none when it is closed without a choice.
  virtual Future<std::optional<TableMenuOutcome>> openMenu() = 0;
  virtual Future<void> showMessage(const std::string& body, const std::string& title) = 0;
  // Closes the table and shows the main menu.
  virtual void leaveToMainMenu() = 0;
};

// The single-player table screen's side of the match: it makes the table game, keeps the last
// deal-start snapshot, writes and deletes the saved game and performs undo. A game it drops is
// stopped at once and let go on the next turn of the event loop, never from inside its own
// frames (a view may hold it a little longer); the hooks of a game only act while it is the
// screen's game. Its page owns it through a shared_ptr, so awaited steps check that it is still
// there.
class TableScreenState : public std::enable_shared_from_this<TableScreenState> {
 public:
  using GameFactory = std::function<std::unique_ptr<TableScreenGame>(TableMatchSetup)>;
  // Milliseconds since the epoch.
  using Clock = std::function<int64_t()>;

  // `savedMatch` is the game the screen was opened with to resume, if any.
  TableScreenState(SettingsStore& settings, SavedMatchStore& savedGames, Scheduler& scheduler,
                   std::optional<SavedMatch> savedMatch, GameFactory makeGame,
                   Clock clock = wallClockMillis);
  TableScreenState(const TableScreenState&) = delete;
  TableScreenState& operator=(const TableScreenState&) = delete;
  ~TableScreenState();

  // Makes the table game when there is none; the screen calls it on every build.
  TableScreenGame& ensureGame();
  TableScreenGame* game() { return game_.get(); }
  std::shared_ptr<TableScreenGame> sharedGame() const { return game_; }
  // Makes the developer panel's controller when the maker offers one and there is none.
  void ensureCheats();
  TableCheats* cheats() { return cheats_.get(); }

  // Announced when the game was dropped or the layout setting changed: the page builds again.
  Notifier& changed() { return changed_; }
  // The classic landscape setting the last layout was built for.
  bool classicLandscapeSeen() const { return classicLandscapeSeen_; }

  // The page opens the menu and dialogs; null while none is there.
  void setHost(TableScreenHost* host) { host_ = host; }
  // Opens the in-game menu: a new game on its choice, else a check of the agreements.
  Task<void> openInGameMenu();
  // When the settings' agreements or difficulty are not the game's: tells so, then restarts.
  Task<void> checkRulesChanged();
  // After the saved game failed its replay and was removed: tells so, then leaves the table,
  // which has nothing left to show.
  Task<void> tellResumeFailed();
  const MatchRulesKey& rulesKey() const { return rulesKey_; }

  void saveRunningMatch(int64_t seed);
  void onMatchSnapshot(const MatchSnapshot& snapshot);
  void onMatchFinished();
  // Restarts the deal from its snapshot with the decisions before the player's previous answer.
  void undo();
  // Deletes the saved game and drops the game; the next build makes one with a new seed.
  void startNewMatch();
  // Drops the game for good before a gameplay change deletes its saved game: it stops at once
  // and its hooks never save again, but it stays the screen's game until the page closes, so no
  // new one is made meanwhile.
  void dropGame();
  // Restarts the current deal from its start with `seat` holding a strong hand and no decisions
  // to replay; nothing before the first deal has started.
  void riggedRedeal(int seat);

  const std::optional<MatchSnapshot>& latestSnapshot() const { return latestSnapshot_; }
  std::optional<int64_t> pendingSeed() const { return pendingSeed_; }

  // The wall clock in milliseconds, rounded towards minus infinity.
  static int64_t wallClockMillis();

 private:
  // Lets the game go; the next build makes another.
  void forgetGame();

  SettingsStore& settings_;
  SavedMatchStore& savedGames_;
  Scheduler& scheduler_;
  std::optional<SavedMatch> savedMatch_;
  GameFactory makeGame_;
  Clock clock_;

  std::shared_ptr<TableScreenGame> game_;
  std::unique_ptr<TableCheats> cheats_;
  MatchRulesKey rulesKey_;
  bool classicLandscapeSeen_;
  ListenerId settingsListener_ = 0;
  Notifier changed_;
  TableScreenHost* host_ = nullptr;
  // Counts the games made; a hook acts only for the game of the current count.
  uint64_t generation_ = 0;
  std::optional<int64_t> pendingSeed_;
  std::optional<MatchSnapshot> latestSnapshot_;
  std::optional<MatchSnapshot> undoSnapshot_;
  std::optional<std::vector<Decision>> undoDecisions_;
  std::optional<Deal> riggedDeal_;
};

}  // namespace vellisar
