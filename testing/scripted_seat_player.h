#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/scheduler.h"
#include "game/decision_kind.h"
#include "game/human_seat_questions.h"
#include "game/seat_player.h"

namespace vellisar::testing {

// Answers of one kind, taken in order. Running out is a test fault, reported by name.
template <typename T>
class AnswerScript {
 public:
  void push(T answer) { answers_.push_back(std::move(answer)); }
  bool empty() const { return answers_.empty(); }
  size_t size() const { return answers_.size(); }
  T take(const std::string& who, DecisionKind kind) {
    if (answers_.empty()) throw StateError(who + " has no " + toString(kind) + " answer left");
    T answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<T> answers_;
};

// A seat that answers from scripts and keeps every request it was given. With a scheduler it
// answers only after `delay` of (virtual) time, like a seat that thinks or waits for the player.
class ScriptedSeatPlayer : public SeatPlayer {
 public:
  explicit ScriptedSeatPlayer(int seat = 0) : seat_(seat) {}

  void answerLater(Scheduler& scheduler, Millis delay) {
    scheduler_ = &scheduler;
    delay_ = delay;
  }

  AnswerScript<AuctionCall> bids;
  AnswerScript<bool> distributes;
  AnswerScript<bool> hiddenGames;
  AnswerScript<bool> unhides;
  AnswerScript<std::vector<CardGift>> discards;
  AnswerScript<std::optional<Points>> raises;
  AnswerScript<CardPlay> plays;
  AnswerScript<bool> claims;
  // With no scripted play left, play the lowest legal card instead of failing.
  bool playLowestWhenUnscripted = false;

  // Every question in the order asked.
  std::vector<DecisionKind> asked;
  std::vector<BidRequest> bidRequests;
  std::vector<DistributionRequest> distributionRequests;  // distribute and discard
  std::vector<HiddenGameRequest> hiddenGameRequests;
  std::vector<UnhideRequest> unhideRequests;
  std::vector<RaiseRequest> raiseRequests;
  std::vector<PlayContext> playContexts;
  std::vector<ClaimRequest> claimRequests;

  // Shorthands for scripting.
  void bid(Points value) { bids.push(AuctionCall::bid(value)); }
  void pass() { bids.push(AuctionCall::passCall()); }

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;
  Task<bool> claim(ClaimRequest request) override;

 private:
  Task<void> pause();
  std::string who() const { return "scripted seat " + std::to_string(seat_); }

  int seat_;
  Scheduler* scheduler_ = nullptr;
  Millis delay_{0};
};

// The player's side of the human seat's questions, answered from scripts.
class ScriptedHumanQuestions : public HumanSeatQuestions {
 public:
  AnswerScript<AuctionCall> bids;
  AnswerScript<bool> giveUps;
  AnswerScript<bool> darkGames;
  AnswerScript<bool> unhides;
  AnswerScript<std::vector<CardGift>> distributions;
  AnswerScript<std::optional<Points>> finalContracts;
  AnswerScript<CardPlay> cardPlays;
  AnswerScript<bool> claims;

  // Every question in the order asked, by its name ("askBid", "requestCardPlay", ...).
  std::vector<std::string> asked;

  Task<AuctionCall> askBid(BidRequest request) override;
  Task<bool> askPlayOrGiveUp(DistributionRequest request) override;
  Task<bool> askPlayDark(HiddenGameRequest request) override;
  Task<bool> askUnhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> askDistribution(DistributionRequest request) override;
  Task<std::optional<Points>> askFinalContract(RaiseRequest request) override;
  Task<CardPlay> requestCardPlay(PlayContext context) override;
  Task<bool> askClaim(ClaimRequest request) override;
};

}  // namespace vellisar::testing
