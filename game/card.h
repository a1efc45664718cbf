#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_names.h"

namespace vellisar {

enum class Suit { spades, clubs, diamonds, hearts };
enum class Rank { nine, jack, queen, king, ten, ace };

inline constexpr std::array<Suit, 4> kSuits{Suit::spades, Suit::clubs, Suit::diamonds,
                                            Suit::hearts};
inline constexpr std::array<Rank, 6> kRanks{Rank::nine, Rank::jack, Rank::queen,
                                            Rank::king, Rank::ten,  Rank::ace};

inline constexpr EnumNames<Suit, 4> kSuitNames{{"spades", "clubs", "diamonds", "hearts"}};
inline constexpr EnumNames<Rank, 6> kRankNames{{"nine", "jack", "queen", "king", "ten", "ace"}};

constexpr int suitIndex(Suit s) { return static_cast<int>(s); }
// Trick strength and the rank's place in the card code; the ten ranks between king and ace.
constexpr int rankOrder(Rank r) { return static_cast<int>(r); }

constexpr int marriageValue(Suit s) {
  constexpr int values[] = {40, 60, 80, 100};
  return values[suitIndex(s)];
}
constexpr std::string_view suitSymbol(Suit s) {
  constexpr std::string_view symbols[] = {"\u2660", "\u2663", "\u2666", "\u2665"};
  return symbols[suitIndex(s)];
}
constexpr int rankPoints(Rank r) {
  constexpr int points[] = {0, 2, 3, 4, 10, 11};
  return points[rankOrder(r)];
}
constexpr std::string_view rankLabel(Rank r) {
  constexpr std::string_view labels[] = {"9", "J", "Q", "K", "10", "A"};
  return labels[rankOrder(r)];
}

// "Suit.hearts", "Rank.ace": the form error texts quote values in.
std::string toString(Suit s);
std::string toString(Rank r);

inline constexpr int kCardCount = 24;

struct Card {
  Suit suit;
  Rank rank;

  // The one integer form of a card outside memory: suit index x 6 + rank order, 0 to 23.
  constexpr int code() const { return suitIndex(suit) * 6 + rankOrder(rank); }
  constexpr int points() const { return rankPoints(rank); }

  // The card of a code 0 to 23. Codes from storage or the network go through cardFromIndex; a code
  // outside the range here is a caller's fault and raises a StateError rather than indexing out of
  // bounds.
  static Card fromCode(int code);

  // Rank label then suit symbol: "A♥", "10♣".
  std::string toString() const;

  constexpr bool operator==(const Card&) const = default;
};

constexpr int cardCode(Card c) { return c.code(); }

// The card of a stored or received code; anything outside 0 to 23 raises ProtocolException
// "card index out of range: " followed by the value.
Card cardFromIndex(int64_t index);

std::ostream& operator<<(std::ostream& out, Card c);
std::ostream& operator<<(std::ostream& out, Suit s);
std::ostream& operator<<(std::ostream& out, Rank r);

// The 24 cards in code order: the card at position i has code i.
std::vector<Card> newDeck();

// One dealt deck: three hands of seven (seats 0, 1, 2) and the widow of three.
struct Deal {
  std::array<std::vector<Card>, 3> hands;
  std::vector<Card> widow;

  // Seat s takes deck positions 7s to 7s + 6, the widow positions 21 to 23.
  static Deal fromDeck(std::span<const Card> deck);

  bool operator==(const Deal&) const = default;
};

}  // namespace vellisar

template <>
struct std::hash<vellisar::Card> {
  size_t operator()(vellisar::Card c) const noexcept { return static_cast<size_t>(c.code()); }
};
