#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "game/trick.h"

namespace vellisar {

// A candidate lead of the claim solver with the points it scores at once (a marriage, or the
// four-aces bonus).
struct PlayOption {
  CardPlay cardPlay;
  int bonus = 0;

  bool operator==(const PlayOption&) const = default;
};

using SeatHands = std::array<std::vector<Card>, 3>;

// The claim solver of one offer. It proves that `seat`, leading every trick, takes every
// remaining trick whatever the other two play, and values the bonuses it is sure to score on the
// way. One budget of expanded positions serves every pass and every later bestPlay, so a search
// that needs more proves nothing.
class PlayRules {
 public:
  static constexpr int kNodeBudget = 3000;

  PlayRules(int seat, bool goldenDeal, Agreements rules)
      : rules_(std::move(rules)), seat_(seat), goldenDeal_(goldenDeal) {}

  // The bonus total of a proved claim; none when it is not proved or the budget runs out.
  std::optional<int> claimValue(const SeatHands& hands, bool mayDeclare, std::optional<Suit> trump,
                                std::optional<int> trumpDeclarerSeat);
  // The first lead of the best value that keeps the claim; none when none does or the budget
  // runs out.
  std::optional<CardPlay> bestPlay(const SeatHands& hands, bool mayDeclare,
                                   std::optional<Suit> trump, std::optional<int> trumpDeclarerSeat);

  // The leads open to the solver's seat, in hand order, each king or queen of a declarable suit
  // listed a second time with its marriage.
  std::vector<PlayOption> options(const SeatHands& hands, std::optional<Suit> trump,
                                  std::optional<int> trumpDeclarerSeat, bool mayDeclare) const;

  int seat() const { return seat_; }
  int nodesVisited() const { return nodesVisited_; }
  bool budgetExceeded() const { return nodesVisited_ > kNodeBudget; }

 private:
  struct Key {
    uint64_t hands01;  // seat 0 in bits 0-23, seat 1 in bits 24-47
    uint64_t rest;     // seat 2 in bits 0-23, trump code in 24-31, mayDeclare in 32
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return static_cast<size_t>(k.hands01 * 0x9E3779B97F4A7C15ull ^ (k.rest + (k.rest << 17)));
    }
  };
  struct BudgetExceeded {};

  Key keyOf(const SeatHands& hands, std::optional<Suit> trump, std::optional<int> trumpDeclarer,
            bool mayDeclare) const;
  int nodeValue(SeatHands& hands, std::optional<Suit> trump, std::optional<int> trumpDeclarer,
                bool mayDeclare);
  int leadValue(SeatHands& hands, std::optional<Suit> trump, std::optional<int> trumpDeclarer,
                const PlayOption& candidate);
  std::vector<Card> distinctReplies(std::vector<Card> candidates, const SeatHands& hands,
                                    const Trick& trick) const;

  Agreements rules_;
  int seat_;
  bool goldenDeal_;
  int nodesVisited_ = 0;
  bool proofMode_ = false;
  std::unordered_map<Key, int, KeyHash> valueMemo_;
  std::unordered_map<Key, bool, KeyHash> proofMemo_;
};

// The card mask of a hand: bit (card code) for every card held.
uint32_t handMask(const std::vector<Card>& hand);

}  // namespace vellisar
