#pragma once
#include <span>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/lcg_random.h"

namespace vellisar {

// A shuffled copy of the deck: (first draw mod 1000) + 960 swaps, each of two positions drawn in
// turn. Every shuffle starts from the order the last one left, so the deck order and the generator
// state together fix every later deal.
std::vector<Card> shuffleCards(std::span<const Card> deck, LcgRandom& random);

// Seat k takes cards 7k to 7k + 6, the widow cards 21 to 23. Three seats only.
Deal dealFromDeck(std::span<const Card> deck, int seats = 3);

// Whether the agreements let this deal be played, or ask for another shuffle: two nines in the
// widow, a hand of four nines (unless they earn the bonus), a hand with too few points.
bool isAcceptableDeal(const Deal& deal, const Agreements& rules);

// Whether `cards` holds each of the 24 cards exactly once.
bool isFullDeck(std::span<const Card> cards);

int ninesIn(std::span<const Card> cards);

}  // namespace vellisar
