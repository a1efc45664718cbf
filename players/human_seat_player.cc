/*
 * Routes each question for the human seat either to the table or to the seat's own heuristic
 * player, depending on the autopilot flags at the moment the question starts. The coroutine then
 * waits for that side and passes its answer on unchanged. Bids have a flag of their own, the three
 * widow questions share one, and the full flag covers everything.
 */
#include "players/human_seat_player.h"

namespace vellisar {

Task<AuctionCall> HumanSeatPlayer::bid(BidRequest request) {
  if (auctionAutopilot || fullAutopilot) {
    // The request is moved in both branches, which works because this one returns before the other
    // can use it.
    auto answer = co_await autopilot_.bid(std::move(request));
    co_return answer;
  }
  auto answer = co_await table_.askBid(std::move(request));
  co_return answer;
}

Task<bool> HumanSeatPlayer::distribute(DistributionRequest request) {
  if (widowAutopilot || fullAutopilot) {
    auto answer = co_await autopilot_.distribute(std::move(request));
    co_return answer;
  }
  auto answer = co_await table_.askPlayOrGiveUp(std::move(request));
  co_return answer;
}

Task<bool> HumanSeatPlayer::hiddenGame(HiddenGameRequest request) {
  if (fullAutopilot) {
    auto answer = co_await autopilot_.hiddenGame(std::move(request));
    co_return answer;
  }
  auto answer = co_await table_.askPlayDark(std::move(request));
  co_return answer;
}

Task<bool> HumanSeatPlayer::unhide(UnhideRequest request) {
  if (fullAutopilot) {
    auto answer = co_await autopilot_.unhide(std::move(request));
    co_return answer;
  }
  auto answer = co_await table_.askUnhide(std::move(request));
  co_return answer;
}

Task<std::vector<CardGift>> HumanSeatPlayer::discard(DistributionRequest request) {
  // Distribute may have gone to the table. The autopilot then makes its plan here, on the first
  // question it gets about this hand list.
  if (widowAutopilot || fullAutopilot) {
    auto answer = co_await autopilot_.discard(std::move(request));
    co_return answer;
  }
  auto answer = co_await table_.askDistribution(std::move(request));
  co_return answer;
}

Task<std::optional<Points>> HumanSeatPlayer::raise(RaiseRequest request) {
  // The autopilot's widow plan decides: its final contract when that is above the contract.
  if (widowAutopilot || fullAutopilot) co_return autopilot_.chooseRaise(request);
  auto answer = co_await table_.askFinalContract(std::move(request));
  co_return answer;
}

Task<CardPlay> HumanSeatPlayer::play(PlayContext context) {
  if (fullAutopilot) {
    auto answer = co_await autopilot_.play(std::move(context));
    co_return answer;
  }
  auto answer = co_await table_.requestCardPlay(std::move(context));
  co_return answer;
}

Task<bool> HumanSeatPlayer::claim(ClaimRequest request) {
  // Accepts without looking at the request; the heuristic player is not asked.
  if (fullAutopilot) co_return true;
  auto answer = co_await table_.askClaim(request);
  co_return answer;
}

}  // namespace vellisar
