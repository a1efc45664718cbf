#include "game/recording_seat_player.h"

#include "game/decision_codecs.h"

namespace vellisar {

Task<AuctionCall> RecordingSeatPlayer::bid(BidRequest request) {
  co_return record(DecisionKind::bid, co_await inner_.bid(std::move(request)), encodeAuctionCall);
}

Task<bool> RecordingSeatPlayer::distribute(DistributionRequest request) {
  co_return record(DecisionKind::distribute, co_await inner_.distribute(std::move(request)),
                   encodeBool);
}

Task<bool> RecordingSeatPlayer::hiddenGame(HiddenGameRequest request) {
  co_return record(DecisionKind::hiddenGame, co_await inner_.hiddenGame(std::move(request)),
                   encodeBool);
}

Task<bool> RecordingSeatPlayer::unhide(UnhideRequest request) {
  co_return record(DecisionKind::unhide, co_await inner_.unhide(std::move(request)), encodeBool);
}

Task<std::vector<CardGift>> RecordingSeatPlayer::discard(DistributionRequest request) {
  co_return record(DecisionKind::discard, co_await inner_.discard(std::move(request)), encodeGifts);
}

Task<std::optional<Points>> RecordingSeatPlayer::raise(RaiseRequest request) {
  co_return record(DecisionKind::raise, co_await inner_.raise(std::move(request)), encodeRaise);
}

Task<CardPlay> RecordingSeatPlayer::play(PlayContext context) {
  co_return record(DecisionKind::play, co_await inner_.play(std::move(context)), encodePlay);
}

Task<bool> RecordingSeatPlayer::claim(ClaimRequest request) {
  co_return record(DecisionKind::claim, co_await inner_.claim(std::move(request)), encodeBool);
}

}  // namespace vellisar
