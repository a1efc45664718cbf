#pragma once
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/decision_requests.h"
#include "game/trick.h"

namespace vellisar {

// The one interface through which the engine asks a seat anything, one operation per
// DecisionKind in its order. An answer may be ready at once or come later; the engine awaits
// both alike. Requests are taken by value, so an answer that comes later still has its request.
// Build a request in a named variable before awaiting the call: gcc 12 destroys an aggregate
// temporary made inside a co_await expression twice.
class SeatPlayer {
 public:
  virtual ~SeatPlayer() = default;

  virtual Task<AuctionCall> bid(BidRequest request) = 0;
  // True gives the deal up.
  virtual Task<bool> distribute(DistributionRequest request) = 0;
  // True plays the hidden game.
  virtual Task<bool> hiddenGame(HiddenGameRequest request) = 0;
  // True backs out of the hidden game.
  virtual Task<bool> unhide(UnhideRequest request) = 0;
  // Two gifts: for seat (declarer + 1) mod 3, then (declarer + 2) mod 3.
  virtual Task<std::vector<CardGift>> discard(DistributionRequest request) = 0;
  // The new final contract; none keeps the contract.
  virtual Task<std::optional<Points>> raise(RaiseRequest request) = 0;
  virtual Task<CardPlay> play(PlayContext context) = 0;
  // True takes all remaining tricks. A claim is offered only once it is proved, so seats that
  // decide no claim of their own take it.
  virtual Task<bool> claim(ClaimRequest request);
};

}  // namespace vellisar
