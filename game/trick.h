#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"

namespace vellisar {

struct TrickPlay {
  int seat;
  Card card;

  // "seat1:A♥"
  std::string toString() const;
  bool operator==(const TrickPlay&) const = default;
};

// The trick in progress. Its trump is the one in force; a lead that declares a marriage replaces
// it, so the marriage suit is trump already in the trick it leads. The winner is the highest
// trump, else the highest card of the led suit.
struct Trick {
  int leader = 0;
  std::optional<Suit> trump;
  std::vector<TrickPlay> plays;

  void addPlay(int seat, Card card) { plays.push_back({seat, card}); }
  bool empty() const { return plays.empty(); }
  std::optional<Suit> leadSuit() const;
  int points() const;
  // Whether card a beats card b in this trick; equal cards do not beat each other.
  bool beats(Card a, Card b) const;
  std::optional<TrickPlay> winningPlay() const;

  bool operator==(const Trick&) const = default;
};

// A seat's answer to a play question: the card and the marriage declared with it, if any.
struct CardPlay {
  Card card;
  std::optional<Suit> declareMarriage;

  bool operator==(const CardPlay&) const = default;
};

// The cards `seat` may lead. With forbidLeadingBorrowedTrump a seat leads no trump declared by
// another seat while it holds anything else.
std::vector<Card> leadCards(std::span<const Card> hand, int seat, std::optional<Suit> trump,
                            std::optional<int> trumpDeclarerSeat, const Agreements& rules);

// The cards a seat may play to `trick`, in hand order: the led suit when it has it, else (with
// mustTrumpWhenVoid and a trump in force) its trumps, else anything. There is no duty to beat.
std::vector<Card> followCards(std::span<const Card> hand, const Trick& trick,
                              const Agreements& rules);

// The suits whose king and queen are both in the hand, in suit order.
std::vector<Suit> marriageSuitsInHand(std::span<const Card> hand);

// The card of fewest points, the lower suit first between equals. `cards` must not be empty.
Card lowestCard(std::span<const Card> cards);

// Whether marriages (and the four-aces bonus) may be declared with the next lead.
bool mayDeclareMarriage(int tricksPlayed, const Agreements& rules);

// Checks a play that carries a marriage; raises a StateError naming the fault. `declarable` is
// what the seat was offered, so a follower, offered nothing, cannot declare.
void checkMarriage(int seat, bool leading, std::span<const Suit> declarable, const CardPlay& play);

// The points a declared marriage scores: doubled in a golden deal with doubleMarriageInGolden.
int marriageScore(Suit suit, bool goldenDeal, const Agreements& rules);

inline constexpr int kFourAcesBonus = 200;

// Whether leading `card` from `hand` (the card still in it) earns the four-aces bonus.
bool earnsFourAcesBonus(std::span<const Card> hand, Card card, bool leading, int tricksPlayed,
                        const Agreements& rules);

bool holdsAllAces(std::span<const Card> hand);

}  // namespace vellisar
