/*
 * Reorders a copy of the deck with generator-driven swaps, cuts it into three hands and a widow,
 * and judges the result against the agreements. The generator is taken by reference, so a shuffle
 * moves its state on for the next one. isAcceptableDeal only reports: it neither changes the deal
 * nor shuffles again.
 */
#include "game/shuffle.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <utility>

#include "base/errors.h"

namespace vellisar {

std::vector<Card> shuffleCards(std::span<const Card> deck, LcgRandom& random) {
  std::vector<Card> cards(deck.begin(), deck.end());
  // Drawn before the empty check, so even an empty deck uses up one number. A draw of 38 gives 998
  // swaps.
  const int swaps = random.next() % 1000 + 960;
  const int n = static_cast<int>(cards.size());
  if (n == 0) return cards;
  for (int k = 0; k < swaps; ++k) {
    const int i = random.next() % n;
    const int j = random.next() % n;
    std::swap(cards[i], cards[j]);
  }
  return cards;
}

Deal dealFromDeck(std::span<const Card> deck, int seats) {
  if (seats != 3) throw StateError("a deal has three seats, not " + std::to_string(seats));
  return Deal::fromDeck(deck);
}

int ninesIn(std::span<const Card> cards) {
  return static_cast<int>(std::ranges::count(cards, Rank::nine, &Card::rank));
}

bool isAcceptableDeal(const Deal& deal, const Agreements& rules) {
  if (rules.reshuffleOnTwoNinesInWidow && ninesIn(deal.widow) >= 2) return false;
  for (const auto& hand : deal.hands) {
    if (rules.reshuffleOnFourNines && !rules.fourNinesBonus && ninesIn(hand) == 4) return false;
    int64_t points = 0;
    for (Card c : hand) points += c.points();
    if (points < rules.minHandPointsBeforeReshuffle) return false;
  }
  return true;
}

bool isFullDeck(std::span<const Card> cards) {
  if (cards.size() != kCardCount) return false;
  std::bitset<kCardCount> seen;
  // With the size already right, a repeated card leaves another card's bit unset and all() fails.
  for (Card c : cards) seen.set(static_cast<size_t>(c.code()));
  return seen.all();
}

}  // namespace vellisar
