#pragma once
#include <array>
#include <span>
#include <utility>

#include "game/card.h"
#include "game/decision_requests.h"
#include "game/lcg_random.h"
#include "players/hand_estimate.h"

namespace vellisar {

struct GiveAwayCandidate {
  Card first;
  Card second;
  int score = 0;
};

// What the declarer does with its ten cards: the two gifts, the contract it aims at, and whether
// it gives the deal up instead.
struct WidowPlan {
  Card first;   // for seat (declarer + 1) mod 3
  Card second;  // for seat (declarer + 2) mod 3
  Points finalContract = 0;
  bool giveUp = false;

  bool operator==(const WidowPlan&) const = default;
};

// The rule values and scores the plan depends on.
struct WidowPlanArguments {
  Points barrelThreshold = 0;
  Points contract = 0;
  bool flatDistribution60 = false;
  bool fourAcesLeadBonus = false;
  bool onlyThreeDistributionsPerGame = false;
  std::array<Points, 2> otherScores{};  // the other two seats in seat order
  int ownDistributions = 0;
  Points ownScore = 0;
  bool subtract120OnThirdDistribution = false;
  Points trapHigh = 0;
  bool trapsEnabled = false;
  bool trumpsFromFirstMoveEnabled = false;

  // The rules' values with the contract and scores of the asking seat.
  static WidowPlanArguments from(const Agreements& rules, Points contract,
                                 const std::array<Points, 3>& runningScores, int seat,
                                 int ownDistributions);
};

class WidowPlanner {
 public:
  explicit WidowPlanner(int level) : level_(level) {}

  WidowPlan plan(const WidowPlanArguments& args, std::span<const Card> cards, LcgRandom& rng) const;
  // The contract for the eight kept cards, and whether to give the deal up.
  std::pair<Points, bool> finalContract(const WidowPlanArguments& args, const HandMasks& kept,
                                        LcgRandom& rng) const;
  static int keepPenalty(const HandMasks& kept, int trump, PlannerCard first, PlannerCard second);

  int level() const { return level_; }

 private:
  int level_;
};

}  // namespace vellisar
