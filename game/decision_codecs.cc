/*
 * Turns a seat's answers into the JSON values that are stored, and reads them back, with an encode
 * and a decode function for each shape of answer. The decoders pass raw JSON through small shared
 * readers that check its type and range before a game type is built, so a bad value ends in an
 * exception, not in a half-read answer. Nothing is kept between calls.
 */
#include "game/decision_codecs.h"

#include <cstdint>
#include <limits>
#include <string>

#include "game/card.h"
#include "game/json_fields.h"
#include "game/protocol_exception.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

int64_t readInt(const Json& value) {
  if (!isInt64(value)) throw ProtocolException("expected an int");
  return value.get<int64_t>();
}

// A bid or a contract: a stored one beyond what any match reaches would overflow the scoring.
int64_t readAmount(const Json& value) {
  // The type check comes first, so null or 105.5 fails as "expected an int". Both limits
  // themselves pass; 1000000001 does not.
  const int64_t amount = readInt(value);
  if (amount < -kMaxStoredMagnitude || amount > kMaxStoredMagnitude) {
    throw ProtocolException("value out of range: " + std::to_string(amount));
  }
  return amount;
}

const Json& readList(const Json& value) {
  if (!value.is_array()) throw ProtocolException("expected a list");
  return value;
}

// Element i of a list; a missing element reads null.
const Json& elementAt(const Json& list, size_t i) {
  // Static, because a reference to it is returned and must outlive the call.
  static const Json kNull;
  return i < list.size() ? list[i] : kNull;
}

Suit suitFromIndex(int64_t index) {
  // Checked before the cast, which would turn -1 into a huge array index.
  if (index < 0 || index > 3) {
    throw ProtocolException("suit index out of range: " + std::to_string(index));
  }
  return kSuits[static_cast<size_t>(index)];
}

}  // namespace

Json encodeAuctionCall(const AuctionCall& call) { return call.pass ? Json(-1) : Json(call.value); }

AuctionCall decodeAuctionCall(const Json& value) {
  const int64_t bid = readAmount(value);
  // The range check has already run, so -7 is a pass while -1000000001 throws. Zero is read as a
  // bid.
  return bid < 0 ? AuctionCall::passCall() : AuctionCall::bid(bid);
}

Json encodeGifts(const std::vector<CardGift>& gifts) {
  Json list = Json::array();
  for (const auto& gift : gifts) list.push_back(Json::array({gift.card.code(), gift.toSeat}));
  return list;
}

std::vector<CardGift> decodeGifts(const Json& value) {
  std::vector<CardGift> gifts;
  for (const auto& element : readList(value)) {
    const Json& pair = readList(element);
    const Card card = cardFromIndex(readInt(elementAt(pair, 0)));
    // A pair cut short, such as [5], yields null here and is refused by readInt.
    const int64_t seat = readInt(elementAt(pair, 1));
    // The engine refuses a seat that is no opponent; this only keeps the number an int.
    if (seat < std::numeric_limits<int>::min() || seat > std::numeric_limits<int>::max()) {
      throw ProtocolException("seat out of range: " + std::to_string(seat));
    }
    gifts.push_back({card, static_cast<int>(seat)});
  }
  return gifts;
}

Json encodePlay(const CardPlay& play) {
  // Both branches are wrapped in Json because a number and nullptr have no common type.
  return Json::array({play.card.code(), play.declareMarriage
                                            ? Json(suitIndex(*play.declareMarriage))
                                            : Json(nullptr)});
}

CardPlay decodePlay(const Json& value) {
  const Json& list = readList(value);
  const Json& marriage = elementAt(list, 1);
  std::optional<Suit> suit;
  // Null and a missing element both leave the suit empty, so [23] reads like [23,null].
  if (!marriage.is_null()) suit = suitFromIndex(readInt(marriage));
  return {cardFromIndex(readInt(elementAt(list, 0))), suit};
}

Json encodeBool(const bool& answer) { return Json(answer); }

bool decodeBool(const Json& value) {
  if (!value.is_boolean()) throw ProtocolException("expected a bool");
  return value.get<bool>();
}

Json encodeRaise(const std::optional<Points>& contract) {
  return contract ? Json(*contract) : Json(nullptr);
}

std::optional<Points> decodeRaise(const Json& value) {
  // Must precede readAmount, which refuses null.
  if (value.is_null()) return std::nullopt;
  return readAmount(value);
}

}  // namespace vellisar
