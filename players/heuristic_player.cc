/*
 * Answers a seat's questions through a deal: the bid from an estimate of the hand, the gifts and
 * final contract from a widow plan, and the card from a search or from play rules. The Task
 * methods only wrap the direct ones. Bids, plans and leads share one generator, so asking in
 * another order changes later answers. Strength and plan are kept per hand list so that repeated
 * questions do not draw again, and the raise relies on a plan made earlier.
 */
#include "players/heuristic_player.h"

#include <algorithm>

#include "game/auction.h"
#include "players/deliberate_search.h"

namespace vellisar {

HeuristicPlayer::HeuristicPlayer(int level, int playStyle, LcgRandom rng)
    : level_(level), rng_(rng), playStyle_(playStyle) {}

const BidEvaluator& HeuristicPlayer::bidEvaluator() {
  if (!bidEvaluator_) bidEvaluator_.emplace(level_);
  return *bidEvaluator_;
}

const WidowPlanner& HeuristicPlayer::widowPlanner() {
  if (!widowPlanner_) widowPlanner_.emplace(level_);
  return *widowPlanner_;
}

AuctionCall HeuristicPlayer::chooseBid(const BidRequest& r) {
  const Agreements& rules = r.rules;
  const std::vector<Card>& hand = *r.hand;
  const bool onBarrel = r.seat >= 0 && r.seat < 3 && r.onBarrel[r.seat];
  const HandMasks masks = HandMasks::of(hand);
  // Compares the list itself, not its cards. Recomputing on each round of the auction would draw
  // again and could change the seat's mind about the same hand.
  if (r.hand != strengthHand_) {
    strength_ = bidEvaluator().handStrength(masks, rng_, rules.fourAcesLeadBonus);
    strengthHand_ = r.hand;
  }
  const AuctionRules auction(rules);
  const std::optional<int> wanted =
      bidEvaluator().chooseBid(strength_, static_cast<int>(r.currentHigh), rules.fourAcesLeadBonus,
                               masks, !masks.marriages().empty(), rng_);
  if (wanted) {
    // With jump bids forbidden, a barrel seat may not bid under the barrel minimum. With a minimum
    // of 120, a wish for 105 is dropped, not lifted to 120.
    const Points floor = onBarrel && rules.forbidJumpBids ? rules.barrelMinimumContract() : 0;
    if (*wanted >= floor) {
      const AuctionCall call = AuctionCall::bid(
          std::min<Points>(*wanted, auction.maximumBid(hand, r.currentHigh, onBarrel)));
      // Capping does not make the wish legal: with a step of 10 over a high of 100, a wish for 105
      // fails here and falls through.
      if (auction.isLegalCall(call, r.currentHigh, hand, onBarrel)) return call;
    }
  }
  if (!r.mustOpen) return AuctionCall::passCall();
  // A seat that must open bids the legal minimum even when its wish was refused, and passes only
  // if no legal bid exists.
  const std::optional<Points> minimum = auction.minimumLegalBid(hand, r.currentHigh, onBarrel);
  return minimum ? AuctionCall::bid(*minimum) : AuctionCall::passCall();
}

bool HeuristicPlayer::chooseHiddenGame(const HiddenGameRequest& q) {
  // Returns before the strength is estimated, so a refused question leaves the generator where it
  // was.
  if (q.onBarrel || q.contract >= q.hiddenContract) return false;
  const int s =
      bidEvaluator().handStrength(HandMasks::of(*q.hand), rng_, q.rules.fourAcesLeadBonus);
  static constexpr int kThreshold[] = {175, 165, 155};
  return s >= kThreshold[level_];
}

bool HeuristicPlayer::chooseUnhide(const UnhideRequest& u) {
  std::vector<Card> cards = *u.hand;
  cards.insert(cards.end(), u.widow.begin(), u.widow.end());
  const WidowPlanArguments args =
      WidowPlanArguments::from(u.rules, u.hiddenContract, u.runningScores, u.seat, 0);
  // This trial plan for hand plus widow is not stored in widowPlan_, so the plan for the real
  // gifts is still made separately.
  const WidowPlan plan = widowPlanner().plan(args, cards, rng_);
  std::vector<Card> kept = cards;
  // Both gifts must be among the cards, because erase needs a valid position.
  for (Card c : {plan.first, plan.second}) kept.erase(std::ranges::find(kept, c));
  const HandEstimate e =
      estimateHand(false, u.rules.fourAcesLeadBonus, HandMasks::of(kept), level_);
  return e.points < u.hiddenContract;
}

WidowPlan HeuristicPlayer::widowPlan(const DistributionRequest& r) {
  if (widowPlan_ && r.hand == planHand_) return *widowPlan_;
  const WidowPlanArguments args = WidowPlanArguments::from(r.rules, r.contract, r.runningScores,
                                                           r.seat, r.distributionCounts[r.seat]);
  widowPlan_ = widowPlanner().plan(args, *r.hand, rng_);
  planHand_ = r.hand;
  return *widowPlan_;
}

std::vector<CardGift> HeuristicPlayer::chooseGifts(const DistributionRequest& r) {
  const WidowPlan plan = widowPlan(r);
  return {CardGift{plan.first, (r.seat + 1) % 3}, CardGift{plan.second, (r.seat + 2) % 3}};
}

std::optional<Points> HeuristicPlayer::chooseRaise(const RaiseRequest& r) const {
  // Reads the stored plan without looking at the request's hand, so widowPlan must already have
  // run for this deal. Without a plan, or with one that is not above the contract, the answer is
  // nullopt.
  if (widowPlan_ && widowPlan_->finalContract > r.contract) return widowPlan_->finalContract;
  return std::nullopt;
}

CardPlay HeuristicPlayer::choosePlay(const PlayContext& c) {
  const int handSize = static_cast<int>(c.hand->size());
  if (c.belief && c.belief->deliberateSearchFeasible(handSize)) {
    DeliberateSearch search = DeliberateSearch::forContext(c, playStyle_);
    const SolverCard best = search.bestCard(c);
    const Card card{kSuits[best.suit], kRanks[best.rank]};
    // A search result outside the legal cards is ignored, and the play rules below choose instead.
    if (std::ranges::find(c.legalCards, card) != c.legalCards.end()) {
      const bool marriageLead =
          c.trick.empty() && (card.rank == Rank::king || card.rank == Rank::queen) &&
          std::ranges::find(c.declarableMarriages, card.suit) != c.declarableMarriages.end();
      return {card, marriageLead ? std::optional<Suit>(card.suit) : std::nullopt};
    }
  }
  return c.trick.empty() ? playHeuristics_.lead(c, rng_) : playHeuristics_.follow(c);
}

Task<AuctionCall> HeuristicPlayer::bid(BidRequest request) { co_return chooseBid(request); }

Task<bool> HeuristicPlayer::distribute(DistributionRequest request) {
  co_return widowPlan(request).giveUp;
}

Task<bool> HeuristicPlayer::hiddenGame(HiddenGameRequest request) {
  co_return chooseHiddenGame(request);
}

Task<bool> HeuristicPlayer::unhide(UnhideRequest request) { co_return chooseUnhide(request); }

Task<std::vector<CardGift>> HeuristicPlayer::discard(DistributionRequest request) {
  co_return chooseGifts(request);
}

Task<std::optional<Points>> HeuristicPlayer::raise(RaiseRequest request) {
  co_return chooseRaise(request);
}

Task<CardPlay> HeuristicPlayer::play(PlayContext context) { co_return choosePlay(context); }

}  // namespace vellisar
