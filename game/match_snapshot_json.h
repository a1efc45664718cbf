#pragma once
#include <nlohmann/json.hpp>
#include <vector>

#include "game/card.h"
#include "game/match_state.h"

namespace vellisar {

// The JSON form of a deal start, keys in this order: rngState, deck (card codes), scores,
// barrelAttempts, barrelFalls, distributionCounts, boltCounts, boltsInARow, history,
// goldenRingArmed, handsSinceGoldenCheck, anyMadeOrderSinceGoldenCheck, firstBidder, handNo, and
// riggedDeal (card codes: the three hands in seat order, then the widow) only when there is one.
nlohmann::ordered_json toJson(const MatchSnapshot& snapshot);

// Raises FormatException or ProtocolException for a missing or mistyped key, and for a snapshot
// that reads but cannot be played: a deck that is not the 24 cards once each, a per-seat list
// without three entries (barrelFalls keeps its lenient rule), a first bidder that is no seat or a
// deal number outside 0 to kMaxDealsPerMatch - 1, or a rigged deal that is not the 24 cards once
// each. A missing or mistyped barrelFalls reads as zeros; a missing or null riggedDeal as none.
MatchSnapshot matchSnapshotFromJson(const nlohmann::ordered_json& json);

// Card codes: a value that is not an int raises ProtocolException "expected an int", one outside
// 0 to 23 "card index out of range: " and the code.
std::vector<Card> decodeCards(const nlohmann::ordered_json& value);
// A list reads as ints; anything else gives one zero per entry of `scores`.
std::vector<int64_t> decodeBarrelFalls(const nlohmann::ordered_json& value,
                                       const nlohmann::ordered_json& scores);

}  // namespace vellisar
