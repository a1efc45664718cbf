#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "game/agreements.h"
#include "game/card_belief.h"

namespace vellisar {

// The marker of an empty seat, card or suit slot in the rollout's compact fields.
inline constexpr int kNone = -1;

// Four 6-bit suit masks: bit r of entry s is the card of suit s and rank order r.
using SuitMasks = std::array<int, 4>;
using SeatMasks = std::array<SuitMasks, 3>;
static_assert(sizeof(SeatMasks) == 48);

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
  bool isOver() const {
    std::uint64_t words[6];  // the twelve masks, two to a word
    std::memcpy(words, hands.data(), sizeof words);
    return (words[0] | words[1] | words[2] | words[3] | words[4] | words[5]) == 0;
  }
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

// The moves of a rollout run millions of times a second: they are inline so that a search
// inlines them into its own loops.
namespace rollout_detail {

inline constexpr int kMarriageValues[] = {40, 60, 80, 100};
inline constexpr int kAce = 5;
inline constexpr std::uint32_t kQueenOfEverySuit = 1u << 2 | 1u << 8 | 1u << 14 | 1u << 20;

// The card codes of one suit.
constexpr std::uint32_t suitCards(int suit) { return 63u << (suit * 6); }
inline constexpr std::array<std::int8_t, 256> kBitsInByte = [] {
  std::array<std::int8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = static_cast<std::int8_t>((b & 1) + (b >> 1 & 1) + (b >> 2 & 1) + (b >> 3 & 1) +
                                    (b >> 4 & 1) + (b >> 5 & 1) + (b >> 6 & 1) + (b >> 7 & 1));
  return t;
}();
// By suit + 1: the cards of the suit, none for kNone.
inline constexpr std::uint32_t kSuitCardsOrNone[5] = {0, suitCards(0), suitCards(1), suitCards(2),
                                                      suitCards(3)};

// By card code (suit x 6 + rank): divisions by six are the hottest arithmetic of a rollout.
struct CodeTables {
  std::array<std::int8_t, 24> suit{};
  std::array<std::int8_t, 24> rank{};
  std::array<std::int8_t, 24> points{};
};
inline constexpr CodeTables kCodes = [] {
  constexpr int kCardPoints[] = {0, 2, 3, 4, 10, 11};
  CodeTables t;
  for (int c = 0; c < 24; ++c) {
    t.suit[c] = static_cast<std::int8_t>(c / 6);
    t.rank[c] = static_cast<std::int8_t>(c % 6);
    t.points[c] = static_cast<std::int8_t>(kCardPoints[c % 6]);
  }
  return t;
}();

}  // namespace rollout_detail

inline int RolloutState::seatToMove() const {
  // Cards go on a trick from its leader on, so their count picks the seat; it needs no load that
  // waits for the leader.
  const int onTrick =
      (trickCards[0] != kNone) + (trickCards[1] != kNone) + (trickCards[2] != kNone);
  const int seat = leader + onTrick;
  return seat >= 3 ? seat - 3 : seat;
}

[[gnu::always_inline]] inline MoveList RolloutState::legalMoves() const {
  using rollout_detail::suitCards;
  const int seat = seatToMove();
  const SuitMasks& hand = hands[seat];
  // The hand as one mask of card codes, so that the moves come out in code order.
  const std::uint32_t cards =
      static_cast<std::uint32_t>(hand[0]) | static_cast<std::uint32_t>(hand[1]) << 6 |
      static_cast<std::uint32_t>(hand[2]) << 12 | static_cast<std::uint32_t>(hand[3]) << 18;
  const bool leading = trickCards[leader] == kNone;
  std::uint32_t playable = cards;
  std::uint32_t declaring = 0;
  if (leading) {
    // Bitwise rather than short-circuit tests: the rules and the trump change from deal to deal.
    const std::uint32_t others = cards & ~rollout_detail::kSuitCardsOrNone[trump + 1];
    const bool forbidden = rules.forbidLeadingBorrowedTrump & (seat != trumpDeclarer) &
                           (others != cards) & (others != 0);
    playable = forbidden ? others : cards;
    // A held marriage's king and queen are listed only as their declaring codes.
    const std::uint32_t queens = cards & (cards >> 1) & rollout_detail::kQueenOfEverySuit;
    const bool open = rules.trumpsFromFirstMoveEnabled | (tricksDone >= 1);
    declaring = (queens | queens << 1) & (0u - static_cast<std::uint32_t>(open));
  } else {
    // Masks rather than branches: which of the three applies is as good as random.
    const std::uint32_t led = cards & suitCards(rollout_detail::kCodes.suit[trickCards[leader]]);
    const std::uint32_t trumps =
        rules.mustTrumpWhenVoid ? cards & rollout_detail::kSuitCardsOrNone[trump + 1] : 0;
    const std::uint32_t noLed = 0u - static_cast<std::uint32_t>(led == 0);
    const std::uint32_t noTrumps = 0u - static_cast<std::uint32_t>(trumps == 0);
    playable = led | (noLed & (trumps | (noTrumps & cards)));
  }
  // The count by table, so that a caller's choice among the moves need not wait for the list.
  MoveList moves;
  moves.size = rollout_detail::kBitsInByte[playable & 255] +
               rollout_detail::kBitsInByte[playable >> 8 & 255] +
               rollout_detail::kBitsInByte[playable >> 16 & 255];
  // A hand holds at most eight cards in play: eight steps without a branch whose way depends on
  // the hand, then any rest. A step past the last card writes a code beyond the list's size.
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const int code = std::countr_zero(playable | 1u << 24);
    moves.codes[i] = static_cast<std::int8_t>(code + static_cast<int>(declaring >> code & 1) * 24);
    playable &= playable - 1;
  }
  for (int n = 8; playable != 0; playable &= playable - 1) {
    const int code = std::countr_zero(playable);
    moves.codes[n++] =
        static_cast<std::int8_t>(code + static_cast<int>(declaring >> code & 1) * 24);
  }
  return moves;
}

[[gnu::always_inline]] inline MoveUndo RolloutState::apply(int move) {
  const bool declaring = move >= 24;
  const int card = declaring ? move - 24 : move;
  const int suit = rollout_detail::kCodes.suit[card];
  const int rank = rollout_detail::kCodes.rank[card];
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
      u.marriageAdded = rollout_detail::kMarriageValues[suit];
    }
    const bool fourAces =
        rules.fourAcesLeadBonus & (rank == rollout_detail::kAce) &
        (rules.trumpsFromFirstMoveEnabled | (tricksDone >= 1)) &
        ((hand[0] & hand[1] & hand[2] & hand[3] & (1 << rollout_detail::kAce)) != 0);
    u.fourAcesAdded = fourAces * 200;
    marriagePoints[u.seat] += u.marriageAdded + u.fourAcesAdded;
  }
  hand[suit] &= ~(1 << rank);
  trickCards[u.seat] = card;

  if ((trickCards[0] | trickCards[1] | trickCards[2]) >= 0) {  // no place is kNone
    u.completedTrick = true;
    u.winner = trickWinner();
    u.winnerPoints = rollout_detail::kCodes.points[trickCards[0]] +
                     rollout_detail::kCodes.points[trickCards[1]] +
                     rollout_detail::kCodes.points[trickCards[2]];
    trickPoints[u.winner] += u.winnerPoints;
    trickCards = {kNone, kNone, kNone};
    leader = u.winner;
    ++tricksDone;
  }
  return u;
}

inline void RolloutState::undo(const MoveUndo& u) {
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

inline int RolloutState::trickWinner() const {
  // The highest trump on the trick takes it, else the highest card of the suit led: one mask of
  // the three cards and its top bit, without a branch on the cards.
  const std::uint32_t onTable = 1u << trickCards[0] | 1u << trickCards[1] | 1u << trickCards[2];
  const std::uint32_t trumps = onTable & rollout_detail::kSuitCardsOrNone[trump + 1];
  const std::uint32_t led =
      onTable & rollout_detail::suitCards(rollout_detail::kCodes.suit[trickCards[leader]]);
  const std::uint32_t anyTrump = 0u - static_cast<std::uint32_t>(trumps != 0);
  const int top = std::bit_width((trumps & anyTrump) | (led & ~anyTrump)) - 1;
  const int notFirst = top != trickCards[0];
  return notFirst + (notFirst & (top != trickCards[1]));
}

}  // namespace vellisar
