/*
 * Each operation only binds its question to a kind, a live ask and a decoder and encoder pair;
 * `decide` then chooses between the stored answer and the inner seat. The ask captures `this`, so
 * the player must outlive the task it returns.
 */
#include "game/replaying_seat_player.h"

#include "game/decision_codecs.h"

namespace vellisar {

// Each ask holds its request by value, so it is still there when the cursor runs out.

Task<AuctionCall> ReplayingSeatPlayer::bid(BidRequest request) {
  // The answer type is spelled out because it cannot be deduced from a lambda passed as a
  // `std::function`.
  return decide<AuctionCall>(
      DecisionKind::bid, [this, request]() { return inner_.bid(request); }, decodeAuctionCall,
      encodeAuctionCall);
}

Task<bool> ReplayingSeatPlayer::distribute(DistributionRequest request) {
  return decide<bool>(
      DecisionKind::distribute, [this, request]() { return inner_.distribute(request); },
      decodeBool, encodeBool);
}

Task<bool> ReplayingSeatPlayer::hiddenGame(HiddenGameRequest request) {
  return decide<bool>(
      DecisionKind::hiddenGame, [this, request]() { return inner_.hiddenGame(request); },
      decodeBool, encodeBool);
}

Task<bool> ReplayingSeatPlayer::unhide(UnhideRequest request) {
  return decide<bool>(
      DecisionKind::unhide, [this, request]() { return inner_.unhide(request); }, decodeBool,
      encodeBool);
}

// Shares its request type with `distribute`; the kind keeps a stored answer to one from serving
// the other.
Task<std::vector<CardGift>> ReplayingSeatPlayer::discard(DistributionRequest request) {
  return decide<std::vector<CardGift>>(
      DecisionKind::discard, [this, request]() { return inner_.discard(request); }, decodeGifts,
      encodeGifts);
}

// A stored raise of none still counts as an answer: `decide` tests whether a decision was found,
// not whether its value is empty.
Task<std::optional<Points>> ReplayingSeatPlayer::raise(RaiseRequest request) {
  return decide<std::optional<Points>>(
      DecisionKind::raise, [this, request]() { return inner_.raise(request); }, decodeRaise,
      encodeRaise);
}

Task<CardPlay> ReplayingSeatPlayer::play(PlayContext context) {
  return decide<CardPlay>(
      DecisionKind::play, [this, context]() { return inner_.play(context); }, decodePlay,
      encodePlay);
}

Task<bool> ReplayingSeatPlayer::claim(ClaimRequest request) {
  return decide<bool>(
      DecisionKind::claim, [this, request]() { return inner_.claim(request); }, decodeBool,
      encodeBool);
}

}  // namespace vellisar
