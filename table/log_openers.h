#pragma once

namespace vellisar {

// Fills the settings screen's openers of the game log page and of the score log dialog (app/
// cannot name the table's screens); the game log follows the application's settings store.
void installLogOpeners();

}  // namespace vellisar
