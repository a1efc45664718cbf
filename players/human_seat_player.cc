#include "players/human_seat_player.h"

namespace vellisar {

Task<AuctionCall> HumanSeatPlayer::bid(BidRequest request) {
  if (auctionAutopilot || fullAutopilot) co_return co_await autopilot_.bid(std::move(request));
  co_return co_await table_.askBid(std::move(request));
}

Task<bool> HumanSeatPlayer::distribute(DistributionRequest request) {
  if (widowAutopilot || fullAutopilot) co_return co_await autopilot_.distribute(std::move(request));
  co_return co_await table_.askPlayOrGiveUp(std::move(request));
}

Task<bool> HumanSeatPlayer::hiddenGame(HiddenGameRequest request) {
  if (fullAutopilot) co_return co_await autopilot_.hiddenGame(std::move(request));
  co_return co_await table_.askPlayDark(std::move(request));
}

Task<bool> HumanSeatPlayer::unhide(UnhideRequest request) {
  if (fullAutopilot) co_return co_await autopilot_.unhide(std::move(request));
  co_return co_await table_.askUnhide(std::move(request));
}

Task<std::vector<CardGift>> HumanSeatPlayer::discard(DistributionRequest request) {
  if (widowAutopilot || fullAutopilot) co_return co_await autopilot_.discard(std::move(request));
  co_return co_await table_.askDistribution(std::move(request));
}

Task<std::optional<Points>> HumanSeatPlayer::raise(RaiseRequest request) {
  // The autopilot's widow plan decides: its final contract when that is above the contract.
  if (widowAutopilot || fullAutopilot) co_return autopilot_.chooseRaise(request);
  co_return co_await table_.askFinalContract(std::move(request));
}

Task<CardPlay> HumanSeatPlayer::play(PlayContext context) {
  if (fullAutopilot) co_return co_await autopilot_.play(std::move(context));
  co_return co_await table_.requestCardPlay(std::move(context));
}

Task<bool> HumanSeatPlayer::claim(ClaimRequest request) {
  if (fullAutopilot) co_return true;
  co_return co_await table_.askClaim(request);
}

}  // namespace vellisar
