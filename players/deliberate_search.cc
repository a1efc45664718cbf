/*
 * Chooses a card for one seat by giving the unseen cards to the other two seats in each possible
 * way, playing each such world out, and summing what each first card scores. bestCard sets up a
 * world in the member state (hands, trick, points, trump) and calls search, which passes the turn
 * round the table through searchFrom. Each seat there picks the line best for its own score, and
 * per-seat alphas cut lines short. Once three or fewer tricks remain, control moves to routines
 * that work on local copies and return only points. Those routines must keep the same rules and
 * cut-offs as searchFrom, so a change to one belongs in the others too.
 */
#include "players/deliberate_search.h"

#include <bit>
#include <cstdint>

#include "base/errors.h"
#include "players/hand_estimate.h"

namespace vellisar {
namespace {

// Both values lie far below any ordinary score, so no cut fires against a seat whose alpha has not
// been raised yet. kInitialBest is one lower still, and the first line tried replaces it.
constexpr int kInitialAlpha = -2147478647;
constexpr int kInitialBest = -2147478648;
constexpr int kAce = 5;

// Inside the search a hand is one mask of card codes (suit x 6 + rank): its moves come out in suit
// order and by rank within a suit, as the bits go up.
using CardMask = std::uint32_t;

// Lookups by card code, built at compile time so that the search never divides. Code 7 is suit 1,
// rank 1, and its rootIndex is 1 + 4 x 1 = 5: the root arrays run rank by rank, while codes run
// suit by suit.
struct CodeTables {
  std::array<std::int8_t, 24> suit{};
  std::array<std::int8_t, 24> rank{};
  std::array<std::int8_t, 24> points{};
  std::array<std::int8_t, 24> rootIndex{};  // suit + 4 x rank
};
constexpr CodeTables kCodes = [] {
  CodeTables t;
  for (int c = 0; c < 24; ++c) {
    t.suit[c] = static_cast<std::int8_t>(c / 6);
    t.rank[c] = static_cast<std::int8_t>(c % 6);
    t.points[c] = static_cast<std::int8_t>(kRankPointsByOrder[c % 6]);
    t.rootIndex[c] = static_cast<std::int8_t>(c / 6 + 4 * (c % 6));
  }
  return t;
}();

// The suit must be 0..3. kNoSuit would give a negative shift, which is undefined, so callers test
// for a trump before they ask for its cards.
constexpr CardMask suitCards(int suit) { return 63u << (suit * 6); }
constexpr CardMask kAces = 1u << 5 | 1u << 11 | 1u << 17 | 1u << 23;
constexpr CardMask kQueens = 1u << 2 | 1u << 8 | 1u << 14 | 1u << 20;

// The kings and queens of the suits whose king and queen are both in the hand.
constexpr CardMask marriageCards(CardMask hand) {
  // Shifting right by one puts each king's bit on the queen of its suit, so the AND keeps a queen
  // only when her king is there too. With bits 2 and 3 set, bit 2 survives, and the return adds
  // bit 3 back. The queen mask also drops neighbours that are not such a pair.
  const CardMask queens = hand & (hand >> 1) & kQueens;
  return queens | queens << 1;
}

int highestRank(int mask) {
  if (mask == 0) throw StateError("mask has no set bits");
  // The width of a mask is one more than its top bit: 010010 has width 5, giving rank 4. Zero
  // would give -1, hence the throw above.
  return std::bit_width(static_cast<unsigned>(mask)) - 1;
}

// Remainders of 3 and 4 go up, smaller ones down: 98 has base 95 and remainder 3, so it becomes
// 100, while 97 becomes 95.
int roundToFive(int v) {
  const int b = v / 5 * 5;
  return v - b > 2 ? b + 5 : b;
}

// The next k-subset of 0..n-1 in lexicographic order; false after the last.
bool nextCombination(std::vector<int>& c, int n) {
  // Finds the rightmost element that can still grow, raises it, and packs the rest right behind
  // it. With n = 4, {0,3} has its 3 at the limit, so 0 becomes 1 and the result is {1,2}; {2,3} is
  // the last. An empty subset returns false at once. The elements must come in ascending order,
  // and they stay so.
  const int k = static_cast<int>(c.size());
  int i = k - 1;
  while (i >= 0 && c[i] == n - k + i) --i;
  if (i < 0) return false;
  ++c[i];
  for (int j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
  return true;
}

// By trump + 1 (none: 0) and card w, the best so far: the cards that take the trick from it, a
// trump over a non-trump or a higher card of the same suit.
constexpr std::array<std::array<CardMask, 24>, 5> kTakers = [] {
  // Row 0 stands for no trump: there trump is -1, which equals no suit, so only a higher card of
  // the same suit takes. A card of another plain suit is in no row's mask for w, which is why a
  // discard can never win a trick.
  std::array<std::array<CardMask, 24>, 5> t{};
  for (int trump = -1; trump < 4; ++trump) {
    for (int w = 0; w < 24; ++w) {
      CardMask m = 0;
      for (int c = 0; c < 24; ++c) {
        const int cs = c / 6;
        const int ws = w / 6;
        if ((cs != ws && cs == trump) || (cs == ws && c > w)) m |= 1u << c;
      }
      t[trump + 1][w] = m;
    }
  }
  return t;
}();

// Whether card c takes the trick from card w, the best so far.
[[gnu::always_inline]] inline bool takesTrick(int c, int w, int trump) {
  // Both codes must be 0..23, so a seat that has not played (kNoCard) may not be passed in.
  return kTakers[trump + 1][w] >> c & 1;
}

// The seat among leader, second and third whose card takes the trick.
[[gnu::always_inline]] inline int trickWinner(int leader, const std::array<int, 3>& cards,
                                              int trump) {
  // Two comparisons in playing order are enough, since the better of the first two cards is the
  // only one the third has to beat. The order matters: between two plain suits, the card that was
  // there first holds.
  const int second = leader == 2 ? 0 : leader + 1;
  const int third = second == 2 ? 0 : second + 1;
  const int afterSecond = takesTrick(cards[second], cards[leader], trump) ? second : leader;
  return takesTrick(cards[third], cards[afterSecond], trump) ? third : afterSecond;
}

[[gnu::always_inline]] inline int trickPoints(const std::array<int, 3>& cards) {
  return kCodes.points[cards[0]] + kCodes.points[cards[1]] + kCodes.points[cards[2]];
}

}  // namespace

DeliberateSearch::DeliberateSearch(int seat, int declarerSeat, int contract, int playStyle,
                                   const Agreements& rules)
    : seat_(seat),
      declarerSeat_(declarerSeat),
      contract_(contract),
      playStyle_(playStyle),
      forbidLeadingBorrowedTrump_(rules.forbidLeadingBorrowedTrump),
      fourAcesLeadBonus_(rules.fourAcesLeadBonus),
      mustTrumpWhenVoid_(rules.mustTrumpWhenVoid),
      trumpsFromFirstMoveEnabled_(rules.trumpsFromFirstMoveEnabled),
      roundDeclarerOwnGame_(rules.roundDeclarerOwnGame) {
  // Given whether the contract is made, every seat's score is linear in the three point totals;
  // the table holds its constant and coefficients so a leaf costs a few multiply-adds.
  for (int made = 0; made < 2; ++made) {
    // Fills one row per outcome and seat. With contract 100 and points {100,10,10}, a declarer
    // deciding in style 0 scores 4000 + 100 = 4100. In style 2, or when another seat decides, the
    // declarer also loses four times each defender's points: 4000 + 100 - 40 - 40 = 4020.
    for (int s = 0; s < 3; ++s) {
      const int e = (s + 1) % 3;
      const int f = (s + 2) % 3;
      Linear& l = scores_[made][s];
      l.weights = {0, 0, 0};
      l.weights[s] = 1;
      const bool declarer = s == declarerSeat_;
      if (s == seat_ && declarer && playStyle_ != 2) {
        l.constant = made ? 4000 : 0;
      } else if (s == seat_ && !declarer && playStyle_ == 0) {
        l.constant = 0;
      } else if (s == seat_ && !declarer && playStyle_ == 1) {
        l.constant = made ? 0 : 4000;
      } else if (s == seat_ && !declarer) {
        // The other defender's points count against this one. If the contract fails with both on
        // 15, the score is 4000 + 15 - 60 = 3955.
        const int o = e == declarerSeat_ ? f : e;
        l.constant = made ? 0 : 4000;
        l.weights[o] -= 4;
      } else if (declarer) {
        l.constant = made ? 4000 : 0;
        l.weights[e] -= 4;
        l.weights[f] -= 4;
      } else {
        // A defender who is not the deciding seat is modelled the same way in every style: its own
        // points, plus 1000 when the contract falls.
        l.constant = made ? 0 : 1000;
      }
    }
  }
}

DeliberateSearch DeliberateSearch::forContext(const PlayContext& c, int playStyle) {
  return DeliberateSearch(c.seat, c.declarerSeat, static_cast<int>(c.contract), playStyle, c.rules);
}

SolverCard DeliberateSearch::bestCard(const PlayContext& c) {
  TrickCards cards{};
  for (const TrickPlay& p : c.trick.plays)
    cards[p.seat] = SolverCard{rankOrder(p.card.rank), suitIndex(p.card.suit)};
  Totals points{};
  for (int s = 0; s < 3; ++s) points[s] = static_cast<int>(c.trickPoints[s]);
  std::optional<int> trump;
  if (c.trick.trump) trump = suitIndex(*c.trick.trump);
  // The context must carry a belief, as it is dereferenced here. Seats that have not played yet
  // are passed as empty entries.
  return bestCard(*c.belief, c.trick.leader, cards, points, c.trumpDeclarerSeat, trump);
}

SolverCard DeliberateSearch::bestCard(const CardBelief& b, int leader, const TrickCards& trickCards,
                                      const Totals& trickPoints, std::optional<int> trumpDeclarer,
                                      std::optional<int> trump) {
  nextSeat_ = (seat_ + 1) % 3;
  otherSeat_ = (seat_ + 2) % 3;
  // The number of pool cards that go to the next seat. The other seat receives all that remain, so
  // the pool must hold exactly the unknown cards of both seats.
  nextUnknown_ = b.total[nextSeat_] - b.known[nextSeat_];
  poolCards_.clear();
  for (int s = 0; s < 4; ++s)
    for (int r = 0; r < 6; ++r)
      if (b.pool[s] & (1 << r)) poolCards_.push_back({r, s});
  poolSize_ = static_cast<int>(poolCards_.size());
  // Starts at the first subset, {0, 1, ...}. nextCombination continues from there, and the dealing
  // loop relies on its ascending order.
  combination_.clear();
  for (int i = 0; i < nextUnknown_; ++i) combination_.push_back(i);
  // The totals add up over worlds, so they are cleared for each question; otherwise a second call
  // on the same object would mix in the first one's scores.
  rootTotals_ = {};
  rootTried_ = {};
  worldsSearched_ = 0;

  std::array<int, 3> cards{kNoCard, kNoCard, kNoCard};
  for (int s = 0; s < 3; ++s)
    if (trickCards[s]) cards[s] = trickCards[s]->suit * 6 + trickCards[s]->rank;
  const int d = cardsInMask(b.held[seat_][0]) + cardsInMask(b.held[seat_][1]) +
                cardsInMask(b.held[seat_][2]) + cardsInMask(b.held[seat_][3]);
  // The body runs before the first advance, so a position with nothing left to place is still
  // searched as one world. Four pool cards with two for the next seat make six worlds.
  do {
    for (int s = 0; s < 3; ++s) {
      hands_[s] = 0;
      for (int j = 0; j < 4; ++j) hands_[s] |= static_cast<CardMask>(b.held[s][j]) << (6 * j);
    }
    // Walks the pool and the sorted subset side by side. For the subset {0,2} of four cards, cards
    // 0 and 2 go to the next seat and 1 and 3 to the other.
    size_t next = 0;
    for (int i = 0; i < poolSize_; ++i) {
      const bool toNext = next < combination_.size() && combination_[next] == i;
      if (toNext) ++next;
      const SolverCard& card = poolCards_[i];
      hands_[toNext ? nextSeat_ : otherSeat_] |= 1u << (card.suit * 6 + card.rank);
    }
    trick_ = cards;
    points_ = trickPoints;
    trump_ = trump.value_or(kNoSuit);
    trumpDeclarer_ = trumpDeclarer.value_or(kNoSeat);
    // Every world starts with fresh alphas, because a score reached under one placement says
    // nothing about what a seat can get under another.
    Totals alphas{kInitialAlpha, kInitialAlpha, kInitialAlpha};
    search(leader, seat_, alphas, d, true);
    ++worldsSearched_;
  } while (nextCombination(combination_, poolSize_));

  std::optional<SolverCard> best;
  int bestTotal = 0;
  // Scans by suit and then by rank, and only a strictly greater total replaces the best, so equal
  // totals keep the earliest card. Cards the search did not try are passed over, since their total
  // of 0 is not a score.
  for (int s = 0; s < 4; ++s) {
    for (int r = 0; r < 6; ++r) {
      const int i = s + 4 * r;
      if (!(b.held[seat_][s] & (1 << r)) || !rootTried_[i]) continue;
      if (!best || rootTotals_[i] > bestTotal) {
        best = SolverCard{r, s};
        bestTotal = rootTotals_[i];
      }
    }
  }
  if (!best) throw StateError("no legal card found by the deliberate search");
  return *best;
}

[[gnu::always_inline]] inline bool DeliberateSearch::contractMade(const Totals& P) const {
  const int D = P[declarerSeat_];
  // Rounding serves only this comparison. With contract 100, 98 points count as made, yet the
  // score still adds 98 and not 100.
  return (roundDeclarerOwnGame_ ? roundToFive(D) : D) >= contract_;
}

[[gnu::always_inline]] inline int DeliberateSearch::scoreOf(const Totals& P, int s,
                                                            bool made) const {
  const Linear& l = scores_[made][s];
  return l.constant + l.weights[0] * P[0] + l.weights[1] * P[1] + l.weights[2] * P[2];
}

// All three cards must be on the table. The trick and the hands are left as they are, and the
// caller takes the points back when it undoes its move.
[[gnu::always_inline]] inline int DeliberateSearch::finishTrickInline(int L) {
  const int winner = trickWinner(L, trick_, trump_);
  points_[winner] += trickPoints(trick_);
  return winner;
}

// One card in every hand: each seat from the mover on plays the highest card of its first suit.
[[gnu::always_inline]] inline DeliberateSearch::Totals DeliberateSearch::lastTrick(int L,
                                                                                   int a) const {
  std::array<int, 3> cards = trick_;
  for (int i = 0; i < 3; ++i) {
    const int s = a + i >= 3 ? a + i - 3 : a + i;
    const CardMask hand = hands_[s];
    if (hand == 0) throw StateError("expected exactly one card remaining");
    const int lowest = std::countr_zero(hand);
    if ((hand & (hand - 1)) == 0) {
      cards[s] = lowest;
    } else {
      // With several cards left, the lowest bit names the first suit and the highest card of that
      // suit is played: codes 1, 4 and 13 give suit 0, ranks 1 and 4, and so card 4.
      const int suit = kCodes.suit[lowest];
      cards[s] = suit * 6 + highestRank(static_cast<int>(hand >> (6 * suit) & 63));
    }
  }
  // Works on copies, so there is nothing for the caller to undo.
  Totals result = points_;
  result[trickWinner(L, cards, trump_)] += trickPoints(cards);
  return result;
}

DeliberateSearch::Totals DeliberateSearch::search(int L, int a, Totals& A, int d, bool isRoot) {
  if (d == 1) return lastTrick(L, a);
  // Adding 3 keeps the remainder from going negative: leader 2 and mover 0 give place 1. The place
  // becomes a template argument here, so the tests on it below cost nothing at run time.
  const int place = (a - L + 3) % 3;
  if (isRoot) {
    return place == 0   ? searchFrom<true, 0>(L, a, A, d)
           : place == 1 ? searchFrom<true, 1>(L, a, A, d)
                        : searchFrom<true, 2>(L, a, A, d);
  }
  return place == 0   ? searchFrom<false, 0>(L, a, A, d)
         : place == 1 ? searchFrom<false, 1>(L, a, A, d)
                      : searchFrom<false, 2>(L, a, A, d);
}

// Every line restores what it changed before it returns: the hands, the trick, the points and
// the trump are as they were when the line began, so a move undoes only its own changes. `place`
// is the mover's place in the trick (0 leads); the last trick is played out without a search.
template <bool isRoot, int place>
DeliberateSearch::Totals DeliberateSearch::searchFrom(int L, int a, Totals& A, int d) {
  // A reference into hands_, so assigning to it below changes what the deeper calls see.
  CardMask& hand = hands_[a];
  if (hand == 0) return points_;

  CardMask playable = hand;
  bool declares = false;
  if constexpr (place == 0) {
    // A trump declared by another seat may not be led while the hand holds anything else. Having
    // fewer trumps than the d cards in hand means another suit is there, so the mask cannot become
    // empty; a hand of trumps alone may lead them.
    if (forbidLeadingBorrowedTrump_ && trump_ != kNoSuit && trumpDeclarer_ != kNoSeat &&
        trumpDeclarer_ != a && cardsInSuitMask(static_cast<int>(hand >> (6 * trump_) & 63)) < d) {
      playable &= ~suitCards(trump_);
    }
    // Unless the rules allow declaring from the first move, a leader with eight cards gets neither
    // the marriage nor the four aces bonus. The routines for the last two and three tricks skip
    // this test because their hands are always smaller.
    declares = trumpsFromFirstMoveEnabled_ || d < 8;
  } else {
    // A follower must play the suit led if it can. When void it must trump if the rules ask for
    // that and it has one; otherwise any card goes. There is no duty to beat the cards on the
    // table.
    const CardMask led = hand & suitCards(kCodes.suit[trick_[L]]);
    if (led != 0) {
      playable = led;
    } else if (mustTrumpWhenVoid_ && trump_ != kNoSuit && (hand & suitCards(trump_)) != 0) {
      playable = hand & suitCards(trump_);
    }
  }
  // Judged on the hand before the card leaves it. Leading an ace breaks up the four, so the bonus
  // comes at most once in a line.
  const bool fourAces = declares && fourAcesLeadBonus_ && (hand & kAces) == kAces;
  const CardMask marriages = declares ? marriageCards(hand) : 0;
  const CardMask full = hand;
  const int savedAlpha = A[a];
  const Totals savedPoints = points_;
  const int savedTrump = trump_;
  const int savedDeclarer = trumpDeclarer_;
  const int savedCard = trick_[a];
  const int next = a == 2 ? 0 : a + 1;
  const int previous = a == 0 ? 2 : a - 1;

  int best = kInitialBest;
  Totals bestResult = points_;
  // Clearing the lowest bit each time visits the cards in code order. That order decides ties and
  // how early a cut comes.
  for (CardMask rest = playable; rest != 0; rest &= rest - 1) {
    const int code = std::countr_zero(rest);
    trick_[a] = code;
    if constexpr (place == 0) {
      if (fourAces && kCodes.rank[code] == kAce) points_[a] += 200;
      // Leading either card of the pair makes its suit trump at once, before the followers choose,
      // so this same trick is already played under the new trump.
      if (marriages >> code & 1) {
        trump_ = kCodes.suit[code];
        trumpDeclarer_ = a;
        points_[a] += kMarriageValuesBySuit[kCodes.suit[code]];
      }
    }
    hand = full & ~(1u << code);
    Totals result;
    // The third card closes the trick, and its winner leads the next with one card fewer per hand.
    // At d == 2 one trick is left, at 3 two and at 4 three, each with its own routine. These only
    // read the alphas, while searchFrom raises and restores them in place.
    if constexpr (place == 2) {
      const int w = finishTrickInline(L);
      result = d == 2   ? lastTrick(w, w)
               : d == 3 ? lastTwoTricks(w, A)
               : d == 4 ? lastThreeTricks(w, A)
                        : searchFrom<false, 0>(w, w, A, d - 1);
    } else {
      result = searchFrom<false, place + 1>(L, next, A, d);
    }
    const bool made = contractMade(result);
    const int score = scoreOf(result, a, made);
    // Nested calls pass false for isRoot, so only the deciding seat's first card is recorded, with
    // its score added to those of earlier worlds.
    if constexpr (isRoot) {
      rootTotals_[kCodes.rootIndex[code]] += score;
      rootTried_[kCodes.rootIndex[code]] = true;
    }
    hand = full;
    trick_[a] = savedCard;
    points_ = savedPoints;
    trump_ = savedTrump;
    trumpDeclarer_ = savedDeclarer;
    // The root does not raise its own alpha. Otherwise a good first card would cut the lines of
    // later ones short, and their sums over the worlds could not be compared.
    if (!isRoot && score > A[a]) A[a] = score;
    if (score > best) {
      best = score;
      bestResult = result;
    }
    // The mover stops once a line gives the seat before it no more than that seat's alpha, since
    // that seat already has something as good elsewhere. This exit must put the mover's alpha back
    // just as the normal one does.
    if (scoreOf(result, previous, made) <= A[previous]) {
      A[a] = savedAlpha;
      return bestResult;
    }
  }
  A[a] = savedAlpha;
  return bestResult;
}

[[gnu::always_inline]] inline DeliberateSearch::Scored DeliberateSearch::scored(
    const Totals& points) const {
  // Scores a position in which play stops, for all three seats at once, so that the callers above
  // can compare without working it out again.
  Scored s;
  s.points = points;
  const bool made = contractMade(points);
  for (int seat = 0; seat < 3; ++seat) s.scores[seat] = scoreOf(points, seat, made);
  return s;
}

// The same test as contractMade, on three plain integers so that the innermost loop builds no
// array. The two must agree, as searchFrom scores the returned points again with the other one.
[[gnu::always_inline]] inline bool DeliberateSearch::isMade(int p0, int p1, int p2) const {
  const int D = declarerSeat_ == 0 ? p0 : declarerSeat_ == 1 ? p1 : p2;
  return (roundDeclarerOwnGame_ ? roundToFive(D) : D) >= contract_;
}

[[gnu::always_inline]] inline int DeliberateSearch::seatScore(int seat, bool made, int p0, int p1,
                                                              int p2) const {
  const Linear& l = scores_[made][seat];
  return l.constant + l.weights[0] * p0 + l.weights[1] * p1 + l.weights[2] * p2;
}

// A line's scores are worked out once, where it ends, and travel up with it. The leader is a
// template argument so that every seat's field is at a fixed place.
template <int L>
DeliberateSearch::Scored DeliberateSearch::lastTwoFrom(const Totals& A,
                                                       const std::array<CardMask, 3>& hands,
                                                       const Totals& points0, int trump0,
                                                       int trumpDeclarer) const {
  // The seats in playing order: leader 1 gives s1 = 2 and s2 = 0.
  constexpr int s1 = L == 2 ? 0 : L + 1;
  constexpr int s2 = s1 == 2 ? 0 : s1 + 1;
  const CardMask h0 = hands[L];
  const CardMask h1 = hands[s1];
  const CardMask h2 = hands[s2];
  if (h0 == 0) return scored(points0);

  CardMask leads = h0;
  // The same ban as in searchFrom, with the hand size fixed at two: a single trump means the other
  // card can be led instead.
  if (forbidLeadingBorrowedTrump_ && trump0 != kNoSuit && trumpDeclarer != kNoSeat &&
      trumpDeclarer != L && cardsInSuitMask(static_cast<int>(h0 >> (6 * trump0) & 63)) < 2) {
    leads &= ~suitCards(trump0);
  }
  const bool fourAces = fourAcesLeadBonus_ && (h0 & kAces) == kAces;
  const CardMask marriages = marriageCards(h0);
  // The following rule of searchFrom. The trump is a parameter because the lead just made may have
  // changed it.
  const auto follow = [this](CardMask hand, int led, int trump) {
    if (const CardMask same = hand & suitCards(led)) return same;
    if (mustTrumpWhenVoid_ && trump != kNoSuit && (hand & suitCards(trump)) != 0)
      return hand & suitCards(trump);
    return hand;
  };
  // The last trick: each seat plays the highest card of its first suit.
  const auto lastCard = [](CardMask hand) {
    if (hand == 0) throw StateError("expected exactly one card remaining");
    const int lowest = std::countr_zero(hand);
    if ((hand & (hand - 1)) == 0) return lowest;
    const int suit = kCodes.suit[lowest];
    return suit * 6 + highestRank(static_cast<int>(hand >> (6 * suit) & 63));
  };

  // The caller's alphas are read-only here, so the leader's and the second seat's raises live in
  // locals. The third seat needs none: after its card only the forced last trick follows, and
  // nothing there reads an alpha.
  int alpha0 = A[L];
  int best0 = kInitialBest;
  bool have0 = false;
  Scored result0;
  for (CardMask rest0 = leads; rest0 != 0; rest0 &= rest0 - 1) {
    const int c0 = std::countr_zero(rest0);
    Totals points = points0;
    int trump = trump0;
    if (fourAces && kCodes.rank[c0] == kAce) points[L] += 200;
    // The new declarer is not recorded, as it matters only for the ban on leading a borrowed trump
    // and the last trick offers no choice of lead.
    if (marriages >> c0 & 1) {
      trump = kCodes.suit[c0];
      points[L] += kMarriageValuesBySuit[kCodes.suit[c0]];
    }
    const int led = kCodes.suit[c0];
    // The winner of the last trick is its highest trump, else its highest card of the suit led.
    const CardMask trumps = trump != kNoSuit ? suitCards(trump) : 0;

    bool have1 = false;
    Scored result1;
    if (h1 != 0) {
      // Played out only when a line reaches the last trick, as a hand may lack its last card.
      const int last0 = h2 != 0 ? lastCard(h0 & ~(1u << c0)) : kNoCard;
      int alpha1 = A[s1];
      int best1 = kInitialBest;
      for (CardMask rest1 = follow(h1, led, trump); rest1 != 0; rest1 &= rest1 - 1) {
        const int c1 = std::countr_zero(rest1);
        const bool secondTakes = takesTrick(c1, c0, trump);
        const int pointsSoFar = kCodes.points[c0] + kCodes.points[c1];

        bool have2 = false;
        Scored result2;
        if (h2 != 0) {
          const int last1 = lastCard(h1 & ~(1u << c1));
          // Once the first two seats have played, their last cards are fixed, so this part of the
          // final trick is worked out once and not for every card of the third seat.
          const CardMask lastPair = 1u << last0 | 1u << last1;
          const int lastPairPoints = kCodes.points[last0] + kCodes.points[last1];
          const int winning = secondTakes ? c1 : c0;
          int best2 = kInitialBest;
          for (CardMask rest2 = follow(h2, led, trump); rest2 != 0; rest2 &= rest2 - 1) {
            const int c2 = std::countr_zero(rest2);
            const int last2 = lastCard(h2 & ~(1u << c2));
            const int w = takesTrick(c2, winning, trump) ? s2 : secondTakes ? s1 : L;
            const int first = pointsSoFar + kCodes.points[c2];
            // The winner of this trick leads the last one, so its remaining card sets the suit to
            // be followed there.
            const int wLed = w == L ? last0 : w == s1 ? last1 : last2;
            const CardMask onTable = lastPair | 1u << last2;
            // Finds the last winner without pairwise comparisons. If cards 4, 9 and 2 remain and 2
            // is led, the candidates without trump are 2 and 4, and the top bit gives 4; with suit
            // 1 as trump only 9 is left. No two seats hold the same card, so the code leads back
            // to its seat.
            const CardMask takers =
                (onTable & trumps) != 0 ? onTable & trumps : onTable & suitCards(kCodes.suit[wLed]);
            const int top = std::bit_width(takers) - 1;
            const int w2 = top == last0 ? L : top == last1 ? s1 : s2;
            const int second = lastPairPoints + kCodes.points[last2];
            const int p0 = points[0] + (w == 0 ? first : 0) + (w2 == 0 ? second : 0);
            const int p1 = points[1] + (w == 1 ? first : 0) + (w2 == 1 ? second : 0);
            const int p2 = points[2] + (w == 2 ? first : 0) + (w2 == 2 ? second : 0);
            const bool made = isMade(p0, p1, p2);
            const int score2 = seatScore(s2, made, p0, p1, p2);
            const int score1 = seatScore(s1, made, p0, p1, p2);

            // The leader's score only for a line that is kept.
            if (score2 > best2) {
              best2 = score2;
              result2.points = {p0, p1, p2};
              result2.scores[s2] = score2;
              result2.scores[s1] = score1;
              result2.scores[L] = seatScore(L, made, p0, p1, p2);
              have2 = true;
            }
            // The third seat's cut against the second, tested after the line was stored so that
            // the best result so far is still passed up.
            if (score1 <= alpha1) break;
          }
        }
        // The second seat's card led to no finished line, so the points stand as they were after
        // the lead, including any bonus it brought.
        if (!have2) result2 = scored(points);
        const int score = result2.scores[s1];
        if (score > alpha1) alpha1 = score;
        if (score > best1) {
          best1 = score;
          result1 = result2;
          have1 = true;
        }
        if (result2.scores[L] <= alpha0) break;
      }
    }
    if (!have1) result1 = scored(points);
    const int score = result1.scores[L];
    if (score > alpha0) alpha0 = score;
    if (score > best0) {
      best0 = score;
      result0 = result1;
      have0 = true;
    }
    // The seat before the leader is the third one. Its alpha is the caller's, unchanged, because
    // nothing in this routine raises it.
    if (result1.scores[s2] <= A[s2]) break;
  }
  if (!have0) result0 = scored(points0);
  return result0;
}

[[gnu::always_inline]] inline DeliberateSearch::Scored DeliberateSearch::lastTwo(
    int L, const Totals& A, const std::array<CardMask, 3>& hands, const Totals& points0, int trump0,
    int trumpDeclarer) const {
  // Turns the run-time leader into the template argument. It must be 0..2, with 2 handled by the
  // default.
  switch (L) {
    case 0:
      return lastTwoFrom<0>(A, hands, points0, trump0, trumpDeclarer);
    case 1:
      return lastTwoFrom<1>(A, hands, points0, trump0, trumpDeclarer);
    default:
      return lastTwoFrom<2>(A, hands, points0, trump0, trumpDeclarer);
  }
}

// The search from the first lead of the last two tricks, the same lines in the same order with the
// same cut-offs, but with the whole position in local variables: most lines end here. The
// alphas are only read: every raise below this lead is put back before it returns.
DeliberateSearch::Totals DeliberateSearch::lastTwoTricks(int L, const Totals& A) const {
  return lastTwo(L, A, hands_, points_, trump_, trumpDeclarer_).points;
}

// The search from the first lead of the last three tricks in local variables, as lastTwoTricks:
// the same lines, order and cut-offs as the generic search. Its alphas are a copy, raised and
// put back exactly as the generic search raises and puts back the caller's.
DeliberateSearch::Totals DeliberateSearch::lastThreeTricks(int L,
                                                           const Totals& callerAlphas) const {
  switch (L) {
    case 0:
      return lastThreeFrom<0>(callerAlphas);
    case 1:
      return lastThreeFrom<1>(callerAlphas);
    default:
      return lastThreeFrom<2>(callerAlphas);
  }
}

template <int L>
DeliberateSearch::Totals DeliberateSearch::lastThreeFrom(const Totals& callerAlphas) const {
  constexpr int s1 = L == 2 ? 0 : L + 1;
  constexpr int s2 = s1 == 2 ? 0 : s1 + 1;
  const CardMask h0 = hands_[L];
  const CardMask h1 = hands_[s1];
  const CardMask h2 = hands_[s2];
  if (h0 == 0) return points_;

  // A private copy that lastTwo reads for its cut-offs. The raises made here have to be visible to
  // it, which is why they go into the array and not into separate locals.
  Totals A = callerAlphas;
  CardMask leads = h0;
  if (forbidLeadingBorrowedTrump_ && trump_ != kNoSuit && trumpDeclarer_ != kNoSeat &&
      trumpDeclarer_ != L && cardsInSuitMask(static_cast<int>(h0 >> (6 * trump_) & 63)) < 3) {
    leads &= ~suitCards(trump_);
  }
  const bool fourAces = fourAcesLeadBonus_ && (h0 & kAces) == kAces;
  const CardMask marriages = marriageCards(h0);
  const auto follow = [this](CardMask hand, int led, int trump) {
    if (const CardMask same = hand & suitCards(led)) return same;
    if (mustTrumpWhenVoid_ && trump != kNoSuit && (hand & suitCards(trump)) != 0)
      return hand & suitCards(trump);
    return hand;
  };

  int best0 = kInitialBest;
  bool have0 = false;
  Scored result0;
  for (CardMask rest0 = leads; rest0 != 0; rest0 &= rest0 - 1) {
    const int c0 = std::countr_zero(rest0);
    Totals points = points_;
    int trump = trump_;
    // Unlike in the last two tricks, the declarer has to be tracked: lastTwo needs it to decide
    // whether the next leader may lead trump.
    int declarer = trumpDeclarer_;
    if (fourAces && kCodes.rank[c0] == kAce) points[L] += 200;
    if (marriages >> c0 & 1) {
      trump = kCodes.suit[c0];
      declarer = L;
      points[L] += kMarriageValuesBySuit[kCodes.suit[c0]];
    }
    const int led = kCodes.suit[c0];

    bool have1 = false;
    Scored result1;
    if (h1 != 0) {
      // Kept so that the second seat's raises last only for the current lead. For the next lead it
      // must start from the caller's alpha again, or lines would be cut on scores that belong to
      // another lead.
      const int saved1 = A[s1];
      int best1 = kInitialBest;
      for (CardMask rest1 = follow(h1, led, trump); rest1 != 0; rest1 &= rest1 - 1) {
        const int c1 = std::countr_zero(rest1);
        const bool secondTakes = takesTrick(c1, c0, trump);
        const int pointsSoFar = kCodes.points[c0] + kCodes.points[c1];

        bool have2 = false;
        Scored result2;
        if (h2 != 0) {
          const int saved2 = A[s2];
          int best2 = kInitialBest;
          for (CardMask rest2 = follow(h2, led, trump); rest2 != 0; rest2 &= rest2 - 1) {
            const int c2 = std::countr_zero(rest2);
            const int w = takesTrick(c2, secondTakes ? c1 : c0, trump) ? s2 : secondTakes ? s1 : L;
            Totals taken = points;
            taken[w] += pointsSoFar + kCodes.points[c2];
            // Each line gets newly built hands without the three cards played, so the members stay
            // untouched and there is nothing to undo.
            std::array<CardMask, 3> left{};
            left[L] = h0 & ~(1u << c0);
            left[s1] = h1 & ~(1u << c1);
            left[s2] = h2 & ~(1u << c2);
            const Scored line = lastTwo(w, A, left, taken, trump, declarer);

            // The line comes back already scored for every seat, so the raise, the choice and the
            // cut below just read its fields.
            const int score = line.scores[s2];
            if (score > A[s2]) A[s2] = score;
            if (score > best2) {
              best2 = score;
              result2 = line;
              have2 = true;
            }
            if (line.scores[s1] <= A[s1]) break;
          }
          // Put back after the normal end and after a cut alike, since the break above lands here
          // too. The leader's own cut test further down depends on it.
          A[s2] = saved2;
        }
        if (!have2) result2 = scored(points);
        const int score = result2.scores[s1];
        if (score > A[s1]) A[s1] = score;
        if (score > best1) {
          best1 = score;
          result1 = result2;
          have1 = true;
        }
        if (result2.scores[L] <= A[L]) break;
      }
      A[s1] = saved1;
    }
    if (!have1) result1 = scored(points);
    const int score = result1.scores[L];
    if (score > A[L]) A[L] = score;
    if (score > best0) {
      best0 = score;
      result0 = result1;
      have0 = true;
    }
    if (result1.scores[s2] <= A[s2]) break;
  }
  // Only the points go up. searchFrom scores them again for its own mover and for the seat before
  // it.
  return have0 ? result0.points : points_;
}

int DeliberateSearch::finishTrick(int L) { return finishTrickInline(L); }

int DeliberateSearch::leafScore(const Totals& P, int s) const {
  // Goes through the same outcome test and table as the search, so a value read here matches what
  // a line ending on these points is worth.
  return scoreOf(P, s, contractMade(P));
}

}  // namespace vellisar
