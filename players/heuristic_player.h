#pragma once
#include <optional>
#include <vector>

#include "game/lcg_random.h"
#include "game/seat_player.h"
#include "players/hand_estimate.h"
#include "players/play_heuristics.h"
#include "players/widow_planner.h"

namespace vellisar {

// The classical computer player of the Easy, Normal and Hard levels (0, 1, 2). Every answer is
// ready at once and every random choice draws from the player's own generator, so a seat's
// choices follow from its seed and the order of the questions. Per-deal results are cached by the
// identity of the request's hand list.
class HeuristicPlayer : public SeatPlayer {
 public:
  HeuristicPlayer(int level, int playStyle, LcgRandom rng);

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
  std::vector<CardGift> chooseGifts(const DistributionRequest& request);
  std::optional<Points> chooseRaise(const RaiseRequest& request) const;
  CardPlay choosePlay(const PlayContext& context);
  WidowPlan widowPlan(const DistributionRequest& request);

  int level() const { return level_; }
  int playStyle() const { return playStyle_; }
  LcgRandom& rng() { return rng_; }

 private:
  const BidEvaluator& bidEvaluator();
  const WidowPlanner& widowPlanner();

  int level_;
  LcgRandom rng_;
  int playStyle_;
  std::optional<BidEvaluator> bidEvaluator_;
  std::optional<WidowPlanner> widowPlanner_;
  const PlayHeuristics& playHeuristics_ = kPlayHeuristics;
  SharedCards strengthHand_;
  int strength_ = 0;
  SharedCards planHand_;
  std::optional<WidowPlan> widowPlan_;
};

}  // namespace vellisar
