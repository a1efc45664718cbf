/*
 * Answers a seat's questions in a match with the nets of a ModelBundle. The Task methods hand over
 * to synchronous choose methods: those about bids, hidden games and the widow score hands through
 * handEstimate, while choosePlay runs a search. Two results are kept between questions, the
 * highest bid for a hand and the widow plan, which give-up, gifts and raise share, so a raise
 * depends on one of the others having come first. MasterPlayer asks a worker for each card and
 * uses the inherited search when that fails.
 */
#include "players/neural_player.h"

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "game/auction.h"
#include "players/feature_encoders.h"
#include "players/feature_writer.h"
#include "players/neural_worker.h"

namespace vellisar {
namespace {

// All card points, every marriage and the four-aces bonus: no contract can be higher, so the
// scans stop there whatever an agreements text says.
constexpr Points kLargestContract = 120 + 100 + 80 + 60 + 40 + kFourAcesBonus;

// Positions are dropped rather than card values, and the order of the rest is kept.
std::vector<Card> withoutPositions(std::span<const Card> cards, std::size_t i, std::size_t j) {
  std::vector<Card> kept;
  kept.reserve(cards.size());
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (k != i && k != j) kept.push_back(cards[k]);
  }
  return kept;
}

}  // namespace

// Empty when the hand holds no marriage; among equal values the first suit listed stays.
std::optional<Suit> highestMarriage(std::span<const Card> cards) {
  std::optional<Suit> best;
  for (Suit s : marriageSuitsInHand(cards)) {
    if (!best || marriageValue(s) > marriageValue(*best)) best = s;
  }
  return best;
}

// A hand with marriages worth 100 and 40 may go to 140 + 120 = 260. Without a marriage the limit
// comes from the agreements, and that is the value the final cap is there to bound.
Points contractCeiling(const Agreements& rules, std::span<const Card> cards) {
  Points ceiling = 0;
  if (rules.allowBiddingWithoutMarriage) {
    ceiling = 400;
  } else if (!marriageSuitsInHand(cards).empty()) {
    ceiling = marriagePointsInHand(cards) + 120;
  } else {
    ceiling = rules.maxBidWithoutMarriage;
  }
  return std::min(ceiling, kLargestContract);
}

// Fewer cards get more time: 8 cards 150 ms, 6 cards 350 ms, 4 cards 600 ms. An empty hand also
// falls in the last group.
Millis masterThinkBudget(std::size_t handSize) {
  if (handSize >= 7) return Millis(150);
  if (handSize >= 5) return Millis(350);
  return Millis(600);
}

// --- NeuralPlayer -------------------------------------------------------------------------------

NeuralPlayer::NeuralPlayer(ModelBundle& bundle, LcgRandom rng)
    : bundle_(bundle), fallback_(2, 0, rng) {
  // These limits apply to choosePlay; the budget MasterPlayer sends to its worker comes from
  // masterThinkBudget instead.
  settings_.timeBudget = std::chrono::milliseconds(400);
  settings_.maxWorlds = 48;
  settings_.depthCap = 3;
  settings_.exactThreshold = 9;
}

// The search is built at the first card, so a player that only bids never pays for it. With a
// world net its estimator is kept in a member, so that it lasts beyond this call; otherwise the
// shared heuristic one is used.
NeuralSearch& NeuralPlayer::search() {
  if (!search_) {
    ValueEstimator* estimator = &HeuristicEstimator::shared();
    if (bundle_.world()) {
      worldEstimator_.emplace(*bundle_.world());
      estimator = &*worldEstimator_;
    }
    search_.emplace(bundle_, *estimator, fallback_.rng());
  }
  return *search_;
}

// Scores the cards with q.seat as both the viewer and the declarer. The feature buffer is sized
// once and cleared for each question. Outputs of 0.4 and 0 mean 120 points and a chance of 0.5;
// both are read out before another run can overwrite them.
HandJudgement NeuralPlayer::handEstimate(const HandQuestion& q) {
  if (handFeatures_.empty()) handFeatures_.resize(HandEncoder::featureCount());
  FeatureWriter writer = FeatureWriter::cleared(handFeatures_);
  HandFeatures position;
  position.marriageSuit = highestMarriage(q.cards);
  position.contract = q.contract;
  position.currentHigh = q.currentHigh;
  position.declarerSeat = q.seat;
  position.goldenDeal = q.goldenDeal;
  position.hand = q.cards;
  position.hiddenGame = q.hiddenGame;
  position.onBarrel = q.onBarrel;
  position.rules = *q.rules;
  position.runningScores = q.runningScores;
  position.seat = q.seat;
  HandEncoder::encode(writer, position);
  const std::span<const float> out = bundle_.hand().run(handFeatures_);
  return {1.0 / (1.0 + std::exp(-static_cast<double>(out[1]))), static_cast<double>(out[0]) * 300};
}

// Climbs from the minimum bid and stops at the first contract whose chance is below the threshold,
// even if a higher one might pass. If 100 and 110 pass and 120 does not, the answer is 110; if the
// minimum fails, it is 0. The result is kept for the hand, so later calls in the auction return it
// without another scan.
Points NeuralPlayer::maxBid(const BidRequest& r) {
  if (r.hand == maxBidHand_) return maxBid_;
  maxBidHand_ = r.hand;
  maxBid_ = 0;
  const std::vector<Card>& hand = *r.hand;
  HandQuestion q{.currentHigh = r.currentHigh,
                 .seat = r.seat,
                 .goldenDeal = r.goldenDeal,
                 .cards = hand,
                 .onBarrel = r.onBarrel,
                 .rules = &r.rules,
                 .runningScores = r.runningScores};
  const Points ceiling = contractCeiling(r.rules, hand);
  for (Points b = r.rules.minBid; b <= ceiling;) {
    q.contract = b;
    // A chance that is not a number does not end the scan.
    if (handEstimate(q).chance < kBidThreshold) break;
    maxBid_ = b;
    // Without a positive increment the loop would never end, so only the minimum is tried.
    if (r.rules.bidIncrement <= 0) break;
    b += r.rules.bidIncrement;
  }
  return maxBid_;
}

// Offers the smallest next bid, not the limit: with a limit of 110 it bids 100 when that is next,
// and passes once 120 is needed.
AuctionCall NeuralPlayer::chooseBid(const BidRequest& r) {
  const bool onBarrel = r.seat >= 0 && r.seat < 3 && r.onBarrel[r.seat];
  const AuctionRules auction(r.rules);
  const std::vector<Card>& hand = *r.hand;
  const Points next = auction.nextMinimumBid(r.currentHigh, onBarrel);
  const Points m = maxBid(r);
  // On the barrel with jump bids forbidden, the hand must also be good for the barrel's minimum
  // contract before the seat bids of its own accord.
  const Points floor = onBarrel && r.rules.forbidJumpBids ? r.rules.barrelMinimumContract() : 0;
  if (m >= next && m >= floor) {
    const AuctionCall call = AuctionCall::bid(next);
    if (auction.isLegalCall(call, r.currentHigh, hand, onBarrel)) return call;
  }
  // A seat that must open bids the legal minimum even with a hand it judges too weak, and passes
  // only if no bid is legal.
  if (!r.mustOpen) return AuctionCall::passCall();
  const std::optional<Points> minimum = auction.minimumLegalBid(hand, r.currentHigh, onBarrel);
  return minimum ? AuctionCall::bid(*minimum) : AuctionCall::passCall();
}

bool NeuralPlayer::chooseHiddenGame(const HiddenGameRequest& q) {
  if (q.onBarrel || q.contract >= q.hiddenContract) return false;
  HandQuestion dark{.contract = q.hiddenContract,
                    .currentHigh = q.contract,
                    .seat = q.seat,
                    .cards = *q.hand,
                    .hiddenGame = true,
                    .rules = &q.rules,
                    .runningScores = q.runningScores};
  const double pDark = handEstimate(dark).chance;
  // Copying dark keeps everything but the contract and the hidden flag equal, so the chances
  // differ only through those two.
  HandQuestion open = dark;
  open.contract = q.contract;
  open.hiddenGame = false;
  const double pOpen = handEstimate(open).chance;
  return 2.0 * static_cast<double>(q.hiddenContract) * (2 * pDark - 1) >
         static_cast<double>(q.contract) * (2 * pOpen - 1);
}

// Judges the hand as it would be after taking the widow and making the best discard, still with
// the hidden contract.
bool NeuralPlayer::chooseUnhide(const UnhideRequest& u) {
  std::vector<Card> cards = *u.hand;
  cards.insert(cards.end(), u.widow.begin(), u.widow.end());
  const HandQuestion q{.contract = u.hiddenContract,
                       .seat = u.seat,
                       .hiddenGame = true,
                       .rules = &u.rules,
                       .runningScores = u.runningScores};
  return bestGiveAway(q, cards).chance < kBackOutBelow;
}

// Give-up and gifts ask about the same hand, so the pair search runs once and both answers follow
// the same plan. The key is the hand alone.
NeuralWidowPlan NeuralPlayer::widowPlan(const DistributionRequest& d) {
  if (widowPlan_ && d.hand == planHand_) return *widowPlan_;
  const HandQuestion q{.contract = d.contract,
                       .seat = d.seat,
                       .goldenDeal = d.goldenDeal,
                       .onBarrel = d.onBarrel,
                       .rules = &d.rules,
                       .runningScores = d.runningScores};
  widowPlan_ = bestGiveAway(q, *d.hand);
  planHand_ = d.hand;
  return *widowPlan_;
}

// Tries every pair as the discard, 45 pairs for 10 cards, and ranks what remains by chance, then
// by points when chances are equal. The contract is chosen only afterwards, for the winning pair.
NeuralWidowPlan NeuralPlayer::bestGiveAway(HandQuestion q, std::span<const Card> cards) {
  if (cards.size() < 2) throw StateError("a widow plan needs at least two cards");
  q.currentHigh = q.contract;
  // Real chances are at least 0, so -1 lets the first one that is a number win.
  double bestChance = -1;
  double bestPoints = 0;
  // A net that scores no pair (every chance NaN) still leaves a discard: the first pair.
  std::size_t bestI = 0;
  std::size_t bestJ = 1;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    for (std::size_t j = i + 1; j < cards.size(); ++j) {
      const std::vector<Card> kept = withoutPositions(cards, i, j);
      q.cards = kept;
      const HandJudgement e = handEstimate(q);
      if (e.chance > bestChance || (e.chance == bestChance && e.points > bestPoints)) {
        bestChance = e.chance;
        bestPoints = e.points;
        bestI = i;
        bestJ = j;
      }
    }
  }
  const std::vector<Card> kept = withoutPositions(cards, bestI, bestJ);
  // The question still holds the cards left by the last pair tried, so the winner's must be put
  // back before the contract is chosen.
  q.cards = kept;
  const Points finalContract = bestContract(q);
  const Card a = cards[bestI];
  const Card b = cards[bestJ];
  // The card with more points goes first, the earlier one on a tie; chooseGifts gives that one to
  // the next seat.
  const bool aFirst = a.points() >= b.points();
  return NeuralWidowPlan{aFirst ? a : b, aFirst ? b : a, bestChance, finalContract};
}

// Picks the contract with the highest value of a x (2 x chance - 1). 100 at 0.9 is worth 80 and
// 120 at 0.8 only 72, so 100 stays. Equal values keep the lower contract, and the starting one is
// returned if the ceiling lies below it or no value is a number.
Points NeuralPlayer::bestContract(HandQuestion q) {
  const Points c = q.contract;
  const Points ceiling = contractCeiling(*q.rules, q.cards);
  double best = -std::numeric_limits<double>::infinity();
  Points result = c;
  for (Points a = c; a <= ceiling;) {
    q.contract = a;
    q.currentHigh = a;
    const double chance = handEstimate(q).chance;
    const double value = static_cast<double>(a) * (2 * chance - 1);
    if (value > best) {
      best = value;
      result = a;
    }
    if (q.rules->bidIncrement <= 0) break;
    a += q.rules->bidIncrement;
  }
  return result;
}

bool NeuralPlayer::chooseGiveUp(const DistributionRequest& d) {
  return widowPlan(d).chance < kGiveUpBelow;
}

std::vector<CardGift> NeuralPlayer::chooseGifts(const DistributionRequest& d) {
  const NeuralWidowPlan plan = widowPlan(d);
  // Seats wrap around the table of three: seat 2 gives to seats 0 and 1.
  return {CardGift{plan.first, (d.seat + 1) % 3}, CardGift{plan.second, (d.seat + 2) % 3}};
}

// Makes no plan itself but reads the stored one. Without a plan, or when its contract is not
// higher, there is no raise.
std::optional<Points> NeuralPlayer::chooseRaise(const RaiseRequest& r) const {
  if (widowPlan_ && r.contract < widowPlan_->finalContract) return widowPlan_->finalContract;
  return std::nullopt;
}

CardPlay NeuralPlayer::choosePlay(const PlayContext& c) {
  const SearchResult result = search().search(c, settings_);
  // A move that does not decode to a card in this context leaves the choice to fallback_.
  if (const std::optional<CardPlay> card = decodeMoveCode(result.move, c)) return *card;
  return fallback_.choosePlay(c);
}

Task<AuctionCall> NeuralPlayer::bid(BidRequest request) { co_return chooseBid(request); }
Task<bool> NeuralPlayer::distribute(DistributionRequest request) {
  co_return chooseGiveUp(request);
}
Task<bool> NeuralPlayer::hiddenGame(HiddenGameRequest request) {
  co_return chooseHiddenGame(request);
}
Task<bool> NeuralPlayer::unhide(UnhideRequest request) { co_return chooseUnhide(request); }
Task<std::vector<CardGift>> NeuralPlayer::discard(DistributionRequest request) {
  co_return chooseGifts(request);
}
Task<std::optional<Points>> NeuralPlayer::raise(RaiseRequest request) {
  co_return chooseRaise(request);
}
Task<CardPlay> NeuralPlayer::play(PlayContext context) { co_return choosePlay(context); }

// --- MasterPlayer -------------------------------------------------------------------------------

MasterPlayer::MasterPlayer(NeuralWorkerClient& client, LcgRandom rng)
    : NeuralPlayer(client.bundle(), rng), client_(client) {}

Task<CardPlay> MasterPlayer::play(PlayContext context) {
  // A context without a hand counts as 0 cards and so gets the longest budget.
  const Millis budget = masterThinkBudget(context.hand ? context.hand->size() : 0);
  std::optional<CardPlay> chosen;
  try {
    // Encoding is inside the try as well, so a context that cannot be encoded is treated like a
    // failed worker.
    nlohmann::json state = encodeWorkerRequest(context, budget);
    const int move = co_await client_.request(std::move(state));
    chosen = decodeMoveCode(move, context);
  } catch (...) {
    // Any failure of the worker makes this one card a main-thread decision.
  }
  // Also reached when the worker's move does not decode. The wait below has to stand outside the
  // handler, since C++ does not allow co_await in a catch block.
  if (!chosen) {
    // A disposed table's match must not search on: it waits here until it is dropped.
    if (client_.disposed()) {
      const Future<void> never = client_.never();
      co_await never;
    }
    // This search runs under settings_, with its own 400 ms, whatever time the worker has already
    // used.
    chosen = choosePlay(context);
  }
  co_return *chosen;
}

}  // namespace vellisar
