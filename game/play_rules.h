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

  PlayRules(int seat, bool goldenDeal, Agreements rules);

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

  // Inside the search a hand is one mask of card codes, and the trump and its declarer are ints
  // (kNone for none); the solver's own hand keeps the order it had when the search was asked.
  static constexpr int kNone = -1;
  using Masks = std::array<uint32_t, 3>;
  struct Option {
    int8_t card = 0;
    int8_t declares = kNone;  // the suit of the marriage declared with the lead
    int16_t bonus = 0;
  };
  struct Options {
    std::array<Option, 32> list;
    int size = 0;
  };

  struct HandOrder {
    std::array<int8_t, 24> codes{};
    int size = 0;
  };

  HandOrder handOrder(const SeatHands& hands) const;
  Options optionsOf(const HandOrder& order, const Masks& hands, int trump, int trumpDeclarer,
                    bool mayDeclare) const;
  Key keyOf(const Masks& hands, int trump, int trumpDeclarer, bool mayDeclare) const;
  int nodeValue(Masks& hands, int trump, int trumpDeclarer, bool mayDeclare);
  int leadValue(Masks& hands, int trump, int trumpDeclarer, const Option& candidate);
  // The replies worth trying among `candidates`: of cards that nothing else still in play lies
  // between, only the lowest.
  static uint32_t distinctReplies(uint32_t candidates, uint32_t inPlay);

  Agreements rules_;
  int seat_;
  bool goldenDeal_;
  int nodesVisited_ = 0;
  bool proofMode_ = false;
  HandOrder order_;  // the solver's cards in the order of the hand the search was asked with
  std::array<int, 4> marriageBonus_{};  // by suit index
  std::unordered_map<Key, int, KeyHash> valueMemo_;
  std::unordered_map<Key, bool, KeyHash> proofMemo_;
};

// The card mask of a hand: bit (card code) for every card held.
uint32_t handMask(const std::vector<Card>& hand);

}  // namespace vellisar
