#pragma once
#include <array>
#include <vector>

#include "base/task.h"
#include "game/card.h"
#include "game/deal_outcome.h"
#include "game/decision_requests.h"
#include "game/trick.h"

namespace vellisar {

struct HandRecord;
struct MatchResult;

// What the engine shows of a deal. Every step awaits its operation, which animates, logs and
// paces on the table; none returns a value or changes the engine's state. The card table
// implements it; tests use a recording fake. As with the seats, pass no aggregate temporary made
// inside the co_await expression (gcc 12 destroys it twice): name it first.
class MatchPresenter {
 public:
  virtual ~MatchPresenter() = default;

  // Per-seat totals shown when a match continues from a snapshot; a plain copy, not a step.
  virtual void setRunningTotals(const std::array<Points, 3>& totals) = 0;

  virtual Task<void> dealStarted(const Deal& deal, int firstBidder) = 0;
  virtual Task<void> goldenDealAnnounced() = 0;
  virtual Task<void> bidMade(int seat, AuctionCall call) = 0;
  virtual Task<void> auctionWon(int declarer, Points contract) = 0;
  virtual Task<void> darkGameChosen(int declarer, Points contract) = 0;
  virtual Task<void> talonShown(std::vector<Card> widow, bool shown) = 0;
  virtual Task<void> backedOutOfDark(int declarer, Points contract, bool reopens) = 0;
  virtual Task<void> talonTaken(int declarer) = 0;
  virtual Task<void> redeal(int declarer) = 0;
  virtual Task<void> gaveUp(int declarer, Points contract) = 0;
  virtual Task<void> cardGiven(int declarer, int receiver, Card card, bool shown) = 0;
  virtual Task<void> contractRaised(int declarer, Points oldContract, Points newContract) = 0;
  virtual Task<void> announceContract(int tricksPlayed) = 0;
  // `trick` is the live trick already holding the card.
  virtual Task<void> cardPlayed(int seat, Card card, const Trick& trick) = 0;
  virtual Task<void> marriageDeclared(int seat, Suit suit, Points points) = 0;
  virtual Task<void> fourAcesLed(int seat) = 0;
  virtual Task<void> trickTaken(int winner, Points trickPoints) = 0;
  virtual Task<void> remainingTricksClaimed(int claimer, std::vector<Card> hand) = 0;
  virtual Task<void> dealEnded(DealOutcome outcome) = 0;
  virtual Task<void> dealScored(const HandRecord& record) = 0;
  virtual Task<void> matchFinished(const MatchResult& result) = 0;
};

}  // namespace vellisar
