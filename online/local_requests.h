#pragma once
#include <array>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/decision_requests.h"
#include "online/seat_rotation.h"
#include "online/server_messages.h"

namespace vellisar {

// A per-seat list of a rotated message as the engine's three-seat array; SeatListError unless it
// holds exactly three entries.
template <typename T, typename From>
std::array<T, 3> toSeatArray(const std::vector<From>& list, const char* name) {
  if (list.size() != 3) {
    throw SeatListError(std::string(name) + ": expected three entries, got " +
                        std::to_string(list.size()));
  }
  return {static_cast<T>(list[0]), static_cast<T>(list[1]), static_cast<T>(list[2])};
}

// The server's requests as the table's asks take them. The request must already be rotated to
// local seats; a per-seat list that does not hold three entries raises SeatListError.
BidRequest toBidRequest(const ServerBidRequest& request, const Agreements& rules);
HiddenGameRequest toHiddenGameRequest(const ServerHiddenGameRequest& request,
                                      const Agreements& rules);
UnhideRequest toUnhideRequest(const ServerUnhideRequest& request, const Agreements& rules);
DistributionRequest toDistributionRequest(const ServerDistributionRequest& request,
                                          const Agreements& rules);
RaiseRequest toRaiseRequest(const ServerRaiseRequest& request, const Agreements& rules);
ClaimRequest toClaimRequest(const ServerClaimRequest& request);
// The client knows only its own hand: the context's belief places the hand and nothing else, and
// splits the other cards evenly between the two other seats.
PlayContext toPlayContext(const ServerPlayRequest& request, const Agreements& rules);

// A pass gives the pass call, value 0.
AuctionCall bidFromEvent(const BidEvent& event);

}  // namespace vellisar
