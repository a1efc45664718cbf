#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "game/decision_requests.h"
#include "game/trick.h"

namespace vellisar {

// The stored value of each kind of answer and its reader. A reader raises ProtocolException for
// a value of the wrong type ("expected an int", ...), for a card code outside 0 to 23
// ("card index out of range: 24") and for a bid or contract beyond +-10^9 ("value out of range:
// ..."); card codes are suit index x 6 + rank order.

// A pass is -1; any negative value reads as a pass.
nlohmann::ordered_json encodeAuctionCall(const AuctionCall& call);
AuctionCall decodeAuctionCall(const nlohmann::ordered_json& value);

// [[card code, receiving seat], ...] in the answer's order.
nlohmann::ordered_json encodeGifts(const std::vector<CardGift>& gifts);
std::vector<CardGift> decodeGifts(const nlohmann::ordered_json& value);

// [card code, marriage suit index or null]
nlohmann::ordered_json encodePlay(const CardPlay& play);
CardPlay decodePlay(const nlohmann::ordered_json& value);

// The kinds answered with a bool (distribute, hiddenGame, unhide, claim) store the bool itself.
nlohmann::ordered_json encodeBool(const bool& answer);
bool decodeBool(const nlohmann::ordered_json& value);

// A raise stores its new contract, or null to keep the contract.
nlohmann::ordered_json encodeRaise(const std::optional<Points>& contract);
std::optional<Points> decodeRaise(const nlohmann::ordered_json& value);

}  // namespace vellisar
