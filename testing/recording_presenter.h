#pragma once
#include <string>
#include <vector>

#include "game/match_presenter.h"

namespace vellisar::testing {

// A presenter that completes every step at once and lists the calls, one line each, such as
// "bidMade 1 bid 100", "auctionWon 0 105" or "cardPlayed 2 A♥", so tests can check the exact
// order of what a deal shows.
class RecordingPresenter : public MatchPresenter {
 public:
  std::vector<std::string> events;
  std::array<Points, 3> runningTotals{};

  // The recorded lines that start with `prefix`.
  std::vector<std::string> eventsStartingWith(std::string_view prefix) const;

  void setRunningTotals(const std::array<Points, 3>& totals) override;
  Task<void> dealStarted(const Deal& deal, int firstBidder) override;
  Task<void> goldenDealAnnounced() override;
  Task<void> bidMade(int seat, AuctionCall call) override;
  Task<void> auctionWon(int declarer, Points contract) override;
  Task<void> darkGameChosen(int declarer, Points contract) override;
  Task<void> talonShown(std::vector<Card> widow, bool shown) override;
  Task<void> backedOutOfDark(int declarer, Points contract, bool reopens) override;
  Task<void> talonTaken(int declarer) override;
  Task<void> redeal(int declarer) override;
  Task<void> gaveUp(int declarer, Points contract) override;
  Task<void> cardGiven(int declarer, int receiver, Card card, bool shown) override;
  Task<void> contractRaised(int declarer, Points oldContract, Points newContract) override;
  Task<void> announceContract(int tricksPlayed) override;
  Task<void> cardPlayed(int seat, Card card, const Trick& trick) override;
  Task<void> marriageDeclared(int seat, Suit suit, Points points) override;
  Task<void> fourAcesLed(int seat) override;
  Task<void> trickTaken(int winner, Points trickPoints) override;
  Task<void> remainingTricksClaimed(int claimer, std::vector<Card> hand) override;
  Task<void> dealEnded(DealOutcome outcome) override;
  Task<void> dealScored(const HandRecord& record) override;
  Task<void> matchFinished(const MatchResult& result) override;

 private:
  Task<void> record(std::string line);
};

// "A♥ 10♣"
std::string cardsText(const std::vector<Card>& cards);

}  // namespace vellisar::testing
