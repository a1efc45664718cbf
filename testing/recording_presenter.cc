/*
 * Turns presenter calls into lines of text in events, in the order they are recorded. The
 * task-returning methods format their arguments and hand the line to record(), which appends it
 * and finishes without waiting. setRunningTotals() returns no task, so it appends its line
 * directly and also keeps the latest totals. Tests compare these strings, so a change of wording,
 * spacing or argument order breaks their expectations.
 */
#include "testing/recording_presenter.h"

namespace vellisar::testing {
namespace {
// Callers pass words with a leading space, since nothing is put between the parts.
std::string yesNo(bool shown, const char* yes, const char* no) { return shown ? yes : no; }
}  // namespace

// The separator goes before each card but the first, so there is none at the end. An empty list
// gives an empty string.
std::string cardsText(const std::vector<Card>& cards) {
  std::string out;
  for (Card c : cards) {
    if (!out.empty()) out += ' ';
    out += c.toString();
  }
  return out;
}

// Returns copies in recorded order. The prefix is plain text, not a whole word: "talon" finds both
// talonShown and talonTaken lines, and an empty prefix finds everything.
std::vector<std::string> RecordingPresenter::eventsStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (std::string_view(e).starts_with(prefix)) out.push_back(e);
  }
  return out;
}

// The line is taken by value so that the coroutine owns it; a reference to a caller's temporary
// could dangle once the caller's expression ends.
Task<void> RecordingPresenter::record(std::string line) {
  events.push_back(std::move(line));
  co_return;
}

// The member holds only the latest totals, while events keeps the history: {100, 50, 0} adds
// "setRunningTotals 100 50 0".
void RecordingPresenter::setRunningTotals(const std::array<Points, 3>& totals) {
  runningTotals = totals;
  events.push_back("setRunningTotals " + std::to_string(totals[0]) + " " +
                   std::to_string(totals[1]) + " " + std::to_string(totals[2]));
}

Task<void> RecordingPresenter::dealStarted(const Deal&, int firstBidder) {
  return record("dealStarted " + std::to_string(firstBidder));
}
Task<void> RecordingPresenter::goldenDealAnnounced() { return record("goldenDealAnnounced"); }
Task<void> RecordingPresenter::bidMade(int seat, AuctionCall call) {
  return record("bidMade " + std::to_string(seat) + " " + call.toString());
}
Task<void> RecordingPresenter::auctionWon(int declarer, Points contract) {
  return record("auctionWon " + std::to_string(declarer) + " " + std::to_string(contract));
}
Task<void> RecordingPresenter::darkGameChosen(int declarer, Points contract) {
  return record("darkGameChosen " + std::to_string(declarer) + " " + std::to_string(contract));
}
// The cards are listed even when shown is false, so a test can check a hidden talon too.
Task<void> RecordingPresenter::talonShown(std::vector<Card> widow, bool shown) {
  return record("talonShown " + cardsText(widow) + yesNo(shown, " shown", " hidden"));
}
Task<void> RecordingPresenter::backedOutOfDark(int declarer, Points contract, bool reopens) {
  return record("backedOutOfDark " + std::to_string(declarer) + " " + std::to_string(contract) +
                yesNo(reopens, " reopens", " keeps"));
}
Task<void> RecordingPresenter::talonTaken(int declarer) {
  return record("talonTaken " + std::to_string(declarer));
}
Task<void> RecordingPresenter::redeal(int declarer) {
  return record("redeal " + std::to_string(declarer));
}
Task<void> RecordingPresenter::gaveUp(int declarer, Points contract) {
  return record("gaveUp " + std::to_string(declarer) + " " + std::to_string(contract));
}
// The giver comes first, then the receiver: "cardGiven 0 2 A♥ hidden" is seat 0 giving to seat 2.
Task<void> RecordingPresenter::cardGiven(int declarer, int receiver, Card card, bool shown) {
  return record("cardGiven " + std::to_string(declarer) + " " + std::to_string(receiver) + " " +
                card.toString() + yesNo(shown, " shown", " hidden"));
}
// The old contract precedes the new one, as in "contractRaised 1 100 120".
Task<void> RecordingPresenter::contractRaised(int declarer, Points oldContract,
                                              Points newContract) {
  return record("contractRaised " + std::to_string(declarer) + " " + std::to_string(oldContract) +
                " " + std::to_string(newContract));
}
Task<void> RecordingPresenter::announceContract(int tricksPlayed) {
  return record("announceContract " + std::to_string(tricksPlayed));
}
Task<void> RecordingPresenter::cardPlayed(int seat, Card card, const Trick&) {
  return record("cardPlayed " + std::to_string(seat) + " " + card.toString());
}
Task<void> RecordingPresenter::marriageDeclared(int seat, Suit suit, Points points) {
  return record("marriageDeclared " + std::to_string(seat) + " " + toString(suit) + " " +
                std::to_string(points));
}
Task<void> RecordingPresenter::fourAcesLed(int seat) {
  return record("fourAcesLed " + std::to_string(seat));
}
Task<void> RecordingPresenter::trickTaken(int winner, Points trickPoints) {
  return record("trickTaken " + std::to_string(winner) + " " + std::to_string(trickPoints));
}
Task<void> RecordingPresenter::remainingTricksClaimed(int claimer, std::vector<Card> hand) {
  return record("remainingTricksClaimed " + std::to_string(claimer) + " " + cardsText(hand));
}
Task<void> RecordingPresenter::dealEnded(DealOutcome outcome) {
  std::string line =
      "dealEnded " + std::to_string(outcome.declarerSeat) + " " + std::to_string(outcome.contract);
  // The flags are independent and keep this order: a redealt hidden game gives "dealEnded 0 100
  // redealt hidden", and with no flag the line ends at the contract.
  if (outcome.redealt) line += " redealt";
  if (outcome.distributed) line += " distributed";
  if (outcome.hiddenGame) line += " hidden";
  return record(line);
}
// The parameter stays unnamed here: calling it record, as the declaration does, would hide the
// method record(). Only the fact of the call is logged, not the scores.
Task<void> RecordingPresenter::dealScored(const HandRecord&) { return record("dealScored"); }
Task<void> RecordingPresenter::matchFinished(const MatchResult&) { return record("matchFinished"); }

}  // namespace vellisar::testing
