#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/card.h"
#include "game/hand_record.h"
#include "game/protocol_exception.h"

namespace vellisar {

// The longest frame the server may send, in UTF-16 code units; resyncStart alone may be longer
// (a long match's whole history), up to the WebSocket payload limit.
inline constexpr size_t kMaxFrameUnits = 16384;
inline constexpr size_t kMaxResyncFrameBytes = 1024 * 1024;

// The length of UTF-8 text in UTF-16 code units: a character outside the basic plane counts twice.
size_t utf16Length(std::string_view utf8);

// The checked JSON object of one frame: its size, its nesting, its syntax, an object, protocol
// version 1.
// Every failure raises ProtocolException.
nlohmann::ordered_json decodeFrame(std::string_view frame);

// Readers of one key. Integers are whatever int64 holds and nothing else (no fraction, no
// exponent, no larger unsigned value); each failure raises ProtocolException naming the key.
int64_t readIntField(const nlohmann::ordered_json& object, std::string_view key);
std::optional<int64_t> readOptionalIntField(const nlohmann::ordered_json& object,
                                            std::string_view key);
// Amounts that reach the rules (bids, contracts, points, scores) stay within
// +-kMaxStoredMagnitude like stored ones, so no sum or step of the rules overflows; beyond it
// raises "value out of range at " and the key.
int64_t readAmountField(const nlohmann::ordered_json& object, std::string_view key);
std::optional<int64_t> readOptionalAmountField(const nlohmann::ordered_json& object,
                                               std::string_view key);
std::vector<int64_t> readAmountListField(const nlohmann::ordered_json& object,
                                         std::string_view key);
// Counts (tricks, attempts, distributions) are amounts that are never negative; a negative one
// raises "value out of range at " and the key too.
int64_t readCountField(const nlohmann::ordered_json& object, std::string_view key);
std::vector<int64_t> readCountListField(const nlohmann::ordered_json& object, std::string_view key);
bool readBoolField(const nlohmann::ordered_json& object, std::string_view key);
std::string readStringField(const nlohmann::ordered_json& object, std::string_view key);
const nlohmann::ordered_json& readListField(const nlohmann::ordered_json& object,
                                            std::string_view key);
std::vector<int64_t> readIntListField(const nlohmann::ordered_json& object, std::string_view key);
std::vector<bool> readBoolListField(const nlohmann::ordered_json& object, std::string_view key);
std::vector<Card> readCardListField(const nlohmann::ordered_json& object, std::string_view key);
// Key "widow": missing or null gives none.
std::optional<std::vector<Card>> readWidowField(const nlohmann::ordered_json& object);
// Never raises: the text, or the empty text for anything else.
std::string readSaltField(const nlohmann::ordered_json& object);
// The value under `key`, which must be an object ("expected an object").
const nlohmann::ordered_json& readObjectField(const nlohmann::ordered_json& object,
                                              std::string_view key);
// A suit index 0 to 3; anything else raises "suit index out of range: " and the index.
Suit suitFromIndex(int64_t index);

// A HandRecord as the server sends it; the seat must fit an int, its numbers are amounts and
// its barrel attempts counts.
HandRecord decodeHandRecord(const nlohmann::ordered_json& object);

}  // namespace vellisar
