/*
 * Chooses which two cards to give away from a hand, then settles the contract to play or gives the
 * deal up. The plan tries every pair, estimates the hand that would remain, takes off a penalty
 * for what the pair costs, and keeps the best score. The remaining hand then goes to the contract
 * step, which weighs its estimate against the current contract, the barrel and the trap score.
 * Both steps draw from the same random generator, so the order of the draws matters for a
 * repeatable result.
 */
#include "players/widow_planner.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vellisar {
namespace {

PlannerCard plannerCard(Card c) { return {suitIndex(c.suit), rankOrder(c.rank)}; }

// Rank orders, which are also the bit positions within a suit mask.
constexpr int kNine = 0;
constexpr int kQueen = 2;
constexpr int kKing = 3;
constexpr int kTen = 4;
constexpr int kAce = 5;

// The most the kept cards can bring: the 120 card points of a deal, the marriages and perhaps the
// aces bonus. A marriage total of 60 gives 180, or 380 with the bonus.
int ceilingOf(const HandMasks& kept, bool fourAcesLeadBonus) {
  int m = kept.marriageTotal() + 120;
  if (fourAcesLeadBonus && kept.allAces()) m += 200;
  return m;
}

// Moves the aim u off a trap: `belowHits` tells whether the contract d itself lands on it,
// `aboveHits` whether u does.
Points avoidTrap(Points u, Points d, Points m, bool belowHits, bool aboveHits) {
  // With the aim below d it is the contract that counts, so only a trap hit by d matters.
  if (u < d) return belowHits && d + 5 <= m ? d + 5 : u;
  if (!aboveHits) return u;
  // Going down is tried first, but not below d: with d = 100, an aim of 120 becomes 115, while an
  // aim of 100 becomes 105 if the ceiling m allows it.
  if (u - 5 >= d) return u - 5;
  if (d + 5 <= m) return d + 5;
  return u;
}

}  // namespace

WidowPlanArguments WidowPlanArguments::from(const Agreements& rules, Points contract,
                                            const std::array<Points, 3>& runningScores, int seat,
                                            int ownDistributions) {
  WidowPlanArguments a;
  a.barrelThreshold = rules.barrelThreshold;
  a.contract = contract;
  a.flatDistribution60 = rules.flatDistribution60;
  a.fourAcesLeadBonus = rules.fourAcesLeadBonus;
  a.onlyThreeDistributionsPerGame = rules.onlyThreeDistributionsPerGame;
  int k = 0;
  // Keeps the others in seat order: for seat 1 the scores of seats 0 and 2 fill places 0 and 1.
  for (int s = 0; s < 3; ++s)
    if (s != seat) a.otherScores[k++] = runningScores[s];
  a.ownDistributions = ownDistributions;
  a.ownScore = runningScores[seat];
  a.subtract120OnThirdDistribution = rules.subtract120OnThirdDistribution;
  a.trapHigh = rules.trapHigh;
  a.trapsEnabled = rules.trapsEnabled;
  a.trumpsFromFirstMoveEnabled = rules.trumpsFromFirstMoveEnabled;
  return a;
}

// The masks in kept must already lack both cards. The caller subtracts the result, so a positive
// amount speaks against giving the pair away and a negative one for it.
int WidowPlanner::keepPenalty(const HandMasks& kept, int trump, PlannerCard c1, PlannerCard c2) {
  const auto& km = kept.masks;
  const bool pair = c1.suit == c2.suit && c1.rank + c2.rank == 5;
  int g = 0;
  for (const PlannerCard& c : {c1, c2}) {
    const int m = km[c.suit];
    if ((c.rank == kQueen || c.rank == kKing) && !pair && !(m & (kQueenBit | kKingBit))) g += 5;
    if (c.rank == kAce) g += 10;
    if (c.rank == kTen && (m & kAceBit)) g += 10;
    if (c.suit == trump) g += 3;
    if (c.rank != kAce && m == 0) g -= 5;
    // Counts what stays in the suit: giving one of four hearts leaves three and costs 7.
    if (cardsInMask(m) == 3) g += 7;
    if (cardsInMask(m) == 2) g += 4;
  }
  // Two cards below the ace that empty one suit have each taken 5 off; adding 5 back credits that
  // suit once.
  if (c1.suit == c2.suit && km[c1.suit] == 0) g += 5;
  if (c1.rank != c2.rank && (c1.rank == kNine || c2.rank == kNine) &&
      std::ranges::none_of(km, [](int m) { return (m & 1) != 0; })) {
    g += 4;
  }
  static constexpr int kPairBonus[] = {0, 3, 7, 12};
  if (pair) g += kPairBonus[c1.suit];
  return g;
}

// Needs at least two cards, since the best pair is read without a test.
WidowPlan WidowPlanner::plan(const WidowPlanArguments& args, std::span<const Card> cards,
                             LcgRandom& rng) const {
  std::vector<Card> order(cards.begin(), cards.end());
  // Sorting makes the choice independent of the order in which the cards arrive. On equal scores
  // the earlier pair stays, which favours low ranks.
  std::ranges::stable_sort(order, [](Card a, Card b) {
    return std::pair(rankOrder(a.rank), suitIndex(a.suit)) <
           std::pair(rankOrder(b.rank), suitIndex(b.suit));
  });
  const HandMasks all = HandMasks::of(order);
  std::optional<GiveAwayCandidate> best;
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = i + 1; j < order.size(); ++j) {
      const PlannerCard c1 = plannerCard(order[i]);
      const PlannerCard c2 = plannerCard(order[j]);
      HandMasks km = all;
      km.masks[c1.suit] &= ~(1 << c1.rank);
      km.masks[c2.suit] &= ~(1 << c2.rank);
      const HandEstimate e = estimateHand(false, args.fourAcesLeadBonus, km, level_,
                                          {.excludedFirst = c1,
                                           .excludedSecond = c2,
                                           .trumpsFromFirstMove = args.trumpsFromFirstMoveEnabled});
      // Rounds down to a multiple of five: 118 becomes 115.
      const int points = e.points / 5 * 5;
      int penalty = keepPenalty(km, e.trump, c1, c2);
      if (points == 120 && e.trump == -1) penalty = 0;
      const int score = points - penalty;
      if (!best || score > best->score) best = GiveAwayCandidate{order[i], order[j], score};
    }
  }
  // Changes only the order in which the two cards are returned. This draw comes before any draw in
  // finalContract.
  const bool swap = rng.next() % 2 == 1;
  const Card first = swap ? best->second : best->first;
  const Card second = swap ? best->first : best->second;
  HandMasks kept = all;
  for (Card c : {first, second}) kept.masks[suitIndex(c.suit)] &= ~(1 << rankOrder(c.rank));
  const auto [contract, giveUp] = finalContract(args, kept, rng);
  return {first, second, contract, giveUp};
}

std::pair<Points, bool> WidowPlanner::finalContract(const WidowPlanArguments& args,
                                                    const HandMasks& kept, LcgRandom& rng) const {
  const HandEstimate e = estimateHand(false, args.fourAcesLeadBonus, kept, level_,
                                      {.trumpsFromFirstMove = args.trumpsFromFirstMoveEnabled});
  const Points m = ceilingOf(kept, args.fourAcesLeadBonus);
  const Points p = std::clamp<Points>(e.points / 5 * 5, 0, m);
  const Points B = args.barrelThreshold;
  const Points S = args.ownScore;
  const Points T = args.trapHigh;
  // d is the contract to beat or keep, u the aim that may raise it.
  Points d = args.contract;
  Points u = p;
  // Exactly on the barrel the aim is fixed: a threshold of 880 asks for 120 and one of 900 for
  // 100, both reaching 1000. With the aces rule it is 5 more if the ceiling allows, else the
  // estimate.
  if (S == B) {
    if (B % 100 == 80) {
      u = args.fourAcesLeadBonus ? (m >= 125 ? 125 : p) : 120;
    } else {
      u = args.fourAcesLeadBonus ? (m >= 105 ? 105 : p) : 100;
    }
    d = std::max(d, u);
    if (args.trapsEnabled && S - d == T && d + 5 <= m) d += 5;
  }
  // An aim that would carry the score past the barrel is cut to land on it, though not below d: S
  // = 770, B = 880, u = 140 and d = 100 give 110.
  if (S < B && B < S + u) u = std::max(B - S, d);
  if (args.trapsEnabled) {
    // First the scores after a gain, then those after a loss; the second call works on the aim the
    // first one left.
    u = avoidTrap(u, d, m, S + d == T, S + u == T);
    u = avoidTrap(u, d, m, S - d == T, S - u == T);
  }
  // A shortfall above 10 is enough by itself: with d = 100, an estimate of 85 qualifies and 90
  // does not. The generator is drawn from only for a smaller shortfall with an estimate under 40.
  if (p < d && (d - p > 10 || (p < 40 && rng.next() % 2 == 1))) {
    const bool spared = args.onlyThreeDistributionsPerGame && args.subtract120OnThirdDistribution &&
                        (args.ownDistributions + 1) % 3 != 0 && p >= 20;
    if (!spared) return {d, true};
  }
  if (args.trapsEnabled && S != B) {
    // Half the contract after rounding it up to a ten: 105 becomes 110 and gives 55.
    const Points w = args.flatDistribution60 ? 60 : (d + 9) / 10 * 10 / 2;
    for (Points x : args.otherScores) {
      if (x > 0 && x + w == T) return {d, true};
    }
  }
  // The aim can still lie below d after a small shortfall, and the contract must not drop.
  return {std::max(u, d), false};
}

}  // namespace vellisar
