#pragma once
#include <array>
#include <optional>
#include <span>

#include "base/errors.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/card.h"
#include "game/decision_requests.h"

namespace vellisar {

class SeatPlayer;
class MatchPresenter;

// The sum of the marriage values of the suits whose king and queen the hand holds.
Points marriagePointsInHand(std::span<const Card> hand);

// Every question about bids under one set of rules. `high` is the highest bid so far (0 while
// nobody has bid) and `onBarrel` the asking seat's barrel flag for the deal.
class AuctionRules {
 public:
  explicit AuctionRules(Agreements rules) : rules_(std::move(rules)) {}

  const Agreements& rules() const { return rules_; }

  // The highest contract the hand can back.
  Points handBacking(std::span<const Card> hand) const;
  Points nextMinimumBid(Points high, bool onBarrel) const;
  Points maximumBid(std::span<const Card> hand, Points high, bool onBarrel) const;
  // The lowest legal bid, or none when the seat has no legal bid.
  std::optional<Points> minimumLegalBid(std::span<const Card> hand, Points high,
                                        bool onBarrel) const;
  bool isLegalCall(AuctionCall call, Points high, std::span<const Card> hand, bool onBarrel,
                   bool mustOpen = false) const;
  // The contract a declarer on the barrel is lifted to after the widow, or none.
  std::optional<Points> barrelFloorRaise(std::span<const Card> hand, Points contract,
                                         bool onBarrel) const;

 private:
  Points oneStepAbove(Points high) const {
    return high != 0 ? high + rules_.bidIncrement : rules_.minBid;
  }

  Agreements rules_;
};

// A call that breaks the auction's rules; it ends the deal and the match.
class IllegalBidException : public NamedException {
 public:
  // `reason` ends the text of a bid; the default names the hand's backing, which is the check
  // a bid at or above the minimum and on a step of the ladder fails.
  IllegalBidException(int seat, AuctionCall call, Points high, Points minimum,
                      std::string reason = kBeyondBacking);

  static constexpr const char* kBeyondBacking =
      "A hand may not bid above 120 without the marriage potential to back it.";

  int seat() const { return seat_; }
  AuctionCall call() const { return call_; }
  Points high() const { return high_; }
  Points minimum() const { return minimum_; }

 private:
  int seat_;
  AuctionCall call_;
  Points high_;
  Points minimum_;
};

// What the auction reads of its deal. The deal controller holds one; tests build it directly.
struct AuctionContext {
  std::array<SeatPlayer*, 3> seats{};
  MatchPresenter* presenter = nullptr;
  Agreements rules;
  std::array<SharedCards, 3> hands;  // the same list objects for every call of the deal
  std::array<Points, 3> runningScores{};
  std::array<bool, 3> onBarrel{};
  bool goldenDeal = false;
  int firstBidder = 0;
  // Each seat's highest bid of the deal, across a reopened auction too.
  std::array<Points, 3> bids{};
};

struct AuctionResult {
  int declarer = 0;
  Points contract = 0;

  bool operator==(const AuctionResult&) const = default;
};

// Asks the seats round from the first bidder until one seat is left; passes are final. A fresh
// auction where nobody bids goes to the first bidder at minBid.
Task<AuctionResult> runAuction(AuctionContext& context, Points startingHigh = 0,
                               std::optional<int> lastBidder = std::nullopt);
// The auction again after a hidden game is given up: `seat` holds `contract` until someone bids
// over it, and nobody is obliged to open.
Task<AuctionResult> reopenAuction(AuctionContext& context, Points contract, int seat);

}  // namespace vellisar
