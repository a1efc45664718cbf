#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/card_belief.h"
#include "game/decision_requests.h"

namespace vellisar {

struct SolverCard {
  int rank = 0;  // rank order 0..5
  int suit = 0;  // suit index 0..3

  bool operator==(const SolverCard&) const = default;
};

// An exact search of the rest of the deal in every placement of the unseen cards between the two
// other seats; each first card of the deciding seat is valued by its sum over all placements.
// Worlds are searched depth-first with undo in place.
class DeliberateSearch {
 public:
  using Totals = std::array<int, 3>;
  using TrickCards = std::array<std::optional<SolverCard>, 3>;

  DeliberateSearch(int seat, int declarerSeat, int contract, int playStyle,
                   const Agreements& rules);
  // Set up from a play question.
  static DeliberateSearch forContext(const PlayContext& context, int playStyle);

  // Raises a StateError when the deciding seat has no card to try.
  SolverCard bestCard(const CardBelief& belief, int leader, const TrickCards& trickCards,
                      const Totals& trickPoints, std::optional<int> trumpDeclarer,
                      std::optional<int> trump);
  // The card of the context's trick and belief.
  SolverCard bestCard(const PlayContext& context);

  // The final points of the best line from here; cardsPerHand is the mover's hand size.
  Totals search(int leader, int mover, Totals& alphas, int cardsPerHand, bool isRoot);
  // Adds the trick on the table to its winner's points.
  int finishTrick(int leader);
  int leafScore(const Totals& points, int s) const;

  // Per first card at suit + 4 x rank, after bestCard.
  const std::array<int, 24>& rootTotals() const { return rootTotals_; }
  const std::array<bool, 24>& rootTried() const { return rootTried_; }
  int worldsSearched() const { return worldsSearched_; }

 private:
  int seat_;
  int declarerSeat_;
  int contract_;
  int playStyle_;
  bool forbidLeadingBorrowedTrump_;
  bool fourAcesLeadBonus_;
  bool mustTrumpWhenVoid_;
  bool trumpsFromFirstMoveEnabled_;
  bool roundDeclarerOwnGame_;

  static constexpr int kNoCard = -1;
  static constexpr int kNoSuit = -1;
  static constexpr int kNoSeat = -1;

  // A seat's score given whether the contract is made: constant + weights . points.
  struct Linear {
    int constant = 0;
    std::array<int, 3> weights{};
  };

  template <bool isRoot, int place>
  Totals searchFrom(int leader, int mover, Totals& alphas, int cardsPerHand);
  Totals lastTrick(int leader, int mover) const;
  Totals lastTwoTricks(int leader, const Totals& alphas) const;
  // A line's final points with every seat's score of them.
  struct Scored {
    Totals points;
    Totals scores;
  };
  Scored scored(const Totals& points) const;
  bool isMade(int p0, int p1, int p2) const;
  int seatScore(int seat, bool made, int p0, int p1, int p2) const;
  template <int leader>
  Scored lastTwoFrom(const Totals& alphas, const std::array<std::uint32_t, 3>& hands,
                     const Totals& points, int trump, int trumpDeclarer) const;
  Scored lastTwo(int leader, const Totals& alphas, const std::array<std::uint32_t, 3>& hands,
                 const Totals& points, int trump, int trumpDeclarer) const;
  Totals lastThreeTricks(int leader, const Totals& alphas) const;
  template <int leader>
  Totals lastThreeFrom(const Totals& alphas) const;
  int finishTrickInline(int leader);
  bool contractMade(const Totals& points) const;
  int scoreOf(const Totals& points, int s, bool made) const;

  std::array<std::array<Linear, 3>, 2> scores_{};
  std::array<std::uint32_t, 3> hands_{};  // by seat: bit suit x 6 + rank for every card held
  std::vector<SolverCard> poolCards_;
  std::vector<int> combination_;
  int poolSize_ = 0;
  int nextUnknown_ = 0;
  int nextSeat_ = 0;
  int otherSeat_ = 0;
  std::array<int, 24> rootTotals_{};
  std::array<bool, 24> rootTried_{};
  std::array<int, 3> trick_{kNoCard, kNoCard, kNoCard};  // card codes (suit x 6 + rank), by seat
  Totals points_{};
  int trump_ = kNoSuit;
  int trumpDeclarer_ = kNoSeat;
  int worldsSearched_ = 0;
};

}  // namespace vellisar
