#pragma once
#include <span>

#include "game/card.h"
#include "game/decision_requests.h"
#include "game/lcg_random.h"
#include "game/trick.h"

namespace vellisar {

// The fixed card-play rules of the heuristic player: follow when the trick has cards, else lead.
class PlayHeuristics {
 public:
  CardPlay follow(const PlayContext& context) const;
  // Draws once from rng unless a marriage lead is found first.
  CardPlay lead(const PlayContext& context, LcgRandom& rng) const;
};

inline constexpr PlayHeuristics kPlayHeuristics{};

// The first card after a stable sort; `cards` must not be empty.
Card lowestByOrder(std::span<const Card> cards);
Card highestByOrder(std::span<const Card> cards);
Card cheapestByPoints(std::span<const Card> cards);

// The card, declaring its suit's marriage when it is a king or queen of a declarable suit.
CardPlay asLeadPlay(const PlayContext& context, Card card);

}  // namespace vellisar
