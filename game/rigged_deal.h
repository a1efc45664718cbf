#pragma once
#include "game/card.h"

namespace vellisar {

// A deal that hands `seat` (0 to 2) a strong hand: A♥ 10♥ K♥ Q♥ A♠ 10♠ A♣, in this order. The
// other 17 cards keep the order of newDeck() and go 7 to each other seat in seat order, then 3
// to the widow. A seat outside 0 to 2 is a caller's fault (StateError).
Deal riggedDeal(int seat);

}  // namespace vellisar
