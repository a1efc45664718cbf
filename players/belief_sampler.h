#pragma once
#include <array>
#include <vector>

#include "game/card_belief.h"
#include "game/decision_requests.h"
#include "game/lcg_random.h"
#include "players/rollout_state.h"

namespace vellisar {

// Deals a seat's unseen cards out to the hands it cannot see, one complete world per draw.
class BeliefSampler {
 public:
  struct PoolCard {
    int rank;
    int suit;
  };

  explicit BeliefSampler(const CardBelief& belief);

  const CardBelief& belief() const { return belief_; }
  // Suit by suit in suit order, by rank within a suit.
  const std::vector<PoolCard>& poolCards() const { return poolCards_; }
  // The cards each seat still has to receive; always 0 for the belief's own seat.
  const std::array<int, 3>& needs() const { return needs_; }

  // Whether the cards still to place are exactly the unseen pool.
  bool isConsistent() const;
  // The known cards of every hand plus a shuffled share of the pool, dealt to seats 0, 1, 2 in
  // turn; a pool shorter than the needs leaves the last seats short.
  SeatMasks sample(LcgRandom& rng) const;

 private:
  CardBelief belief_;
  std::vector<PoolCard> poolCards_;
  std::array<int, 3> needs_{};
};

// Whether the sampled hands could have bid as they did: a seat that bid beyond the limit without
// a marriage must hold or have declared marriages worth its bid less 120.
bool isPlausibleWorld(const SeatMasks& hands, const PlayContext& context);

}  // namespace vellisar
