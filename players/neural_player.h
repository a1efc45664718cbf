#pragma once
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/scheduler.h"
#include "game/lcg_random.h"
#include "game/seat_player.h"
#include "players/heuristic_player.h"
#include "players/model_bundle.h"
#include "players/neural_search.h"

namespace vellisar {

class NeuralWorkerClient;

// The declarer's plan for the widow: the two gifts, the chance of making the contract with the
// eight cards kept, and the contract to play.
struct NeuralWidowPlan {
  Card first;   // for seat (declarer + 1) mod 3
  Card second;  // for seat (declarer + 2) mod 3
  double chance = 0;
  Points finalContract = 0;
};

struct HandJudgement {
  double chance = 0;  // of making the contract
  double points = 0;  // expected
};

// The hand net's view of one hand as declarer.
struct HandQuestion {
  Points contract = 0;
  Points currentHigh = 0;
  int seat = 0;
  bool goldenDeal = false;
  std::span<const Card> cards{};
  bool hiddenGame = false;
  std::array<bool, 3> onBarrel{};
  const Agreements* rules = nullptr;
  std::array<Points, 3> runningScores{};
};

// The Master level's main-thread player: every decision before the play from the hand net's
// chances, cards from the neural search with the Hard heuristic behind it. The bundle is shared
// and must outlive the player. The player, its search and its fallback draw from one generator.
class NeuralPlayer : public SeatPlayer {
 public:
  static constexpr double kBidThreshold = 0.6;
  static constexpr double kGiveUpBelow = 0.22;
  static constexpr double kBackOutBelow = 0.5;

  NeuralPlayer(ModelBundle& bundle, LcgRandom rng);

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;

  // The same decisions, answered directly.
  AuctionCall chooseBid(const BidRequest& request);
  bool chooseHiddenGame(const HiddenGameRequest& request);
  bool chooseUnhide(const UnhideRequest& request);
  bool chooseGiveUp(const DistributionRequest& request);
  std::vector<CardGift> chooseGifts(const DistributionRequest& request);
  std::optional<Points> chooseRaise(const RaiseRequest& request) const;
  CardPlay choosePlay(const PlayContext& context);

  HandJudgement handEstimate(const HandQuestion& question);
  Points maxBid(const BidRequest& request);
  NeuralWidowPlan widowPlan(const DistributionRequest& request);
  // `question` gives everything but the cards; its contract is the one in force.
  NeuralWidowPlan bestGiveAway(HandQuestion question, std::span<const Card> cards);
  Points bestContract(HandQuestion question);

  const SearchSettings& searchSettings() const { return settings_; }
  // Tests replace the clock budget so that a search stops on its world count alone.
  SearchSettings& searchSettings() { return settings_; }

 private:
  NeuralSearch& search();

  ModelBundle& bundle_;
  SearchSettings settings_;
  HeuristicPlayer fallback_;  // owns the generator the whole player draws from
  std::optional<WorldNetEstimator> worldEstimator_;
  std::optional<NeuralSearch> search_;
  std::vector<float> handFeatures_;
  SharedCards planHand_;
  std::optional<NeuralWidowPlan> widowPlan_;
  SharedCards maxBidHand_;
  Points maxBid_ = 0;
};

// A Master seat: cards are searched in the background worker; everything else, and every card
// the worker cannot deliver, is the NeuralPlayer's decision on the main thread. The client must
// outlive the player.
class MasterPlayer : public NeuralPlayer {
 public:
  MasterPlayer(NeuralWorkerClient& client, LcgRandom rng);

  Task<CardPlay> play(PlayContext context) override;

 private:
  NeuralWorkerClient& client_;
};

// The highest-valued marriage in the cards, which the hand net is told of.
std::optional<Suit> highestMarriage(std::span<const Card> cards);
// The highest contract the Master's scans try for these cards: what the auction lets them back,
// capped at the largest contract any hand can make.
Points contractCeiling(const Agreements& rules, std::span<const Card> cards);

// The worker's think budget for a card: more as the hand shrinks.
Millis masterThinkBudget(std::size_t handSize);

}  // namespace vellisar
