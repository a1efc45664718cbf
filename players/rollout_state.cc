#include "players/rollout_state.h"

#include <bit>

namespace vellisar {
namespace {

constexpr int kMarriageValues[] = {40, 60, 80, 100};
constexpr int kCardPoints[] = {0, 2, 3, 4, 10, 11};
constexpr int kKingAndQueen = (1 << 2) | (1 << 3);
constexpr int kAce = 5;

int popcount(int mask) { return std::popcount(static_cast<unsigned>(mask)); }

}  // namespace

SimRules SimRules::fromAgreements(const Agreements& rules) {
  return {rules.trumpsFromFirstMoveEnabled, rules.forbidLeadingBorrowedTrump,
          rules.mustTrumpWhenVoid, rules.fourAcesLeadBonus};
}

int RolloutState::seatToMove() const {
  for (int i = 0; i < 3; ++i) {
    const int s = (leader + i) % 3;
    if (trickCards[s] == kNone) return s;
  }
  return leader;
}

int RolloutState::cardsLeft() const {
  int n = 0;
  for (const SuitMasks& hand : hands) {
    for (int mask : hand) n += popcount(mask);
  }
  return n;
}

MoveList RolloutState::legalMoves() const {
  const int seat = seatToMove();
  const SuitMasks& hand = hands[seat];
  const bool leading = trickCards[leader] == kNone;
  int allowed = 0;  // bit s: suit s may be played
  for (int s = 0; s < 4; ++s) {
    if (hand[s] != 0) allowed |= 1 << s;
  }
  if (leading) {
    if (rules.forbidLeadingBorrowedTrump && trump != kNone && seat != trumpDeclarer &&
        (allowed & ~(1 << trump)) != 0) {
      allowed &= ~(1 << trump);
    }
  } else {
    const int led = trickCards[leader] / 6;
    if (hand[led] != 0) {
      allowed = 1 << led;
    } else if (rules.mustTrumpWhenVoid && trump != kNone && hand[trump] != 0) {
      allowed = 1 << trump;
    }
  }
  const bool mayDeclare = leading && (rules.trumpsFromFirstMoveEnabled || tricksDone >= 1);
  MoveList moves;
  for (int s = 0; s < 4; ++s) {
    if (!(allowed & (1 << s))) continue;
    const bool marriage = mayDeclare && (hand[s] & kKingAndQueen) == kKingAndQueen;
    for (int r = 0; r < 6; ++r) {
      if (!(hand[s] & (1 << r))) continue;
      const int code = s * 6 + r;
      moves.push(marriage && (r == 2 || r == 3) ? code + 24 : code);
    }
  }
  return moves;
}

MoveUndo RolloutState::apply(int move) {
  const bool declaring = move >= 24;
  const int card = declaring ? move - 24 : move;
  const int suit = card / 6;
  const int rank = card % 6;
  MoveUndo u;
  u.seat = seatToMove();
  u.rank = rank;
  u.suit = suit;
  u.previousTrump = trump;
  u.previousTrumpDeclarer = trumpDeclarer;
  u.previousLeader = leader;
  u.previousTrickCards = trickCards;

  SuitMasks& hand = hands[u.seat];
  if (u.seat == leader && trickCards[leader] == kNone) {
    if (declaring) {
      trump = suit;
      trumpDeclarer = u.seat;
      u.marriageAdded = kMarriageValues[suit];
    }
    if (rules.fourAcesLeadBonus && rank == kAce &&
        (rules.trumpsFromFirstMoveEnabled || tricksDone >= 1)) {
      bool allAces = true;
      for (int mask : hand) allAces = allAces && (mask & (1 << kAce));
      if (allAces) u.fourAcesAdded = 200;
    }
    marriagePoints[u.seat] += u.marriageAdded + u.fourAcesAdded;
  }
  hand[suit] &= ~(1 << rank);
  trickCards[u.seat] = card;

  if (trickCards[0] != kNone && trickCards[1] != kNone && trickCards[2] != kNone) {
    u.completedTrick = true;
    u.winner = trickWinner();
    for (int c : trickCards) u.winnerPoints += kCardPoints[c % 6];
    trickPoints[u.winner] += u.winnerPoints;
    trickCards = {kNone, kNone, kNone};
    leader = u.winner;
    ++tricksDone;
  }
  return u;
}

void RolloutState::undo(const MoveUndo& u) {
  if (u.completedTrick) {
    trickPoints[u.winner] -= u.winnerPoints;
    --tricksDone;
    leader = u.previousLeader;
  }
  trickCards = u.previousTrickCards;
  hands[u.seat][u.suit] |= 1 << u.rank;
  marriagePoints[u.seat] -= u.marriageAdded + u.fourAcesAdded;
  trump = u.previousTrump;
  trumpDeclarer = u.previousTrumpDeclarer;
}

int RolloutState::trickWinner() const {
  int best = trickCards[leader];
  int winner = leader;
  for (int i = 1; i < 3; ++i) {
    const int s = (leader + i) % 3;
    const int c = trickCards[s];
    const bool challengerTrump = c / 6 == trump;
    const bool bestTrump = best / 6 == trump;
    if ((challengerTrump && !bestTrump) || (c / 6 == best / 6 && c % 6 > best % 6)) {
      best = c;
      winner = s;
    }
  }
  return winner;
}

}  // namespace vellisar
