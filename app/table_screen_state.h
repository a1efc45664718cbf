#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/settings_store.h"
#include "app/table_match.h"
#include "base/scheduler.h"
#include "game/ai_difficulty.h"
#include "game/card.h"
#include "game/decision_log.h"
#include "game/match_state.h"
#include "game/saved_match.h"
#include "game/saved_match_store.h"

namespace vellisar {

// A table game as the single-player screen holds it: the table with its match.
class TableScreenGame {
 public:
  virtual ~TableScreenGame() = default;
  virtual TableMatch& match() = 0;
};

// The single-player table screen's side of the match: it makes the table game, keeps the last
// deal-start snapshot, writes and deletes the saved game and performs undo. A game it drops is
// stopped at once and destroyed on the next turn of the event loop, never from inside its own
// frames; the hooks of a game only act while it is the screen's game.
class TableScreenState {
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

  void saveRunningMatch(int64_t seed);
  void onMatchSnapshot(const MatchSnapshot& snapshot);
  void onMatchFinished();
  // Restarts the deal from its snapshot with the decisions before the player's previous answer.
  void undo();
  // Deletes the saved game and drops the game; the next build makes one with a new seed.
  void startNewMatch();
  // Stops the game and forgets it, leaving the saved game alone: a gameplay change that ends
  // the game drops it before it deletes the saved game.
  void dropGame();
  // Restarts the current deal from its start with `seat` holding a strong hand and no decisions
  // to replay; nothing before the first deal has started.
  void riggedRedeal(int seat);
  // Called whenever the game is dropped, before it goes: the developer panel's controller of
  // that game is disposed there.
  void setOnGameDropped(std::function<void()> hook) { onGameDropped_ = std::move(hook); }

  const std::optional<MatchSnapshot>& latestSnapshot() const { return latestSnapshot_; }
  std::optional<int64_t> pendingSeed() const { return pendingSeed_; }

  // The wall clock in milliseconds, rounded towards minus infinity.
  static int64_t wallClockMillis();

 private:
  SettingsStore& settings_;
  SavedMatchStore& savedGames_;
  Scheduler& scheduler_;
  std::optional<SavedMatch> savedMatch_;
  GameFactory makeGame_;
  Clock clock_;

  std::unique_ptr<TableScreenGame> game_;
  // Counts the games made; a hook acts only for the game of the current count.
  uint64_t generation_ = 0;
  AiDifficulty difficulty_ = AiDifficulty::normal;
  std::optional<int64_t> pendingSeed_;
  std::optional<MatchSnapshot> latestSnapshot_;
  std::optional<MatchSnapshot> undoSnapshot_;
  std::optional<std::vector<Decision>> undoDecisions_;
  std::optional<Deal> riggedDeal_;
  std::function<void()> onGameDropped_;
};

}  // namespace vellisar
