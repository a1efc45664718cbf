#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/decision_kind.h"
#include "game/decision_log.h"
#include "game/seat_player.h"

namespace vellisar {

// Asks its inner seat and writes every answer into the log before the engine sees it, so the
// log's listener has saved the answer by then. An error of the inner seat passes through
// unrecorded.
class RecordingSeatPlayer : public SeatPlayer {
 public:
  RecordingSeatPlayer(SeatPlayer& inner, DecisionLog& log) : inner_(inner), log_(log) {}

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;
  Task<bool> claim(ClaimRequest request) override;

  // Appends the encoded answer to the log and returns the answer unchanged.
  template <typename T>
  T record(DecisionKind kind, T answer, nlohmann::ordered_json (*encode)(const T&)) {
    log_.append({kind, encode(answer)});
    return answer;
  }

 private:
  SeatPlayer& inner_;
  DecisionLog& log_;
};

}  // namespace vellisar
