/*
 * Converts cards between integer code, suit and rank pair and text, and builds and splits the
 * deck. Codes run suit by suit in blocks of six, so the nested loops of newDeck and the division
 * in fromCode have to agree on that order.
 */
#include "game/card.h"

#include "base/errors.h"
#include "game/protocol_exception.h"

namespace vellisar {

std::string toString(Suit s) { return "Suit." + std::string(kSuitNames.nameOf(s)); }
std::string toString(Rank r) { return "Rank." + std::string(kRankNames.nameOf(r)); }

Card Card::fromCode(int code) {
  if (code < 0 || code >= kCardCount) {
    throw StateError("card code out of range: " + std::to_string(code));
  }
  // Code 17 gives suit 17 / 6 = 2 and rank 17 % 6 = 5, the ace of diamonds.
  return Card{kSuits[code / 6], kRanks[code % 6]};
}

std::string Card::toString() const {
  std::string text(rankLabel(rank));
  text += suitSymbol(suit);
  return text;
}

Card cardFromIndex(int64_t index) {
  if (index < 0 || index >= kCardCount) {
    throw ProtocolException("card index out of range: " + std::to_string(index));
  }
  // Narrowing is harmless only after the range check: cast first, 2^32 + 5 would pass as card 5.
  return Card::fromCode(static_cast<int>(index));
}

std::ostream& operator<<(std::ostream& out, Card c) { return out << c.toString(); }
std::ostream& operator<<(std::ostream& out, Suit s) { return out << toString(s); }
std::ostream& operator<<(std::ostream& out, Rank r) { return out << toString(r); }

std::vector<Card> newDeck() {
  std::vector<Card> deck;
  deck.reserve(kCardCount);
  for (Suit s : kSuits) {
    for (Rank r : kRanks) deck.push_back(Card{s, r});
  }
  return deck;
}

Deal Deal::fromDeck(std::span<const Card> deck) {
  if (deck.size() != kCardCount) {
    throw StateError("a deal needs a deck of 24 cards, not " + std::to_string(deck.size()));
  }
  Deal deal;
  for (int seat = 0; seat < 3; ++seat) {
    deal.hands[seat].assign(deck.begin() + 7 * seat, deck.begin() + 7 * seat + 7);
  }
  deal.widow.assign(deck.begin() + 21, deck.end());
  return deal;
}

}  // namespace vellisar
