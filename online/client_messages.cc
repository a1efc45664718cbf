/*
 * Turns outgoing client messages into JSON text. encodeEnvelope asks a message for its type name
 * and payload and merges both into one flat object. The payload methods use ordered JSON, so the
 * order of their assignments is the order of the keys on the wire.
 */
#include "online/client_messages.h"

#include <cctype>

namespace vellisar {

using Json = nlohmann::ordered_json;

// A message with an empty payload, such as leaveRoom, gives {"v":1,"type":"leaveRoom"}. The final
// dump throws if a string is not valid UTF-8.
std::string encodeEnvelope(const ClientMessage& message) {
  Json envelope = Json::object();
  envelope["v"] = 1;
  envelope["type"] = message.typeName();
  Json payload = message.payload();
  // A payload key named "v" or "type" would overwrite the envelope's own value, so payloads must
  // not use them.
  for (auto it = payload.begin(); it != payload.end(); ++it) envelope[it.key()] = std::move(*it);
  return envelope.dump();
}

Json clientCapabilities() { return Json::array({"claim"}); }

Json CreateRoomMessage::payload() const {
  Json p = Json::object();
  p["name"] = name_;
  p["aiSkill"] = aiSkill_;
  p["rules"] = rules_.toJson();
  p["caps"] = clientCapabilities();
  return p;
}

namespace {

// Turns " ab1 " into "AB1", and text of only spaces into an empty string. The casts to unsigned
// char are needed because the character functions are undefined for negative values.
std::string trimmedUpperCase(std::string_view text) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::string code(text);
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

}  // namespace

JoinRoomMessage::JoinRoomMessage(std::string_view code, std::string name)
    : code_(trimmedUpperCase(code)), name_(std::move(name)) {}

Json JoinRoomMessage::payload() const {
  Json p = Json::object();
  p["code"] = code_;
  p["name"] = name_;
  p["caps"] = clientCapabilities();
  return p;
}

Json RejoinMessage::payload() const {
  Json p = Json::object();
  p["code"] = code_;
  p["token"] = token_;
  p["caps"] = clientCapabilities();
  return p;
}

BidAnswerMessage BidAnswerMessage::fromCall(int64_t id, const AuctionCall& call) {
  // The call's own value is ignored on a pass, so a leftover number is not sent.
  return call.pass ? BidAnswerMessage(id, true, 0) : BidAnswerMessage(id, false, call.value);
}

Json BidAnswerMessage::payload() const {
  Json p = Json::object();
  p["id"] = id_;
  p["pass"] = pass_;
  p["value"] = value_;
  return p;
}

Json BoolAnswerMessage::payload() const {
  Json p = Json::object();
  p["id"] = id_;
  p["value"] = value_;
  return p;
}

Json DiscardAnswerMessage::payload() const {
  // Created as an array so that an answer without gifts sends [] and not null.
  Json gifts = Json::array();
  for (const CardGift& gift : gifts_) {
    Json entry = Json::object();
    entry["card"] = gift.card.code();
    entry["toSeat"] = gift.toSeat;
    gifts.push_back(std::move(entry));
  }
  Json p = Json::object();
  p["id"] = id_;
  p["gifts"] = std::move(gifts);
  return p;
}

Json RaiseAnswerMessage::payload() const {
  Json p = Json::object();
  p["id"] = id_;
  // The key is present even without a value: no raise is sent as null, which stays distinct from
  // 0.
  p["value"] = value_ ? Json(*value_) : Json();
  return p;
}

Json PlayAnswerMessage::payload() const {
  Json p = Json::object();
  p["id"] = id_;
  p["card"] = play_.card.code();
  // The suit goes out as its index, or as null when no marriage is declared.
  p["declareMarriage"] = play_.declareMarriage ? Json(suitIndex(*play_.declareMarriage)) : Json();
  return p;
}

}  // namespace vellisar
