#pragma once
#include <array>
#include <cstdint>

#include "game/agreements.h"

namespace vellisar {

// The marker of an empty seat, card or suit slot in the rollout's compact fields.
inline constexpr int kNone = -1;

// Four 6-bit suit masks: bit r of entry s is the card of suit s and rank order r.
using SuitMasks = std::array<int, 4>;
using SeatMasks = std::array<SuitMasks, 3>;

// The house rules that change what the rollout may play or score.
struct SimRules {
  bool trumpsFromFirstMoveEnabled = false;
  bool forbidLeadingBorrowedTrump = false;
  bool mustTrumpWhenVoid = false;
  bool fourAcesLeadBonus = false;

  static SimRules fromAgreements(const Agreements& rules);
  bool operator==(const SimRules&) const = default;
};

// The move codes open to a seat, without allocating: at most one per card.
struct MoveList {
  std::array<std::int8_t, 24> codes{};
  int size = 0;

  const std::int8_t* begin() const { return codes.data(); }
  const std::int8_t* end() const { return codes.data() + size; }
  int operator[](int i) const { return codes[i]; }
  bool empty() const { return size == 0; }
  void push(int code) { codes[size++] = static_cast<std::int8_t>(code); }
};

// What one apply changed, for its undo.
struct MoveUndo {
  int seat = 0;
  int rank = 0;
  int suit = 0;
  int previousTrump = kNone;
  int previousTrumpDeclarer = kNone;
  int marriageAdded = 0;
  int fourAcesAdded = 0;
  bool completedTrick = false;
  int winner = kNone;
  int winnerPoints = 0;
  int previousLeader = 0;
  std::array<int, 3> previousTrickCards{kNone, kNone, kNone};
};

// One complete-information position of the trick play, changed in place by apply and restored by
// undo. Its rules are simpler than the engine's: no duty to beat, and a marriage can be declared
// by any lead of a king or queen whose partner is held, once declarations are open.
struct RolloutState {
  SeatMasks hands{};
  SimRules rules;
  int contract = 0;
  int declarer = 0;
  std::array<int, 3> trickPoints{};
  std::array<int, 3> marriagePoints{};                 // marriages and the four-aces bonus
  std::array<int, 3> trickCards{kNone, kNone, kNone};  // card codes on the current trick
  int leader = 0;
  int tricksDone = 0;
  int trump = kNone;
  int trumpDeclarer = kNone;

  // The first seat from the leader on without a card on the trick.
  int seatToMove() const;
  int cardsLeft() const;
  bool isOver() const { return cardsLeft() == 0; }
  // In suit order, by rank within a suit.
  MoveList legalMoves() const;
  // The move must be one of legalMoves.
  MoveUndo apply(int move);
  // The undo of the latest apply not yet undone.
  void undo(const MoveUndo& u);
  // The winner of the full trick on the table.
  int trickWinner() const;

  bool operator==(const RolloutState&) const = default;
};

}  // namespace vellisar
