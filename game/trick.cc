/*
 * Holds the rules of a single trick: which cards may be led or followed with, which play wins, and
 * what a lead may declare or earn. Trick compares plays through beats, which depends on the trump
 * in force and on the suit of the first play. The free functions keep no state; hand, trump and
 * agreements come in as arguments. The same timing rule, mayDeclareMarriage, also gates the
 * four-aces bonus.
 */
#include "game/trick.h"

#include <algorithm>

#include "base/errors.h"

namespace vellisar {

std::string TrickPlay::toString() const {
  return "seat" + std::to_string(seat) + ":" + card.toString();
}

std::optional<Suit> Trick::leadSuit() const {
  if (plays.empty()) return std::nullopt;
  return plays.front().card.suit;
}

int Trick::points() const {
  int sum = 0;
  for (const auto& p : plays) sum += p.card.points();
  return sum;
}

bool Trick::beats(Card a, Card b) const {
  // When exactly one of the two cards is trump, that one wins and rank does not matter.
  if (trump && (a.suit == *trump) != (b.suit == *trump)) return a.suit == *trump;
  if (a.suit == b.suit) return rankOrder(a.rank) > rankOrder(b.rank);
  // Different suits, neither of them trump: only the led suit can win. With hearts led, a king of
  // clubs does not beat a nine of hearts.
  return a.suit == leadSuit();
}

std::optional<TrickPlay> Trick::winningPlay() const {
  if (plays.empty()) return std::nullopt;
  TrickPlay best = plays.front();
  for (size_t i = 1; i < plays.size(); ++i) {
    // Starting from the lead means the best card so far is of the led suit or trump, which the
    // last rule of beats relies on.
    if (beats(plays[i].card, best.card)) best = plays[i];
  }
  return best;
}

namespace {
// Keeps the cards of the suit, or with wanted false all the others, in hand order.
std::vector<Card> ofSuit(std::span<const Card> hand, Suit suit, bool wanted) {
  std::vector<Card> out;
  for (Card c : hand) {
    if ((c.suit == suit) == wanted) out.push_back(c);
  }
  return out;
}
}  // namespace

std::vector<Card> leadCards(std::span<const Card> hand, int seat, std::optional<Suit> trump,
                            std::optional<int> trumpDeclarerSeat, const Agreements& rules) {
  if (rules.forbidLeadingBorrowedTrump && trump && trumpDeclarerSeat &&
      *trumpDeclarerSeat != seat) {
    // A hand of nothing but trumps leaves this empty and falls through to the whole hand, so a
    // seat with cards can lead something.
    auto others = ofSuit(hand, *trump, false);
    if (!others.empty()) return others;
  }
  return {hand.begin(), hand.end()};
}

std::vector<Card> followCards(std::span<const Card> hand, const Trick& trick,
                              const Agreements& rules) {
  const auto lead = trick.leadSuit();
  if (!lead) return {hand.begin(), hand.end()};
  // The led suit comes before any trump duty: a seat that can follow is never offered its trumps
  // instead.
  auto following = ofSuit(hand, *lead, true);
  if (!following.empty()) return following;
  // "A trump" here is a trump suit in force for the trick, played or not.
  if (rules.mustTrumpWhenVoid && trick.trump) {
    auto trumps = ofSuit(hand, *trick.trump, true);
    if (!trumps.empty()) return trumps;
  }
  return {hand.begin(), hand.end()};
}

std::vector<Suit> marriageSuitsInHand(std::span<const Card> hand) {
  std::vector<Suit> suits;
  for (Suit s : kSuits) {
    const bool king = std::ranges::find(hand, Card{s, Rank::king}) != hand.end();
    const bool queen = std::ranges::find(hand, Card{s, Rank::queen}) != hand.end();
    if (king && queen) suits.push_back(s);
  }
  return suits;
}

Card lowestCard(std::span<const Card> cards) {
  if (cards.empty()) throw StateError("no card to choose from");
  Card best = cards.front();
  for (Card c : cards) {
    // Points decide first, then suit order: of 10S, KC and KS the kings cost less than the ten,
    // and spades come before clubs.
    if (c.points() < best.points() ||
        (c.points() == best.points() && suitIndex(c.suit) < suitIndex(best.suit))) {
      best = c;
    }
  }
  return best;
}

bool mayDeclareMarriage(int tricksPlayed, const Agreements& rules) {
  return rules.trumpsFromFirstMoveEnabled || tricksPlayed > 0;
}

void checkMarriage(int seat, bool leading, std::span<const Suit> declarable, const CardPlay& play) {
  // A play without a declaration passes whatever the other arguments are.
  if (!play.declareMarriage) return;
  const Suit suit = *play.declareMarriage;
  // This is tested before the card's suit, so a suit that was not offered is reported as such even
  // if the card matches it.
  if (!leading || std::ranges::find(declarable, suit) == declarable.end()) {
    throw StateError("seat " + std::to_string(seat) + " cannot declare a " + toString(suit) +
                     " marriage now");
  }
  if (play.card.suit != suit) throw StateError("marriage declaration must lead the marriage suit");
}

int marriageScore(Suit suit, bool goldenDeal, const Agreements& rules) {
  const int value = marriageValue(suit);
  // The condition covers both flags, so hearts score 200 only in a golden deal with the doubling
  // rule on, else 100.
  return goldenDeal && rules.doubleMarriageInGolden ? 2 * value : value;
}

bool holdsAllAces(std::span<const Card> hand) {
  return std::ranges::all_of(kSuits, [&](Suit s) {
    return std::ranges::find(hand, Card{s, Rank::ace}) != hand.end();
  });
}

bool earnsFourAcesBonus(std::span<const Card> hand, Card card, bool leading, int tricksPlayed,
                        const Agreements& rules) {
  // The hand is searched last, after the cheap tests. It must still contain the card being led, or
  // the fourth ace would be missing.
  return rules.fourAcesLeadBonus && leading && card.rank == Rank::ace &&
         mayDeclareMarriage(tricksPlayed, rules) && holdsAllAces(hand);
}

}  // namespace vellisar
