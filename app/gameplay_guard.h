#pragma once
#include <functional>
#include <memory>

#include "app/running_game.h"
#include "app/screen_host.h"
#include "base/task.h"
#include "game/saved_match_store.h"

namespace vellisar {

// The one decision before a change of the game itself (the difficulty, a reset of every
// setting, an agreement): over an online match it is refused with a message (blocked); with
// no single-player game running or saved it goes ahead (proceed); otherwise the player is
// asked whether to end that game (proceedAndEndGame or cancelled).
Task<GameplayChange> confirmGameplayChange(ScreenHost& host, bool hasSavedGame,
                                           RunningGame runningGame);

// Lets the running single-player table drop its game, so that its hooks cannot save it again
// after the saved game is deleted. Nothing without a running table.
void dropRunningTableGame();

// What the agreements editor keeps for the guard; the editor's state derives from it (or holds
// one) and hands it over weakly, so the steps stop once the editor is gone.
struct AgreementsGuard {
  AgreementsGuard(ScreenHost& host, SavedMatchStore& savedGames, RunningGame runningGame)
      : host(host), savedGames(savedGames), runningGame(runningGame) {}
  virtual ~AgreementsGuard() = default;

  ScreenHost& host;
  SavedMatchStore& savedGames;
  RunningGame runningGame;
  bool hasSavedGame = false;
  // Set once the editor itself ended the game: later changes apply at once.
  bool gameEnded = false;
  // Called after the guard changed the flags.
  std::function<void()> rebuild;
};

// Runs one edit of the agreements editor behind the guard. An edit that touches no game runs
// at once; otherwise a confirmed one runs, drops the running table's game, deletes the saved
// game and then, opened over a running game, replaces every page above the menu with a fresh
// "/agreements" editor; opened from the menu, it marks the game ended. Spawn it: it may wait
// for the player.
Task<void> applyAgreementsChange(std::weak_ptr<AgreementsGuard> editor,
                                 std::function<void()> change);

}  // namespace vellisar
