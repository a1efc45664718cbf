#pragma once
#include <span>
#include <vector>

#include "app/settings_values.h"
#include "game/card.h"
#include "table/table_layout.h"

namespace vellisar {

// The order of the human's hand: by suit (spades, clubs, diamonds, hearts, or spades, diamonds,
// clubs, hearts when black and red alternate), then by rank order within the suit, descending
// when asked. The suit order never reverses.
struct HandComparator {
  HandOrder order = HandOrder::ascending;
  bool alternateSuitColours = false;

  int suitKey(Suit suit) const;
  bool operator()(Card a, Card b) const;
};

// Sizes of the runs of one suit in a sorted hand.
std::vector<int> suitGroups(std::span<const Card> sorted);

// The x of each card of a regular fan centred on `centreX` within `innerWidth`. Suit groups stand
// 30 apart; when the fan does not fit, the gaps narrow first, then the step.
std::vector<double> regularFan(std::span<const int> groups, double scale, double innerWidth,
                               double centreX);

// The x of each card of the classic fan, laid out on the design grid of `layout`.
std::vector<double> classicFan(std::span<const int> groups, const ClassicLandscapeLayout& layout);

}  // namespace vellisar
