#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/notifier.h"
#include "game/agreements.h"
#include "game/hand_record.h"
#include "l10n/name_gender.h"

namespace vellisar {

// A process-wide slot that the running table screen fills with one of its operations and
// empties when it goes. A screen empties it only while it still holds its own operation, so a
// table that replaced another is not emptied by the old one's removal.
template <typename Signature>
class TableSlot {
 public:
  using Operation = std::function<Signature>;
  using Token = uint64_t;

  Token set(Operation operation) {
    operation_ = std::move(operation);
    return ++token_;
  }
  void clear(Token token) {
    if (token == token_) operation_ = nullptr;
  }
  bool isSet() const { return static_cast<bool>(operation_); }
  // Empty while no table offers it.
  const Operation& operation() const { return operation_; }

 private:
  Operation operation_;
  Token token_ = 0;
};

// The score history of a running table: its hands, oldest first, its seat names and the
// agreements it plays under.
struct ScoreLogRecord {
  std::vector<HandRecord> hands;
  std::array<std::string, 3> seatNames;
  Agreements agreements;
  SeatGenders seatGenders{};
};

// Through it the running table, single-player or online, offers its score history; the
// operation gives none while the screen has no table game.
TableSlot<std::optional<ScoreLogRecord>()>& currentScoreLogSource();

// Through it the running single-player table offers to drop its game: the game stops at once
// and its hooks never save again, so a saved game deleted afterwards stays deleted.
TableSlot<void()>& currentGameDrop();

// True while a network match runs; the lobby sets it, the root menu listens.
Observable<bool>& onlineMatchActive();

}  // namespace vellisar
