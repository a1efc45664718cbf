/*
 * Picks a card by fixed rules, either to follow a trick or to lead one. Following goes through the
 * led suit, then trumps, then a discard. Leading tries a well-backed marriage, then a suit whose
 * top card is held, then any marriage, then the lowest card. The choices among several cards go
 * through one stable sort, so ties fall to the card listed first.
 */
#include "players/play_heuristics.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/errors.h"

namespace vellisar {
namespace {

template <typename Less>
Card firstAfterSort(std::span<const Card> cards, Less less) {
  if (cards.empty()) throw StateError("no card to choose from");
  std::vector<Card> sorted(cards.begin(), cards.end());
  // Stability makes equal ranks predictable: with 9C listed before 9H, the lowest card is 9C.
  std::ranges::stable_sort(sorted, less);
  return sorted.front();
}

std::vector<Card> ofSuit(std::span<const Card> cards, Suit suit) {
  std::vector<Card> out;
  for (Card c : cards)
    if (c.suit == suit) out.push_back(c);
  return out;
}

std::vector<Card> higherThan(std::span<const Card> cards, Card w) {
  std::vector<Card> out;
  for (Card c : cards)
    if (rankOrder(c.rank) > rankOrder(w.rank)) out.push_back(c);
  return out;
}

template <typename T>
bool contains(const std::vector<T>& list, T value) {
  return std::ranges::find(list, value) != list.end();
}

bool isMarriageCard(Card c) { return c.rank == Rank::king || c.rank == Rank::queen; }

// Lists the 4! = 24 orders of the suit indices, from 0 1 2 3 up to 3 2 1 0. The last step wraps
// round to the start and is not stored.
constexpr std::array<std::array<int, 4>, 24> makeSuitOrders() {
  std::array<std::array<int, 4>, 24> out{};
  std::array<int, 4> p{0, 1, 2, 3};
  for (int i = 0; i < 24; ++i) {
    out[i] = p;
    std::next_permutation(p.begin(), p.end());
  }
  return out;
}

constexpr auto kSuitOrders = makeSuitOrders();

}  // namespace

Card lowestByOrder(std::span<const Card> cards) {
  return firstAfterSort(cards,
                        [](Card a, Card b) { return rankOrder(a.rank) < rankOrder(b.rank); });
}

Card highestByOrder(std::span<const Card> cards) {
  return firstAfterSort(cards,
                        [](Card a, Card b) { return rankOrder(a.rank) > rankOrder(b.rank); });
}

Card cheapestByPoints(std::span<const Card> cards) {
  return firstAfterSort(cards, [](Card a, Card b) {
    return std::pair(a.points(), rankOrder(a.rank)) < std::pair(b.points(), rankOrder(b.rank));
  });
}

CardPlay asLeadPlay(const PlayContext& context, Card card) {
  if (isMarriageCard(card) && contains(context.declarableMarriages, card.suit))
    return {card, card.suit};
  return {card, std::nullopt};
}

// Legal cards must not be empty, or the final choice throws. A marriage is never declared here.
CardPlay PlayHeuristics::follow(const PlayContext& c) const {
  const std::vector<Card>& legal = c.legalCards;
  const auto lead = c.trick.leadSuit();
  const auto winning = c.trick.winningPlay();
  if (lead) {
    const std::vector<Card> following = ofSuit(legal, *lead);
    if (!following.empty()) {
      // If a trump is winning over another led suit, no card of that suit can win, so the lowest
      // one goes.
      if (winning && winning->card.suit == *lead) {
        const std::vector<Card> winners = higherThan(following, winning->card);
        if (!winners.empty()) {
          // With two cards down nobody plays after this one, so the cheapest winner is enough.
          // Earlier, the highest gives the best chance to hold.
          const bool last = c.trick.plays.size() == 2;
          return {last ? cheapestByPoints(winners) : highestByOrder(winners), std::nullopt};
        }
      }
      return {lowestByOrder(following), std::nullopt};
    }
  }
  if (c.trick.trump) {
    const std::vector<Card> trumps = ofSuit(legal, *c.trick.trump);
    if (!trumps.empty()) {
      std::vector<Card> winners;
      if (winning && winning->card.suit == *c.trick.trump)
        winners = higherThan(trumps, winning->card);
      // Without a higher trump, or with no trump winning yet, the cheapest trump goes.
      return {cheapestByPoints(winners.empty() ? trumps : winners), std::nullopt};
    }
  }
  // Aces and complete king and queen pairs are kept back as long as something else can be
  // discarded.
  const std::vector<Suit> married = marriageSuitsInHand(*c.hand);
  std::vector<Card> spare;
  for (Card card : legal) {
    if (card.rank == Rank::ace) continue;
    if (isMarriageCard(card) && contains(married, card.suit)) continue;
    spare.push_back(card);
  }
  return {lowestByOrder(spare.empty() ? legal : spare), std::nullopt};
}

CardPlay PlayHeuristics::lead(const PlayContext& c, LcgRandom& rng) const {
  const std::vector<Card>& legal = c.legalCards;
  const std::vector<Card>& hand = *c.hand;
  std::vector<Suit> byValue = c.declarableMarriages;
  std::ranges::sort(byValue, [](Suit a, Suit b) { return marriageValue(a) > marriageValue(b); });
  for (Suit s : byValue) {
    const bool strong = std::ranges::any_of(hand, [s](Card card) {
      return card.suit == s && (card.rank == Rank::ace || card.rank == Rank::ten);
    });
    if (!strong) continue;
    const Card queen{s, Rank::queen};
    // The queen goes first and keeps the king in hand. Returning here leaves rng untouched.
    const Card pick = contains(hand, queen) ? queen : Card{s, Rank::king};
    if (contains(legal, pick)) return {pick, s};
  }

  // One bit per rank, higher ranks on higher bits, so comparing two masks as numbers compares
  // their top cards first.
  std::array<int, 4> own{};
  for (Card card : hand) own[suitIndex(card.suit)] |= 1 << rankOrder(card.rank);
  std::array<int, 4> outstanding = c.unseenPool;
  // Cards known to be with the other two seats are still out, so they join the unseen pool.
  if (c.belief) {
    for (int s = 0; s < 4; ++s) {
      outstanding[s] |= c.belief->held[(c.seat + 1) % 3][s] | c.belief->held[(c.seat + 2) % 3][s];
    }
  }
  const bool trumpsOut = c.trick.trump && outstanding[suitIndex(*c.trick.trump)] != 0;

  // The random order decides which suit is led when several qualify.
  const auto& order = kSuitOrders[rng.next() % 24];
  for (int s : order) {
    const std::vector<Card> cards = ofSuit(legal, kSuits[s]);
    if (cards.empty()) continue;
    const bool trumpSuit = c.trick.trump && suitIndex(*c.trick.trump) == s;
    // While a marriage can be declared and trumps are out, side suits are skipped, as their top
    // cards could be trumped.
    if (!(c.declarableMarriages.empty() || !trumpsOut || trumpSuit)) continue;
    // The highest differing bit decides: holding bits 4 and 0 gives 17, which beats bits 1 to 3 at
    // 14.
    if (outstanding[s] < own[s]) return asLeadPlay(c, highestByOrder(cards));
  }

  // No suit was commanded, so the most valuable marriage is declared even without an ace or ten.
  if (!byValue.empty()) {
    const Suit s = byValue.front();
    const Card queen{s, Rank::queen};
    const Card king{s, Rank::king};
    if (contains(legal, queen)) return {queen, s};
    if (contains(legal, king)) return {king, s};
  }
  return asLeadPlay(c, lowestByOrder(legal));
}

}  // namespace vellisar
