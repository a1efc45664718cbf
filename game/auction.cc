/*
 * Decides which bids and passes are legal and runs the bidding until one seat is left. A bid must
 * lie between a minimum, built from the high bid and the barrel, and a maximum, built from the
 * hand and lowered by the opening and jump rules, and it must be a multiple of one of two steps.
 * The loop awaits a seat's call, checks it, records it and tells the presenter. An illegal call is
 * thrown as an exception, which ends the loop.
 */
#include "game/auction.h"

#include <algorithm>

#include "game/match_presenter.h"
#include "game/seat_player.h"
#include "game/trick.h"

namespace vellisar {
namespace {

constexpr Points kBackingWithoutMarriageRule = 400;
constexpr Points kBackingBase = 120;

// A step of zero has no multiples here, which also keeps the remainder from dividing by zero.
bool isMultiple(Points value, Points step) { return step != 0 && value % step == 0; }

// The smallest multiple of a positive step at or above `value`.
std::optional<Points> multipleAtOrAbove(Points value, Points step) {
  if (step < 1) return std::nullopt;
  // Division drops the remainder, so a value between two multiples needs one more: 108 by 5 gives
  // 21, 105 is too low, and the result is 110.
  Points q = value / step;
  if (q * step < value) ++q;
  return q * step;
}

std::string illegalBidMessage(int seat, AuctionCall call, Points high, Points minimum,
                              const std::string& reason) {
  const std::string who = "seat " + std::to_string(seat);
  if (call.pass) {
    return who +
           " passed while opening the auction. The first bidder holds the opening bid and must "
           "name at least " +
           std::to_string(minimum) + ".";
  }
  return who + " bid " + std::to_string(call.value) + " over a high of " + std::to_string(high) +
         " (minimum legal " + std::to_string(minimum) + ", or pass)." +
         (reason.empty() ? "" : " " + reason);
}

// The sentence that names the check an illegal bid failed; the minimum is in the text already.
std::string illegalBidReason(const AuctionRules& auction, AuctionCall call, Points high,
                             std::span<const Card> hand, bool onBarrel) {
  const Agreements& rules = auction.rules();
  const Points v = call.value;
  if (call.pass || v < auction.nextMinimumBid(high, onBarrel)) return {};
  if (!isMultiple(v, rules.bidIncrement) && !isMultiple(v, rules.minBid)) {
    return "A bid must be a multiple of " + std::to_string(rules.bidIncrement) + " or of " +
           std::to_string(rules.minBid) + ".";
  }
  // Past this check, what remains are the caps of the opening and jump rules. An opener with a
  // hearts marriage who bids 105 under the classic rules is within its backing of 220 and gets the
  // last sentence.
  if (v > auction.handBacking(hand)) return IllegalBidException::kBeyondBacking;
  return "The rules allow no higher bid here.";
}

}  // namespace

Points marriagePointsInHand(std::span<const Card> hand) {
  Points sum = 0;
  for (Suit s : marriageSuitsInHand(hand)) sum += marriageValue(s);
  return sum;
}

Points AuctionRules::handBacking(std::span<const Card> hand) const {
  if (rules_.allowBiddingWithoutMarriage) return kBackingWithoutMarriageRule;
  Points s = marriagePointsInHand(hand);
  if (rules_.fourAcesLeadBonus && holdsAllAces(hand)) s += kFourAcesBonus;
  // A sum of zero means neither a marriage nor a counted aces bonus, and selects the separate
  // limit. Marriages in hearts and spades give 140 + 120 = 260.
  return s != 0 ? s + kBackingBase : rules_.maxBidWithoutMarriage;
}

Points AuctionRules::nextMinimumBid(Points high, bool onBarrel) const {
  Points n = oneStepAbove(high);
  // Without jump bids one step is the sole bid allowed, so a barrel floor of 120 over a step to
  // 105 would leave the seat no bid at all.
  if (onBarrel && !rules_.forbidJumpBids) n = std::max(n, rules_.barrelMinimumContract());
  return n;
}

// The result may be lower than the next minimum, which means that the seat has no legal bid.
Points AuctionRules::maximumBid(std::span<const Card> hand, Points high, bool onBarrel) const {
  Points m = handBacking(hand);
  if (rules_.openAtMinimumBid && high == 0) m = std::min(m, nextMinimumBid(0, onBarrel));
  if (rules_.forbidJumpBids) m = std::min(m, nextMinimumBid(high, onBarrel));
  return m;
}

std::optional<Points> AuctionRules::minimumLegalBid(std::span<const Card> hand, Points high,
                                                    bool onBarrel) const {
  // A hand-made minimum or barrel order need not be a bid value itself (103 + 5, or 123): the
  // seat's lowest bid is then the next value that is one, so it always has a call it may make.
  std::optional<Points> candidate;
  if (rules_.forbidJumpBids) {
    candidate = oneStepAbove(high);
  } else {
    const Points n = nextMinimumBid(high, onBarrel);
    for (const Points step : {rules_.bidIncrement, rules_.minBid}) {
      if (const auto multiple = multipleAtOrAbove(n, step)) {
        candidate = candidate ? std::min(*candidate, *multiple) : *multiple;
      }
    }
  }
  // The candidate is the lowest value that can meet the minimum and the step rule, so if the
  // maximum rejects it, higher ones fail too. isLegalCall calls back here only for a pass, so
  // asking it about a bid cannot recurse.
  if (!candidate || !isLegalCall(AuctionCall::bid(*candidate), high, hand, onBarrel)) {
    return std::nullopt;
  }
  return candidate;
}

bool AuctionRules::isLegalCall(AuctionCall call, Points high, std::span<const Card> hand,
                               bool onBarrel, bool mustOpen) const {
  // A seat that must open may still pass when it has no legal bid; otherwise it would have no call
  // to make.
  if (call.pass) return !mustOpen || !minimumLegalBid(hand, high, onBarrel);
  const Points v = call.value;
  if (v < nextMinimumBid(high, onBarrel)) return false;
  if (!isMultiple(v, rules_.bidIncrement) && !isMultiple(v, rules_.minBid)) return false;
  if (rules_.forbidJumpBids && v != oneStepAbove(high)) return false;
  return maximumBid(hand, high, onBarrel) >= v;
}

std::optional<Points> AuctionRules::barrelFloorRaise(std::span<const Card> hand, Points contract,
                                                     bool onBarrel) const {
  if (!onBarrel || rules_.forbidJumpBids) return std::nullopt;
  const Points floor = rules_.barrelMinimumContract();
  // The full backing counts, not maximumBid, whose opening and jump caps belong to the bidding. A
  // contract of 100 with a floor of 120 is lifted if the hand backs at least 120.
  if (contract < floor && handBacking(hand) >= floor) return floor;
  return std::nullopt;
}

IllegalBidException::IllegalBidException(int seat, AuctionCall call, Points high, Points minimum,
                                         std::string reason)
    : NamedException("IllegalBidException", illegalBidMessage(seat, call, high, minimum, reason)),
      seat_(seat),
      call_(call),
      high_(high),
      minimum_(minimum) {}

// The coroutine keeps a reference to the context across its waits, so the context has to outlive
// the task.
Task<AuctionResult> runAuction(AuctionContext& context, Points startingHigh,
                               std::optional<int> lastBidder) {
  const AuctionRules auctionRules(context.rules);
  Points high = startingHigh;
  std::optional<int> leader = lastBidder;
  std::array<bool, 3> passed{};
  int active = 3;
  bool anyBid = false;
  for (int s = context.firstBidder; active > 1; s = (s + 1) % 3) {
    if (passed[s]) continue;
    const bool mustOpen = !lastBidder && !anyBid && s == context.firstBidder && high == 0;
    const SharedCards& hand = context.hands[s];
    // A named request: gcc 12 destroys a braced temporary inside a co_await expression twice.
    BidRequest request{s,
                       hand,
                       high,
                       context.rules,
                       mustOpen,
                       context.runningScores,
                       context.onBarrel,
                       context.goldenDeal};
    const AuctionCall call = co_await context.seats[s]->bid(std::move(request));
    // The check comes before any change of state, so an illegal call is neither recorded nor
    // announced.
    if (!auctionRules.isLegalCall(call, high, *hand, context.onBarrel[s], mustOpen)) {
      throw IllegalBidException(
          s, call, high, auctionRules.nextMinimumBid(high, context.onBarrel[s]),
          illegalBidReason(auctionRules, call, high, *hand, context.onBarrel[s]));
    }
    if (call.pass) {
      passed[s] = true;
      --active;
      co_await context.presenter->bidMade(s, AuctionCall::passCall());
    } else {
      high = call.value;
      anyBid = true;
      // The seat may hold a bid from before a reopening, so the higher one is kept.
      context.bids[s] = std::max(context.bids[s], call.value);
      co_await context.presenter->bidMade(s, call);
      leader = s;
    }
  }
  // A reopened auction without bids still has its leader, at the starting high. In a fresh one,
  // two passes end the loop before the third seat is asked, and the first bidder gets the contract
  // even if it passed.
  if (leader) co_return AuctionResult{*leader, high};
  co_return AuctionResult{context.firstBidder, context.rules.minBid};
}

Task<AuctionResult> reopenAuction(AuctionContext& context, Points contract, int seat) {
  return runAuction(context, contract, seat);
}

}  // namespace vellisar
