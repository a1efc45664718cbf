/*
 * Converts the requests and bid events that arrive from the server into the structures the local
 * game code works with. Each request converter builds a fresh result from one message, and those
 * that need the table's rules take them from the caller, not from the message. Single seat numbers
 * pass through localSeat and per-seat lists through toSeatArray. A bad seat throws before the
 * result is returned, so the caller never receives a half-filled request. The functions keep no
 * state between calls and can run in any order.
 */
#include "online/local_requests.h"

#include <algorithm>
#include <string>

namespace vellisar {
namespace {

// Accepts seats 0 to 2 and throws SeatListError for the rest. The range is checked on the 64-bit
// value, before the cast, so that a huge number cannot be cut down to a valid-looking seat.
int localSeat(int64_t seat) {
  if (seat < 0 || seat > 2) throw SeatListError("seat out of range: " + std::to_string(seat));
  return static_cast<int>(seat);
}

}  // namespace

BidRequest toBidRequest(const ServerBidRequest& r, const Agreements& rules) {
  BidRequest out;
  out.seat = localSeat(r.seat);
  out.hand = shareCards(r.hand);
  out.currentHigh = r.currentHigh;
  out.rules = rules;
  out.mustOpen = r.mustOpen;
  out.runningScores = toSeatArray<Points>(r.runningScores, "runningScores");
  out.onBarrel = toSeatArray<bool>(r.onBarrel, "onBarrel");
  out.goldenDeal = r.goldenDeal;
  return out;
}

HiddenGameRequest toHiddenGameRequest(const ServerHiddenGameRequest& r, const Agreements& rules) {
  HiddenGameRequest out;
  out.seat = localSeat(r.seat);
  out.hand = shareCards(r.hand);
  out.contract = r.contract;
  out.hiddenContract = r.hiddenContract;
  out.onBarrel = r.onBarrel;
  out.rules = rules;
  out.runningScores = toSeatArray<Points>(r.runningScores, "runningScores");
  return out;
}

UnhideRequest toUnhideRequest(const ServerUnhideRequest& r, const Agreements& rules) {
  UnhideRequest out;
  out.seat = localSeat(r.seat);
  out.hand = shareCards(r.hand);
  out.widow = r.widow;
  out.hiddenContract = r.hiddenContract;
  out.auctionContract = r.auctionContract;
  out.reopensAuction = r.reopensAuction;
  out.rules = rules;
  out.runningScores = toSeatArray<Points>(r.runningScores, "runningScores");
  return out;
}

DistributionRequest toDistributionRequest(const ServerDistributionRequest& r,
                                          const Agreements& rules) {
  DistributionRequest out;
  out.hand = shareCards(r.hand);
  out.seat = localSeat(r.seat);
  // Checked before the indexing below, which would read past the end of a shorter list.
  if (r.opponents.size() != 2) {
    throw SeatListError("opponents: expected two seats, got " + std::to_string(r.opponents.size()));
  }
  out.opponents = {localSeat(r.opponents[0]), localSeat(r.opponents[1])};
  // Puts the lower seat first whatever order the server sent: 2, 1 becomes 1, 2.
  std::sort(out.opponents.begin(), out.opponents.end());  // rotation may swap them
  out.contract = r.contract;
  out.rules = rules;
  out.onBarrel = toSeatArray<bool>(r.onBarrel, "onBarrel");
  out.goldenDeal = r.goldenDeal;
  out.runningScores = toSeatArray<Points>(r.runningScores, "runningScores");
  out.distributionCounts = toSeatArray<int>(r.distributionCounts, "distributionCounts");
  return out;
}

RaiseRequest toRaiseRequest(const ServerRaiseRequest& r, const Agreements& rules) {
  RaiseRequest out;
  out.hand = shareCards(r.hand);
  out.contract = r.contract;
  out.rules = rules;
  out.minimum = r.minimum;
  return out;
}

ClaimRequest toClaimRequest(const ServerClaimRequest& r) {
  return ClaimRequest{static_cast<int>(r.tricksLeft)};
}

PlayContext toPlayContext(const ServerPlayRequest& r, const Agreements& rules) {
  PlayContext out;
  out.seat = localSeat(r.seat);
  out.hand = shareCards(r.hand);
  out.trick.leader = localSeat(r.trickLeader);
  out.trick.trump = r.trump;
  // Plays are added in the order of the message, and a bad seat in one of them rejects the whole
  // request.
  for (const TrickPlayEntry& play : r.trickPlays)
    out.trick.addPlay(localSeat(play.seat), play.card);
  out.rules = rules;
  out.runningScores = toSeatArray<Points>(r.runningScores, "runningScores");
  out.onBarrel = toSeatArray<bool>(r.onBarrel, "onBarrel");
  out.goldenDeal = r.goldenDeal;
  out.hiddenGame = r.hiddenGame;
  out.bids = toSeatArray<Points>(r.bids, "bids");
  out.declaredMarriages = toSeatArray<Points>(r.declaredMarriages, "declaredMarriages");
  out.legalCards = r.legalCards;
  out.declarableMarriages.assign(r.declarableMarriages.begin(), r.declarableMarriages.end());
  out.trickPoints = toSeatArray<Points>(r.trickPoints, "trickPoints");
  out.marriagePoints = toSeatArray<Points>(r.marriagePoints, "marriagePoints");
  out.contract = r.contract;
  out.declarerSeat = localSeat(r.declarerSeat);
  // Without a trump declarer in the message the field keeps its default; a seat that is present
  // must be in range.
  if (r.trumpDeclarerSeat) out.trumpDeclarerSeat = localSeat(*r.trumpDeclarerSeat);

  auto belief = std::make_shared<CardBelief>(CardBelief::forSeat(out.seat));
  for (const Card card : r.hand) {
    belief->markKnown(out.seat, rankOrder(card.rank), suitIndex(card.suit));
  }
  const int size = static_cast<int>(r.hand.size());
  // The player's own total is the exact hand size, and the two others share the remaining cards
  // equally. Ten cards outside the hand give five each; eleven also give five, as the integer
  // division drops the odd one.
  for (int s = 0; s < 3; ++s) belief->total[s] = s == out.seat ? size : (kCardCount - size) / 2;
  // Copied after the hand has been marked, and before the move below leaves the local pointer
  // null.
  out.unseenPool = belief->pool;
  out.belief = std::move(belief);
  return out;
}

// A pass takes precedence: the event's value is then ignored.
AuctionCall bidFromEvent(const BidEvent& event) {
  return event.pass ? AuctionCall::passCall() : AuctionCall::bid(event.value);
}

}  // namespace vellisar
