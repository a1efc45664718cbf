#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/task.h"
#include "game/decision_kind.h"
#include "game/decision_log.h"
#include "game/replay_cursor.h"
#include "game/seat_player.h"

namespace vellisar {

// Answers from the stored decisions while the cursor has any, at once and without asking its
// inner seat (so no prompt shows for a replayed answer), then asks the inner seat. Every answer,
// stored or live, is written into the log again in its normalised form, so a replayed deal
// rebuilds the log it was resumed from.
class ReplayingSeatPlayer : public SeatPlayer {
 public:
  ReplayingSeatPlayer(SeatPlayer& inner, ReplayCursor& cursor, DecisionLog& log)
      : inner_(inner), cursor_(cursor), log_(log) {}

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;
  Task<bool> claim(ClaimRequest request) override;

  // The one step behind every operation. A divergence, or a stored value its decoder refuses,
  // fails the operation.
  template <typename T>
  Task<T> decide(DecisionKind kind, std::function<Task<T>()> ask,
                 T (*decode)(const nlohmann::ordered_json&),
                 nlohmann::ordered_json (*encode)(const T&)) {
    const std::optional<Decision> stored = cursor_.take(kind);
    if (stored) {
      T answer = decode(stored->value);
      log_.append({kind, encode(answer)});
      co_return answer;
    }
    T answer = co_await ask();
    log_.append({kind, encode(answer)});
    co_return answer;
  }

 private:
  SeatPlayer& inner_;
  ReplayCursor& cursor_;
  DecisionLog& log_;
};

}  // namespace vellisar
