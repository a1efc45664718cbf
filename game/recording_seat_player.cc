/*
 * Each operation awaits the inner seat and hands the answer to `record` with its kind and encoder,
 * which logs it before the engine resumes with it. An exception from the inner seat leaves at the
 * `co_await`, so `record` is not reached. Kind and encoder must match those in
 * `ReplayingSeatPlayer`, which reads these entries back.
 */
#include "game/recording_seat_player.h"

#include "game/decision_codecs.h"

namespace vellisar {

Task<AuctionCall> RecordingSeatPlayer::bid(BidRequest request) {
  auto answer = co_await inner_.bid(std::move(request));
  co_return record(DecisionKind::bid, std::move(answer), encodeAuctionCall);
}

Task<bool> RecordingSeatPlayer::distribute(DistributionRequest request) {
  auto answer = co_await inner_.distribute(std::move(request));
  co_return record(DecisionKind::distribute, std::move(answer), encodeBool);
}

Task<bool> RecordingSeatPlayer::hiddenGame(HiddenGameRequest request) {
  auto answer = co_await inner_.hiddenGame(std::move(request));
  co_return record(DecisionKind::hiddenGame, std::move(answer), encodeBool);
}

Task<bool> RecordingSeatPlayer::unhide(UnhideRequest request) {
  auto answer = co_await inner_.unhide(std::move(request));
  co_return record(DecisionKind::unhide, std::move(answer), encodeBool);
}

// Takes the same request type as `distribute`, so only the kind tells the two answers apart in the
// log.
Task<std::vector<CardGift>> RecordingSeatPlayer::discard(DistributionRequest request) {
  auto answer = co_await inner_.discard(std::move(request));
  co_return record(DecisionKind::discard, std::move(answer), encodeGifts);
}

// An answer of none is logged too, so that a replay finds an entry for this question.
Task<std::optional<Points>> RecordingSeatPlayer::raise(RaiseRequest request) {
  auto answer = co_await inner_.raise(std::move(request));
  co_return record(DecisionKind::raise, std::move(answer), encodeRaise);
}

Task<CardPlay> RecordingSeatPlayer::play(PlayContext context) {
  auto answer = co_await inner_.play(std::move(context));
  co_return record(DecisionKind::play, std::move(answer), encodePlay);
}

Task<bool> RecordingSeatPlayer::claim(ClaimRequest request) {
  auto answer = co_await inner_.claim(std::move(request));
  co_return record(DecisionKind::claim, std::move(answer), encodeBool);
}

}  // namespace vellisar
