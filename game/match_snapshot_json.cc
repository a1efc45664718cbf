/*
 * Converts the match at the start of a deal to JSON and back. Writing copies the fields as they
 * stand, while reading checks them on the way in, so a snapshot it returns has a full deck, a real
 * seat as first bidder and a deal number that can still be played. The per-seat lists must have
 * three entries, except the barrel falls, which are read leniently. Cards are stored as their
 * integer codes in both directions.
 */
#include "game/match_snapshot_json.h"

#include <string>
#include <string_view>

#include "game/format_exception.h"
#include "game/hand_record_json.h"
#include "game/json_fields.h"
#include "game/protocol_exception.h"
#include "game/shuffle.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kSeats = 3;

// Restoring a match copies lists entry by entry, so a short list would leave a seat with its
// former value; the length is therefore checked here.
std::vector<int64_t> seatList(const Json& json, std::string_view key) {
  auto list = decodeIntList(requireField(json, key));
  if (list.size() != kSeats) {
    throw FormatException("\"" + std::string(key) + "\" holds " + std::to_string(list.size()) +
                          " entries, not one per seat");
  }
  return list;
}

}  // namespace

Json toJson(const MatchSnapshot& snapshot) {
  Json deck = Json::array();
  for (const Card card : snapshot.deck) deck.push_back(card.code());
  Json history = Json::array();
  for (const auto& record : snapshot.history) history.push_back(toJson(record));
  Json json = Json::object();
  // An ordered_json keeps keys in the order they are first assigned, so moving these lines changes
  // the written text.
  json["rngState"] = snapshot.rngState;
  json["deck"] = std::move(deck);
  json["scores"] = snapshot.scores;
  json["barrelAttempts"] = snapshot.barrelAttempts;
  json["barrelFalls"] = snapshot.barrelFalls;
  json["distributionCounts"] = snapshot.distributionCounts;
  json["boltCounts"] = snapshot.boltCounts;
  json["boltsInARow"] = snapshot.boltsInARow;
  json["history"] = std::move(history);
  json["goldenRingArmed"] = snapshot.goldenRingArmed;
  json["handsSinceGoldenCheck"] = snapshot.handsSinceGoldenCheck;
  json["anyMadeOrderSinceGoldenCheck"] = snapshot.anyMadeOrderSinceGoldenCheck;
  json["firstBidder"] = snapshot.firstBidder;
  json["handNo"] = snapshot.handNo;
  // Only when rigged, so that every other snapshot is written exactly as before.
  if (snapshot.riggedDeal) {
    // The hands and the widow become one flat list of 24 codes, which reading passes to
    // Deal::fromDeck(). The order here must stay the one that function expects.
    Json rigged = Json::array();
    for (const auto& hand : snapshot.riggedDeal->hands) {
      for (const Card card : hand) rigged.push_back(card.code());
    }
    for (const Card card : snapshot.riggedDeal->widow) rigged.push_back(card.code());
    json["riggedDeal"] = std::move(rigged);
  }
  return json;
}

MatchSnapshot matchSnapshotFromJson(const Json& json) {
  MatchSnapshot snapshot;
  snapshot.rngState = requireInt(json, "rngState");
  snapshot.deck = decodeCards(requireArray(json, "deck"));
  // Dealing takes positions 0 to 23, and a repeated card would sit in two hands.
  if (!isFullDeck(snapshot.deck)) {
    throw ProtocolException("a stored deck must hold each of the 24 cards once");
  }
  snapshot.scores = seatList(json, "scores");
  snapshot.barrelAttempts = seatList(json, "barrelAttempts");
  // A missing key arrives as null and becomes zeros. `scores` has already been checked, so at()
  // finds it and there are three zeros. A list of another length passes through as it is.
  snapshot.barrelFalls = decodeBarrelFalls(json.value("barrelFalls", Json()), json.at("scores"));
  snapshot.distributionCounts = seatList(json, "distributionCounts");
  snapshot.boltCounts = seatList(json, "boltCounts");
  snapshot.boltsInARow = seatList(json, "boltsInARow");
  for (const auto& record : requireArray(json, "history")) {
    if (!record.is_object()) throw FormatException("expected an object in \"history\"");
    snapshot.history.push_back(handRecordFromJson(record));
  }
  snapshot.goldenRingArmed = requireBool(json, "goldenRingArmed");
  snapshot.handsSinceGoldenCheck = requireAmount(json, "handsSinceGoldenCheck");
  snapshot.anyMadeOrderSinceGoldenCheck = requireBool(json, "anyMadeOrderSinceGoldenCheck");
  snapshot.firstBidder = requireSmallInt(json, "firstBidder", 0, kSeats - 1);
  // A deal number at the limit would end the match before its deal.
  snapshot.handNo = requireSmallInt(json, "handNo", 0, kMaxDealsPerMatch - 1);
  // Older saved games have no rigged deal.
  if (const auto rigged = json.find("riggedDeal"); rigged != json.end() && !rigged->is_null()) {
    const std::vector<Card> dealt = decodeCards(*rigged);
    if (!isFullDeck(dealt)) {
      throw ProtocolException("a stored rigged deal must hold each of the 24 cards once");
    }
    snapshot.riggedDeal = Deal::fromDeck(dealt);
  }
  return snapshot;
}

std::vector<Card> decodeCards(const Json& value) {
  if (!value.is_array()) throw ProtocolException("expected a list");
  std::vector<Card> cards;
  cards.reserve(value.size());
  for (const auto& element : value) {
    // Checked first because get<int64_t>() would silently turn a number such as 3.7 into 3.
    if (!isInt64(element)) throw ProtocolException("expected an int");
    cards.push_back(cardFromIndex(element.get<int64_t>()));
  }
  return cards;
}

std::vector<int64_t> decodeBarrelFalls(const Json& value, const Json& scores) {
  if (value.is_array()) return decodeIntList(value);
  // With three scores this gives {0, 0, 0}; if `scores` is no list either, the result is empty.
  return std::vector<int64_t>(scores.is_array() ? scores.size() : 0, 0);
}

}  // namespace vellisar
