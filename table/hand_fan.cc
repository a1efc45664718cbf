/*
 * Computes the x of each card in a hand from the sizes of its suit runs. A caller sorts with
 * HandComparator, passes the hand to suitGroups and gives the run sizes to regularFan or
 * classicFan. Both return one x per card, in the order of the hand, and an empty list for no
 * cards.
 */
#include "table/hand_fan.h"

#include <algorithm>
#include <numeric>

namespace vellisar {

namespace {
int cardCount(std::span<const int> groups) {
  return std::accumulate(groups.begin(), groups.end(), 0);
}
// No groups would give -1 gaps, which would push the fan sideways, hence the floor of 0.
int gapCount(std::span<const int> groups) {
  return std::max(static_cast<int>(groups.size()) - 1, 0);
}
}  // namespace

int HandComparator::suitKey(Suit suit) const {
  if (!alternateSuitColours) return suitIndex(suit);
  constexpr int alternating[] = {0, 2, 1, 3};  // spades, diamonds, clubs, hearts
  return alternating[suitIndex(suit)];
}

bool HandComparator::operator()(Card a, Card b) const {
  if (a.suit != b.suit) return suitKey(a.suit) < suitKey(b.suit);
  if (order == HandOrder::ascending) return rankOrder(a.rank) < rankOrder(b.rank);
  return rankOrder(a.rank) > rankOrder(b.rank);
}

std::vector<int> suitGroups(std::span<const Card> sorted) {
  std::vector<int> groups;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The i == 0 test comes first so that sorted[i - 1] is never read before the start.
    if (i == 0 || sorted[i].suit != sorted[i - 1].suit) groups.push_back(0);
    ++groups.back();
  }
  return groups;
}

std::vector<double> regularFan(std::span<const int> groups, double scale, double innerWidth,
                               double centreX) {
  const int n = cardCount(groups);
  if (n == 0) return {};
  const double card = 90 * scale;
  const int gaps = gapCount(groups);
  double step = 72 * scale;
  double gap = 30;
  if (30 * gaps + step * (n - 1) + card > innerWidth) {
    const double free = innerWidth - (step * (n - 1) + card);
    if (free >= 0 && gaps > 0) {
      gap = std::min(free / gaps, 30.0);
    } else {
      // One card has no step, and dividing by n - 1 would divide by zero. The floor of 0 stacks
      // the cards: {2, 2} in width 50 gives (50 - 90) / 3, so all four stand at one x.
      gap = 0;
      step = n >= 2 ? std::max((innerWidth - card) / (n - 1), 0.0) : 0;
    }
  }
  const double width = card + step * (n - 1) + gap * gaps;
  std::vector<double> xs;
  xs.reserve(n);
  double x = centreX - width / 2;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (int i = 0; i < groups[g]; ++i) {
      if (!xs.empty()) x += i == 0 ? gap + step : step;
      xs.push_back(x);
    }
  }
  return xs;
}

std::vector<double> classicFan(std::span<const int> groups, const ClassicLandscapeLayout& layout) {
  const int n = cardCount(groups);
  const int gaps = gapCount(groups);
  const double step = n <= 8 ? 156 : 136;
  const double start = 960 - 35 * gaps - n * step / 2 - 10 - 8 * gaps;
  std::vector<double> xs;
  xs.reserve(n);
  int k = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (int i = 0; i < groups[g]; ++i, ++k) {
      xs.push_back(layout.screenX(start + k * step + 70 * static_cast<double>(g)));
    }
  }
  return xs;
}

}  // namespace vellisar
