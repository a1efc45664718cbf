#pragma once
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/decision_requests.h"
#include "game/trick.h"

namespace vellisar {

// The questions the human seat puts to the player at the table; the card table implements them
// with its prompts. Each answer comes when the player has chosen.
class HumanSeatQuestions {
 public:
  virtual ~HumanSeatQuestions() = default;

  virtual Task<AuctionCall> askBid(BidRequest request) = 0;
  // True when the declarer gives the deal up.
  virtual Task<bool> askPlayOrGiveUp(DistributionRequest request) = 0;
  // True when the player plays the hidden game.
  virtual Task<bool> askPlayDark(HiddenGameRequest request) = 0;
  // True when the player backs out of the hidden game.
  virtual Task<bool> askUnhide(UnhideRequest request) = 0;
  virtual Task<std::vector<CardGift>> askDistribution(DistributionRequest request) = 0;
  virtual Task<std::optional<Points>> askFinalContract(RaiseRequest request) = 0;
  virtual Task<CardPlay> requestCardPlay(PlayContext context) = 0;
  // True when the player takes all remaining tricks.
  virtual Task<bool> askClaim(ClaimRequest request) = 0;
};

}  // namespace vellisar
