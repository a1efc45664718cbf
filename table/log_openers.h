#pragma once

namespace vellisar {

class GameLog;
class Notifier;

// Fills the settings screen's openers of the game log page and of the score log dialog (app/
// cannot name the table's screens). The game log page shows `log` and follows `settings` (the
// application's settings store) for the language; both outlive every page.
void installLogOpeners(GameLog& log, Notifier& settings);

}  // namespace vellisar
