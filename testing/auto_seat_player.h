#pragma once
#include <optional>

#include "game/lcg_random.h"
#include "game/seat_player.h"

namespace vellisar::testing {

// A seat that answers every question at once with a legal choice. Without a seed it is plain and
// stateless: the first bidder opens at the minimum, everyone else passes, it never gives up or
// hides, gives its two lowest cards, keeps the contract, plays its lowest card and takes every
// claim offered. With a seed it chooses among the legal answers with its own generator, so whole
// matches of varied deals run unattended.
class AutoSeatPlayer : public SeatPlayer {
 public:
  explicit AutoSeatPlayer(std::optional<uint64_t> seed = std::nullopt);

  Task<AuctionCall> bid(BidRequest request) override;
  Task<bool> distribute(DistributionRequest request) override;
  Task<bool> hiddenGame(HiddenGameRequest request) override;
  Task<bool> unhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> discard(DistributionRequest request) override;
  Task<std::optional<Points>> raise(RaiseRequest request) override;
  Task<CardPlay> play(PlayContext context) override;
  Task<bool> claim(ClaimRequest request) override;

  int questions() const { return questions_; }

 private:
  // True one time in `n` when random; never when plain.
  bool chance(int n);
  int pick(int count);

  std::optional<LcgRandom> random_;
  int questions_ = 0;
};

}  // namespace vellisar::testing
