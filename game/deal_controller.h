#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/auction.h"
#include "game/card.h"
#include "game/card_belief.h"
#include "game/deal_outcome.h"
#include "game/decision_requests.h"
#include "game/play_rules.h"
#include "game/trick.h"

namespace vellisar {

class SeatPlayer;
class MatchPresenter;

// A way for the developer panel to end the deal in progress early.
enum class ForcedHandEnding { madeContract, failedContract, distributed };

inline constexpr EnumNames<ForcedHandEnding, 3> kForcedHandEndingNames{
    {"madeContract", "failedContract", "distributed"}};

// "ForcedHandEnding.distributed"
inline std::string toString(ForcedHandEnding ending) {
  return "ForcedHandEnding." + std::string(kForcedHandEndingNames.nameOf(ending));
}

// Everything a deal starts from. The lists are the match's values at the start of the deal.
struct DealSetup {
  std::array<SeatPlayer*, 3> seats{};
  Deal deal;
  std::array<int64_t, 3> distributionCounts{};
  int firstBidder = 0;
  bool goldenDeal = false;
  MatchPresenter* presenter = nullptr;
  std::array<bool, 3> onBarrel{};
  Agreements rules;
  std::array<Points, 3> runningScores{};
};

// Runs one deal from the dealt cards to its outcome: auction, hidden game, widow, unhide with a
// reopened auction, four nines, give-up, the two gifts, the final contract and the tricks with
// claim offers. Every shown step awaits the presenter before the next; every answer that can be
// tested is, and a broken one fails the run with a StateError naming the fault. Nothing here
// catches: a seat's or the presenter's failure fails run() unchanged.
class DealController {
 public:
  explicit DealController(DealSetup setup);
  DealController(const DealController&) = delete;
  DealController& operator=(const DealController&) = delete;

  // Plays the deal; once per controller. The controller must outlive the returned task.
  Task<DealOutcome> run();

  // May be set from outside while run() is pending. It is read at the give-up step, before each
  // trick and when the points are made, so it takes effect at the next of these.
  std::optional<ForcedHandEnding> forcedEnding;

  const std::array<std::vector<Card>, 3>& hands() const { return hands_; }
  const Deal& deal() const { return deal_; }
  int declarerSeat() const { return declarerSeat_; }
  Points contract() const { return contract_; }
  bool hiddenGame() const { return hiddenGame_; }
  std::optional<Suit> trump() const { return trump_; }
  int tricksPlayed() const { return tricksPlayed_; }
  std::optional<int> claimer() const { return claimer_; }
  const std::array<Points, 3>& trickPoints() const { return trickPoints_; }
  const std::array<Points, 3>& marriagePoints() const { return marriagePoints_; }
  const SeatBeliefs& beliefs() const { return beliefs_; }

  // The points the deal counts with: as played, or as the forced ending sets them (the contract,
  // or nothing, for the declarer); none when the forced ending gives the deal up.
  std::optional<DealPoints> dealPoints() const;

 private:
  bool mayPlayHidden() const;
  bool mayDistribute() const;
  bool fourNinesAfterWidow() const;
  Task<void> askHiddenGame();
  Task<void> offerUnhide(Points auctionContract);
  Task<void> giveWidowToDeclarer(bool shown);
  Task<void> collectGifts(const DistributionRequest& request);
  void checkGifts(const std::vector<CardGift>& gifts, const std::array<int, 2>& opponents) const;
  Task<void> askRaise();
  Task<void> playTricks();
  Task<void> offerClaim(int seat, int tricksLeft);
  Task<int> playTrick(int leader);
  PlayContext playContext(int seat, const Trick& trick, std::vector<Card> legal,
                          std::vector<Suit> declarable) const;
  CardPlay autoPlay(int seat, bool leading, const std::vector<Card>& legal);
  Task<DealOutcome> finish(DealOutcome outcome);

  MatchPresenter& presenter_;
  bool goldenDeal_;
  Agreements rules_;
  std::array<SeatPlayer*, 3> seats_;
  Deal deal_;
  int firstBidder_;
  std::array<bool, 3> onBarrel_;
  std::array<Points, 3> runningScores_;
  std::array<int64_t, 3> distributionCounts_;
  std::array<std::vector<Card>, 3> hands_;
  std::optional<Suit> trump_;
  std::optional<int> trumpDeclarerSeat_;
  int declarerSeat_ = 0;
  Points contract_ = 0;
  bool hiddenGame_ = false;
  // Holds the seats' highest bids across a reopened auction too.
  AuctionContext auction_;
  std::array<Points, 3> declaredMarriages_{};
  int tricksPlayed_ = 0;
  std::optional<int> claimer_;
  std::optional<PlayRules> claimSolver_;
  std::array<bool, 3> declinedClaims_{};
  std::array<Points, 3> trickPoints_{};
  std::array<Points, 3> marriagePoints_{};
  SeatBeliefs beliefs_;
  bool started_ = false;
};

}  // namespace vellisar
