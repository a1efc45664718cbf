/*
 * Answers a seat's questions without waiting, either by fixed choices or by draws from a seeded
 * generator. Every yes-or-no decision goes through chance, which is false without a seed, so the
 * plain seat falls to the quiet answer. With a seed, all answers share one generator, so the same
 * questions in the same order are needed to repeat a match.
 */
#include "testing/auto_seat_player.h"

#include <algorithm>

#include "game/auction.h"
#include "game/trick.h"

namespace vellisar::testing {

AutoSeatPlayer::AutoSeatPlayer(std::optional<uint64_t> seed) {
  if (seed) random_.emplace(*seed);
}

bool AutoSeatPlayer::chance(int n) { return random_ && random_->next() % n == 0; }

// With a seed, count must be above zero because it is the divisor.
int AutoSeatPlayer::pick(int count) { return random_ ? random_->next() % count : 0; }

Task<AuctionCall> AutoSeatPlayer::bid(BidRequest request) {
  ++questions_;
  const AuctionRules rules(request.rules);
  const auto minimum =
      rules.minimumLegalBid(*request.hand, request.currentHigh, request.onBarrel[request.seat]);
  // Without a legal minimum the seat passes, even when it must open. The generator is drawn from
  // only when a bid is legal and not forced.
  if (minimum && (request.mustOpen || chance(3))) co_return AuctionCall::bid(*minimum);
  co_return AuctionCall::passCall();
}

Task<bool> AutoSeatPlayer::distribute(DistributionRequest) {
  ++questions_;
  co_return chance(10);
}

Task<bool> AutoSeatPlayer::hiddenGame(HiddenGameRequest) {
  ++questions_;
  co_return chance(5);
}

Task<bool> AutoSeatPlayer::unhide(UnhideRequest) {
  ++questions_;
  co_return chance(3);
}

Task<std::vector<CardGift>> AutoSeatPlayer::discard(DistributionRequest request) {
  ++questions_;
  // Works on a copy, and each gift is erased from it so that no card goes to two receivers.
  std::vector<Card> hand = *request.hand;
  std::vector<CardGift> gifts;
  for (int receiver : request.opponents) {
    auto it = random_ ? hand.begin() + pick(static_cast<int>(hand.size()))
                      : std::ranges::find(hand, lowestCard(hand));
    gifts.push_back(CardGift{*it, receiver});
    hand.erase(it);
  }
  co_return gifts;
}

Task<std::optional<Points>> AutoSeatPlayer::raise(RaiseRequest request) {
  ++questions_;
  if (chance(4)) co_return request.contract + request.rules.bidIncrement;
  co_return std::nullopt;
}

Task<CardPlay> AutoSeatPlayer::play(PlayContext context) {
  ++questions_;
  const auto& legal = context.legalCards;
  const Card card = random_ ? legal[pick(static_cast<int>(legal.size()))] : lowestCard(legal);
  std::optional<Suit> marriage;
  // A marriage is declared whenever the chosen card allows it, with or without a seed.
  const bool courtCard = card.rank == Rank::king || card.rank == Rank::queen;
  if (courtCard && std::ranges::find(context.declarableMarriages, card.suit) !=
                       context.declarableMarriages.end()) {
    marriage = card.suit;
  }
  co_return CardPlay{card, marriage};
}

Task<bool> AutoSeatPlayer::claim(ClaimRequest) {
  ++questions_;
  // Here a hit in chance means refusal.
  co_return !random_ || !chance(2);
}

}  // namespace vellisar::testing
