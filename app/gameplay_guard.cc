/*
 * Asks the player before a change that would end a game, and carries out a confirmed edit of the
 * agreements. That edit runs first, then the table's game is dropped, the save cleared and the
 * editor rebuilt or reopened. The editor is held weakly across both waits and locked again after
 * each, so the steps stop when it has gone.
 */
#include "app/gameplay_guard.h"

#include <string>

#include "app/running_table.h"
#include "game/saved_match.h"

namespace vellisar {

Task<GameplayChange> confirmGameplayChange(ScreenHost& host, bool hasSavedGame,
                                           RunningGame runningGame) {
  const UiTextTable& texts = host.uiTexts();
  if (runningGame == RunningGame::online) {
    auto closed =
        host.message(texts[UiTextEntry::onlineRefusalBody], texts[UiTextEntry::onlineRefusalTitle]);
    co_await closed;
    co_return GameplayChange::blocked;
  }
  // A running single-player game or a save is enough on its own to ask; a save left from earlier
  // counts even when nothing runs.
  if (runningGame != RunningGame::singlePlayer && !hasSavedGame) {
    co_return GameplayChange::proceed;
  }
  auto answer = host.confirm(texts[UiTextEntry::endGameConfirm], texts[UiTextEntry::endGameBody],
                             texts[UiTextEntry::endGameTitle]);
  const bool confirmed = co_await answer;
  co_return confirmed ? GameplayChange::proceedAndEndGame : GameplayChange::cancelled;
}

void dropRunningTableGame() {
  // A copy: the drop may empty the slot.
  const auto drop = currentGameDrop().operation();
  if (drop) drop();
}

Task<void> applyAgreementsChange(std::weak_ptr<AgreementsGuard> editor,
                                 std::function<void()> change) {
  std::shared_ptr<AgreementsGuard> me = editor.lock();
  if (!me) co_return;
  const bool touchesGame =
      !me->gameEnded && (me->runningGame != RunningGame::none || me->hasSavedGame);
  if (!touchesGame) {
    change();
    co_return;
  }
  ScreenHost& host = me->host;
  const bool hasSavedGame = me->hasSavedGame;
  const RunningGame runningGame = me->runningGame;
  // Our strong reference would keep a closed editor alive behind the dialog, so what the question
  // needs is copied out first.
  me.reset();
  auto asked = confirmGameplayChange(host, hasSavedGame, runningGame);
  const GameplayChange answer = co_await asked;
  me = editor.lock();
  if (!me) co_return;
  if (answer != GameplayChange::proceed && answer != GameplayChange::proceedAndEndGame) co_return;
  change();
  if (answer != GameplayChange::proceedAndEndGame) co_return;
  dropRunningTableGame();
  auto cleared = SavedMatch::clear(me->savedGames);
  me.reset();
  co_await cleared;
  me = editor.lock();
  if (!me) co_return;
  if (me->runningGame == RunningGame::none) {
    // With this set, touchesGame is false for the next edit, which then runs without a question.
    me->gameEnded = true;
    me->hasSavedGame = false;
    if (me->rebuild) me->rebuild();
  } else {
    me->host.replaceAboveFirst("/agreements");
  }
}

}  // namespace vellisar
