#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/hand_record.h"

namespace vellisar {

// The JSON form of one scored deal, shared by the saved game and the online score history:
// declarerSeat, contract, madeContract, distributed, goldenDouble, scoresAfter, tookBolt,
// scoreEvents (value names), barrelAttemptsAfter, in this order.
nlohmann::ordered_json toJson(const HandRecord& record);
// Raises FormatException for a missing or mistyped key, except that scoreEvents and
// barrelAttemptsAfter read as empty lists when they are not lists.
HandRecord handRecordFromJson(const nlohmann::ordered_json& json);

// A list of ints; anything else raises FormatException.
std::vector<int64_t> decodeIntList(const nlohmann::ordered_json& value);
// Not a list reads as no events; a name that matches no event reads as none.
std::vector<ScoreEvent> decodeScoreEvents(const nlohmann::ordered_json& value);

}  // namespace vellisar
