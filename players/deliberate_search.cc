#include "players/deliberate_search.h"

#include "base/errors.h"
#include "players/hand_estimate.h"

namespace vellisar {
namespace {

constexpr int kInitialAlpha = -2147478647;
constexpr int kInitialBest = -2147478648;
constexpr int kQueen = 2;
constexpr int kKing = 3;
constexpr int kAce = 5;

int highestRank(int mask) {
  if (mask == 0) throw StateError("mask has no set bits");
  for (int r = 5;; --r)
    if (mask & (1 << r)) return r;
}

int roundToFive(int v) {
  const int b = v / 5 * 5;
  return v - b > 2 ? b + 5 : b;
}

// The next k-subset of 0..n-1 in lexicographic order; false after the last.
bool nextCombination(std::vector<int>& c, int n) {
  const int k = static_cast<int>(c.size());
  int i = k - 1;
  while (i >= 0 && c[i] == n - k + i) --i;
  if (i < 0) return false;
  ++c[i];
  for (int j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
  return true;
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
      roundDeclarerOwnGame_(rules.roundDeclarerOwnGame) {}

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
  return bestCard(*c.belief, c.trick.leader, cards, points, c.trumpDeclarerSeat, trump);
}

SolverCard DeliberateSearch::bestCard(const CardBelief& b, int leader, const TrickCards& trickCards,
                                      const Totals& trickPoints, std::optional<int> trumpDeclarer,
                                      std::optional<int> trump) {
  nextSeat_ = (seat_ + 1) % 3;
  otherSeat_ = (seat_ + 2) % 3;
  nextUnknown_ = b.total[nextSeat_] - b.known[nextSeat_];
  poolCards_.clear();
  for (int s = 0; s < 4; ++s)
    for (int r = 0; r < 6; ++r)
      if (b.pool[s] & (1 << r)) poolCards_.push_back({r, s});
  poolSize_ = static_cast<int>(poolCards_.size());
  combination_.clear();
  for (int i = 0; i < nextUnknown_; ++i) combination_.push_back(i);
  rootTotals_ = {};
  rootTried_ = {};
  worldsSearched_ = 0;

  const int d = cardsInMask(b.held[seat_][0]) + cardsInMask(b.held[seat_][1]) +
                cardsInMask(b.held[seat_][2]) + cardsInMask(b.held[seat_][3]);
  do {
    hands_ = b.held;
    size_t next = 0;
    for (int i = 0; i < poolSize_; ++i) {
      const bool toNext = next < combination_.size() && combination_[next] == i;
      if (toNext) ++next;
      const SolverCard& card = poolCards_[i];
      hands_[toNext ? nextSeat_ : otherSeat_][card.suit] |= 1 << card.rank;
    }
    trickCards_ = trickCards;
    points_ = trickPoints;
    trump_ = trump;
    trumpDeclarer_ = trumpDeclarer;
    Totals alphas{kInitialAlpha, kInitialAlpha, kInitialAlpha};
    search(leader, seat_, alphas, d, true);
    ++worldsSearched_;
  } while (nextCombination(combination_, poolSize_));

  std::optional<SolverCard> best;
  int bestTotal = 0;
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

DeliberateSearch::Totals DeliberateSearch::search(int L, int a, Totals& A, int d, bool isRoot) {
  const int savedAlpha = A[a];
  const std::optional<int> savedTrump = trump_;
  const std::optional<int> savedDeclarer = trumpDeclarer_;
  const TrickCards savedTrick = trickCards_;
  const Totals savedPoints = points_;

  if (d == 1) {
    for (int i = 0; i < 3; ++i) {
      const int s = (a + i) % 3;
      const auto& hand = hands_[s];
      int suit = 0;
      while (suit < 4 && hand[suit] == 0) ++suit;
      if (suit == 4) throw StateError("expected exactly one card remaining");
      trickCards_[s] = SolverCard{highestRank(hand[suit]), suit};
    }
    finishTrick(L);
    const Totals result = points_;
    trickCards_ = savedTrick;
    points_ = savedPoints;
    return result;
  }

  auto& hand = hands_[a];
  if (hand[0] == 0 && hand[1] == 0 && hand[2] == 0 && hand[3] == 0) return points_;

  const bool leads = a == L;
  std::optional<int> forbidden;
  if (leads && forbidLeadingBorrowedTrump_ && trump_ && trumpDeclarer_ && *trumpDeclarer_ != a &&
      cardsInMask(hand[*trump_]) < d) {
    forbidden = trump_;
  }
  std::optional<int> required;
  if (!leads) {
    const int leadSuit = trickCards_[L]->suit;
    if (hand[leadSuit] != 0) {
      required = leadSuit;
    } else if (mustTrumpWhenVoid_ && trump_ && hand[*trump_] != 0) {
      required = trump_;
    }
  }
  const bool allAces = (hand[0] & hand[1] & hand[2] & hand[3] & (1 << kAce)) != 0;
  const bool mayDeclare = trumpsFromFirstMoveEnabled_ || d < 8;

  int best = kInitialBest;
  std::optional<Totals> bestResult;
  for (int j = 0; j < 4; ++j) {
    if (hand[j] == 0 || (required && *required != j) || (forbidden && *forbidden == j)) continue;
    for (int r = 0; r < 6; ++r) {
      if (!(hand[j] & (1 << r))) continue;
      trickCards_[a] = SolverCard{r, j};
      if (leads && mayDeclare) {
        if (fourAcesLeadBonus_ && r == kAce && allAces) points_[a] += 200;
        if ((r == kKing || r == kQueen) && (hand[j] & (1 << kKing)) && (hand[j] & (1 << kQueen))) {
          trump_ = j;
          trumpDeclarer_ = a;
          points_[a] += kMarriageValuesBySuit[j];
        }
      }
      hand[j] &= ~(1 << r);
      Totals result;
      if ((a + 1) % 3 == L) {
        const int w = finishTrick(L);
        result = search(w, w, A, d - 1, false);
      } else {
        result = search(L, (a + 1) % 3, A, d, false);
      }
      const int score = leafScore(result, a);
      if (isRoot) {
        rootTotals_[j + 4 * r] += score;
        rootTried_[j + 4 * r] = true;
      }
      hand[j] |= 1 << r;
      trickCards_ = savedTrick;
      points_ = savedPoints;
      trump_ = savedTrump;
      trumpDeclarer_ = savedDeclarer;
      if (!isRoot && score > A[a]) A[a] = score;
      if (score > best) {
        best = score;
        bestResult = result;
      }
      const int p = (a + 2) % 3;
      if (leafScore(result, p) <= A[p]) {
        A[a] = savedAlpha;
        return *bestResult;
      }
    }
  }
  A[a] = savedAlpha;
  return bestResult ? *bestResult : points_;
}

int DeliberateSearch::finishTrick(int L) {
  int winner = L;
  for (int i = 1; i < 3; ++i) {
    const int s = (L + i) % 3;
    const SolverCard& c = *trickCards_[s];
    const SolverCard& w = *trickCards_[winner];
    const bool trumps = c.suit != w.suit && trump_ && c.suit == *trump_;
    if (trumps || (c.suit == w.suit && c.rank > w.rank)) winner = s;
  }
  for (int s = 0; s < 3; ++s) points_[winner] += kRankPointsByOrder[trickCards_[s]->rank];
  return winner;
}

int DeliberateSearch::leafScore(const Totals& P, int s) const {
  int D = P[declarerSeat_];
  if (roundDeclarerOwnGame_) D = roundToFive(D);
  const bool made = D >= contract_;
  const int e = (s + 1) % 3;
  const int f = (s + 2) % 3;
  const bool declarer = s == declarerSeat_;
  if (s == seat_) {
    if (declarer && playStyle_ != 2) return made ? P[s] + 4000 : P[s];
    if (!declarer) {
      const int o = e == declarerSeat_ ? f : e;
      switch (playStyle_) {
        case 0:
          return P[s];
        case 1:
          return made ? P[s] : P[s] + 4000;
        default:
          return 4 * ((made ? 0 : 1000) - P[o]) + P[s];
      }
    }
  }
  if (declarer) return 4 * ((made ? 1000 : 0) - P[e] - P[f]) + P[s];
  return (made ? 0 : 1000) + P[s];
}

}  // namespace vellisar
