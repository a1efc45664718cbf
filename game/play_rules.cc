#include "game/play_rules.h"

#include <algorithm>
#include <limits>

namespace vellisar {

uint32_t handMask(const std::vector<Card>& hand) {
  uint32_t mask = 0;
  for (Card c : hand) mask |= 1u << c.code();
  return mask;
}

std::vector<PlayOption> PlayRules::options(const SeatHands& hands, std::optional<Suit> trump,
                                           std::optional<int> trumpDeclarerSeat,
                                           bool mayDeclare) const {
  const auto& hand = hands[seat_];
  const auto candidates = leadCards(hand, seat_, trump, trumpDeclarerSeat, rules_);
  const auto declarable = mayDeclare ? marriageSuitsInHand(hand) : std::vector<Suit>{};
  const bool fourAces = rules_.fourAcesLeadBonus && mayDeclare && holdsAllAces(hand);
  std::vector<PlayOption> out;
  for (Card c : candidates) {
    out.push_back({{c, std::nullopt}, fourAces && c.rank == Rank::ace ? kFourAcesBonus : 0});
    if ((c.rank == Rank::king || c.rank == Rank::queen) &&
        std::ranges::find(declarable, c.suit) != declarable.end()) {
      out.push_back({{c, c.suit}, marriageScore(c.suit, goldenDeal_, rules_)});
    }
  }
  return out;
}

PlayRules::Key PlayRules::keyOf(const SeatHands& hands, std::optional<Suit> trump,
                                std::optional<int> trumpDeclarer, bool mayDeclare) const {
  const uint64_t trumpCode =
      trump ? static_cast<uint64_t>(suitIndex(*trump) * 4 + trumpDeclarer.value_or(3)) : 0xFF;
  return {handMask(hands[0]) | (uint64_t{handMask(hands[1])} << 24),
          handMask(hands[2]) | (trumpCode << 24) | (uint64_t{mayDeclare} << 32)};
}

std::optional<int> PlayRules::claimValue(const SeatHands& hands, bool mayDeclare,
                                         std::optional<Suit> trump,
                                         std::optional<int> trumpDeclarerSeat) {
  if (hands[seat_].empty()) return std::nullopt;
  try {
    SeatHands proof = hands;
    proofMode_ = true;
    const int proved = nodeValue(proof, trump, trumpDeclarerSeat, mayDeclare);
    proofMode_ = false;
    if (proved == -1) return std::nullopt;
    SeatHands work = hands;
    const int value = nodeValue(work, trump, trumpDeclarerSeat, mayDeclare);
    if (value == -1) return std::nullopt;
    return value;
  } catch (const BudgetExceeded&) {
    proofMode_ = false;
    return std::nullopt;
  }
}

std::optional<CardPlay> PlayRules::bestPlay(const SeatHands& hands, bool mayDeclare,
                                            std::optional<Suit> trump,
                                            std::optional<int> trumpDeclarerSeat) {
  SeatHands work = hands;
  std::optional<CardPlay> best;
  int bestValue = -1;
  try {
    for (const auto& option : options(work, trump, trumpDeclarerSeat, mayDeclare)) {
      const int value = leadValue(work, trump, trumpDeclarerSeat, option);
      if (value > bestValue) {
        bestValue = value;
        best = option.cardPlay;
      }
    }
  } catch (const BudgetExceeded&) {
    return std::nullopt;
  }
  return best;
}

int PlayRules::nodeValue(SeatHands& hands, std::optional<Suit> trump,
                         std::optional<int> trumpDeclarer, bool mayDeclare) {
  if (hands[seat_].empty()) return 0;
  const Key key = keyOf(hands, trump, trumpDeclarer, mayDeclare);
  if (proofMode_) {
    if (auto it = proofMemo_.find(key); it != proofMemo_.end()) return it->second ? 0 : -1;
  } else {
    if (auto it = valueMemo_.find(key); it != valueMemo_.end()) return it->second;
    if (auto it = proofMemo_.find(key); it != proofMemo_.end() && !it->second) return -1;
  }
  if (++nodesVisited_ > kNodeBudget) throw BudgetExceeded{};
  int result = -1;
  for (const auto& option : options(hands, trump, trumpDeclarer, mayDeclare)) {
    result = std::max(result, leadValue(hands, trump, trumpDeclarer, option));
    if (proofMode_ && result != -1) break;
  }
  if (proofMode_) {
    proofMemo_[key] = result != -1;
  } else {
    valueMemo_[key] = result;
  }
  return result;
}

namespace {

// Takes `card` out of `hand` and returns where it was, so it can go back to the same place: the
// hand order decides the order of the candidates.
size_t takeOut(std::vector<Card>& hand, Card card) {
  const auto it = std::ranges::find(hand, card);
  const auto index = static_cast<size_t>(it - hand.begin());
  hand.erase(it);
  return index;
}
void putBack(std::vector<Card>& hand, Card card, size_t index) {
  hand.insert(hand.begin() + static_cast<std::ptrdiff_t>(index), card);
}

}  // namespace

int PlayRules::leadValue(SeatHands& hands, std::optional<Suit> trump,
                         std::optional<int> trumpDeclarer, const PlayOption& candidate) {
  const Card lead = candidate.cardPlay.card;
  if (candidate.cardPlay.declareMarriage) {
    trump = candidate.cardPlay.declareMarriage;
    trumpDeclarer = seat_;
  }
  const int first = (seat_ + 1) % 3;
  const int second = (seat_ + 2) % 3;
  const size_t leadIndex = takeOut(hands[seat_], lead);

  Trick trick{seat_, trump, {{seat_, lead}}};
  trick.plays.reserve(3);
  std::vector<std::pair<Card, Card>> defences;
  for (Card reply : distinctReplies(followCards(hands[first], trick, rules_), hands, trick)) {
    trick.addPlay(first, reply);
    for (Card last : distinctReplies(followCards(hands[second], trick, rules_), hands, trick)) {
      trick.addPlay(second, last);
      const bool won = trick.winningPlay()->seat == seat_;
      trick.plays.pop_back();
      if (!won) {
        putBack(hands[seat_], lead, leadIndex);
        return -1;
      }
      defences.emplace_back(reply, last);
    }
    trick.plays.pop_back();
  }

  int smallest = 1 << 30;
  for (const auto& [reply, last] : defences) {
    const size_t i1 = takeOut(hands[first], reply);
    const size_t i2 = takeOut(hands[second], last);
    const int value = nodeValue(hands, trump, trumpDeclarer, true);
    putBack(hands[second], last, i2);
    putBack(hands[first], reply, i1);
    if (value == -1) {
      putBack(hands[seat_], lead, leadIndex);
      return -1;
    }
    smallest = std::min(smallest, value);
  }
  putBack(hands[seat_], lead, leadIndex);
  return smallest + candidate.bonus;
}

std::vector<Card> PlayRules::distinctReplies(std::vector<Card> candidates, const SeatHands& hands,
                                             const Trick& trick) const {
  if (candidates.size() < 2) return candidates;
  std::ranges::sort(candidates, [](Card a, Card b) { return a.code() < b.code(); });
  // Two cards of a suit with nothing between them that anyone still holds (outside the candidates)
  // or that lies on the trick win and lose the same tricks, so only the lower is tried.
  uint32_t blockers = handMask(hands[0]) | handMask(hands[1]) | handMask(hands[2]);
  for (const auto& p : trick.plays) blockers |= 1u << p.card.code();
  blockers &= ~handMask(candidates);
  auto separated = [&](Card lower, Card higher) {
    // Codes strictly between two cards of one suit are the ranks between them in that suit.
    const uint32_t between = ((1u << higher.code()) - 1) & ~((2u << lower.code()) - 1);
    return (blockers & between) != 0;
  };
  std::vector<Card> kept{candidates.front()};
  for (size_t i = 1; i < candidates.size(); ++i) {
    const Card prev = candidates[i - 1];
    const Card c = candidates[i];
    if (c.suit != prev.suit || separated(prev, c)) {
      kept.push_back(c);
    }
  }
  return kept;
}

}  // namespace vellisar
