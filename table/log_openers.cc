/*
 * Fills the shared settingsOpeners() with two lambdas that build the game log page and the score
 * log dialog on demand. The game log opener returns a factory, so the page is made only when that
 * factory runs, against the same log and settings it holds by reference.
 */
#include "table/log_openers.h"

#include "app/settings_screen.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "table/game_log_screen.h"
#include "table/score_log.h"

namespace vellisar {

void installLogOpeners(GameLog& log, Notifier& settings) {
  SettingsOpeners& openers = settingsOpeners();
  openers.gameLogPage = [&log, &settings] {
    return [&log, &settings]() -> std::shared_ptr<Gtk::Widget> {
      return std::make_shared<GameLogScreen>(log, &settings);
    };
  };
  openers.showScoreLog = [](Gtk::Widget& context, const ScoreLogRecord& record) {
    std::vector<std::string> names(record.seatNames.begin(), record.seatNames.end());
    // The future is a parameter, not a capture, because the coroutine outlives this temporary
    // lambda.
    spawn([](Future<void> closed) -> Task<void> { co_await closed; }(
                                      showScoreLogDialog(context, record.hands, std::move(names),
                                                         record.agreements, record.seatGenders)),
          [](std::exception_ptr error) { reportUncaughtError(error, "score log"); });
  };
}

}  // namespace vellisar
