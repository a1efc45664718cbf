#pragma once
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/human_seat_questions.h"
#include "game/seat_player.h"
#include "players/heuristic_player.h"

namespace vellisar {

// Seat 0 of a single-player match: every question goes to the table, unless an autopilot flag
// lets the seat's own heuristic player answer it. Only the developer panel's end-the-deal action
// changes the flags after creation; all three start off.
class HumanSeatPlayer : public SeatPlayer {
 public:
  HumanSeatPlayer(HumanSeatQuestions& table, HeuristicPlayer autopilot)
      : table_(table), autopilot_(std::move(autopilot)) {}

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;
  Task<bool> claim(ClaimRequest request) override;

  HeuristicPlayer& autopilot() { return autopilot_; }

  // The autopilot answers the bids.
  bool auctionAutopilot = false;
  // The autopilot answers the give-up question, the gifts and the final contract.
  bool widowAutopilot = false;
  // The autopilot answers everything, and every claim is taken.
  bool fullAutopilot = false;

 private:
  HumanSeatQuestions& table_;
  HeuristicPlayer autopilot_;
};

}  // namespace vellisar
