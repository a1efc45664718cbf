/*
 * Answers game decisions from scripts that a test fills. Each seat method logs the kind, stores
 * the request, awaits pause() and only then takes an answer, so a test can see the question and
 * still script the answer during the delay. The human side logs the question's name and answers
 * without a delay. An empty script throws a StateError out of the task, except where play() may
 * fall back to the lowest card.
 */
#include "testing/scripted_seat_player.h"

#include "game/trick.h"

namespace vellisar::testing {

// Until answerLater() is called there is no scheduler and the answer comes without a sleep. The
// scheduler is not owned and must outlive the waiting.
Task<void> ScriptedSeatPlayer::pause() {
  if (scheduler_) co_await sleepFor(*scheduler_, delay_);
}

Task<AuctionCall> ScriptedSeatPlayer::bid(BidRequest request) {
  asked.push_back(DecisionKind::bid);
  bidRequests.push_back(request);
  co_await pause();
  co_return bids.take(who(), DecisionKind::bid);
}

Task<bool> ScriptedSeatPlayer::distribute(DistributionRequest request) {
  asked.push_back(DecisionKind::distribute);
  distributionRequests.push_back(request);
  co_await pause();
  co_return distributes.take(who(), DecisionKind::distribute);
}

Task<bool> ScriptedSeatPlayer::hiddenGame(HiddenGameRequest request) {
  asked.push_back(DecisionKind::hiddenGame);
  hiddenGameRequests.push_back(request);
  co_await pause();
  co_return hiddenGames.take(who(), DecisionKind::hiddenGame);
}

Task<bool> ScriptedSeatPlayer::unhide(UnhideRequest request) {
  asked.push_back(DecisionKind::unhide);
  unhideRequests.push_back(request);
  co_await pause();
  co_return unhides.take(who(), DecisionKind::unhide);
}

Task<std::vector<CardGift>> ScriptedSeatPlayer::discard(DistributionRequest request) {
  asked.push_back(DecisionKind::discard);
  // Shared with distribute(), so asked is needed to tell which question an entry belongs to.
  distributionRequests.push_back(request);
  co_await pause();
  co_return discards.take(who(), DecisionKind::discard);
}

Task<std::optional<Points>> ScriptedSeatPlayer::raise(RaiseRequest request) {
  asked.push_back(DecisionKind::raise);
  raiseRequests.push_back(request);
  co_await pause();
  // A scripted nullopt is an answer like any other; only an empty script throws.
  co_return raises.take(who(), DecisionKind::raise);
}

Task<CardPlay> ScriptedSeatPlayer::play(PlayContext context) {
  asked.push_back(DecisionKind::play);
  playContexts.push_back(context);
  co_await pause();
  // Checked after the pause, so a play scripted during the delay wins over the fallback.
  if (plays.empty() && playLowestWhenUnscripted) {
    co_return CardPlay{lowestCard(context.legalCards), std::nullopt};
  }
  co_return plays.take(who(), DecisionKind::play);
}

Task<bool> ScriptedSeatPlayer::claim(ClaimRequest request) {
  asked.push_back(DecisionKind::claim);
  claimRequests.push_back(request);
  co_await pause();
  co_return claims.take(who(), DecisionKind::claim);
}

namespace {
// Stands in for the seat name in the error about a missing answer.
const std::string kHuman = "scripted player";
}

Task<AuctionCall> ScriptedHumanQuestions::askBid(BidRequest) {
  asked.push_back("askBid");
  co_return bids.take(kHuman, DecisionKind::bid);
}
Task<bool> ScriptedHumanQuestions::askPlayOrGiveUp(DistributionRequest) {
  asked.push_back("askPlayOrGiveUp");
  // The kind only words that error: an empty giveUps script is reported as a missing distribute
  // answer, not under the script's own name.
  co_return giveUps.take(kHuman, DecisionKind::distribute);
}
Task<bool> ScriptedHumanQuestions::askPlayDark(HiddenGameRequest) {
  asked.push_back("askPlayDark");
  co_return darkGames.take(kHuman, DecisionKind::hiddenGame);
}
Task<bool> ScriptedHumanQuestions::askUnhide(UnhideRequest) {
  asked.push_back("askUnhide");
  co_return unhides.take(kHuman, DecisionKind::unhide);
}
Task<std::vector<CardGift>> ScriptedHumanQuestions::askDistribution(DistributionRequest) {
  asked.push_back("askDistribution");
  co_return distributions.take(kHuman, DecisionKind::discard);
}
Task<std::optional<Points>> ScriptedHumanQuestions::askFinalContract(RaiseRequest) {
  asked.push_back("askFinalContract");
  co_return finalContracts.take(kHuman, DecisionKind::raise);
}
Task<CardPlay> ScriptedHumanQuestions::requestCardPlay(PlayContext) {
  asked.push_back("requestCardPlay");
  co_return cardPlays.take(kHuman, DecisionKind::play);
}
Task<bool> ScriptedHumanQuestions::askClaim(ClaimRequest) {
  asked.push_back("askClaim");
  co_return claims.take(kHuman, DecisionKind::claim);
}

}  // namespace vellisar::testing
