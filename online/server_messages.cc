/*
 * Decodes server text frames into typed messages, writes events and requests back as JSON, and
 * re-indexes their seats. decodeServerMessage picks the message by "type"; events and requests
 * then go through decodeByKind, which picks the record by "kind". A record names its fields once,
 * in a static fields function that takes a visitor: FieldReader fills them, FieldWriter writes
 * them and FieldRotator turns their seats. Decoding leaves seats in the server's numbering;
 * rotated() is a separate step that returns a changed copy. Unknown types and kinds throw
 * ProtocolException.
 */
#include "online/server_messages.h"

#include <type_traits>

#include "game/hand_record_json.h"
#include "online/protocol_fields.h"

namespace vellisar {

using Json = nlohmann::ordered_json;

namespace {

// Reads each field in wire order; the first failure decides the error.
struct FieldReader {
  // Borrowed: the object must outlive the reader, which decodeByKind creates for a single call.
  const Json& o;

  void requestId(std::string_view key, int64_t& out) { out = readIntField(o, key); }
  void seat(std::string_view key, int64_t& out) { out = readIntField(o, key); }
  // The visitor method that a record names decides which reader runs: amounts and counts have
  // their own, while ids and seats share readIntField.
  void integer(std::string_view key, int64_t& out) { out = readAmountField(o, key); }
  void count(std::string_view key, int64_t& out) { out = readCountField(o, key); }
  void optionalSeat(std::string_view key, std::optional<int64_t>& out) {
    out = readOptionalIntField(o, key);
  }
  // Differs from the other optional fields mainly in FieldWriter, where an empty value drops the
  // key instead of writing null.
  void optionalIntegerOmitted(std::string_view key, std::optional<int64_t>& out) {
    out = readOptionalAmountField(o, key);
  }
  void seats(std::string_view key, std::vector<int64_t>& out) { out = readIntListField(o, key); }
  void boolean(std::string_view key, bool& out) { out = readBoolField(o, key); }
  void cards(std::string_view key, std::vector<Card>& out) { out = readCardListField(o, key); }
  // The key is ignored, because readWidowField takes the whole object and finds the field itself.
  void widow(std::string_view, std::optional<std::vector<Card>>& out) { out = readWidowField(o); }
  void card(std::string_view key, Card& out) { out = cardFromIndex(readIntField(o, key)); }
  void optionalCard(std::string_view key, std::optional<Card>& out) {
    const auto code = readOptionalIntField(o, key);
    // The conversion runs only when a code is present, so an empty optional is not treated as a
    // card.
    out = code ? std::optional<Card>(cardFromIndex(*code)) : std::nullopt;
  }
  void suit(std::string_view key, Suit& out) { out = suitFromIndex(readIntField(o, key)); }
  void optionalSuit(std::string_view key, std::optional<Suit>& out) {
    const auto index = readOptionalIntField(o, key);
    out = index ? std::optional<Suit>(suitFromIndex(*index)) : std::nullopt;
  }
  void suitSet(std::string_view key, std::set<Suit>& out) {
    out.clear();
    // A set drops repeats and the wire order: the indices 2, 0, 2 give two suits, so writing the
    // record back need not reproduce the incoming list.
    for (const int64_t index : readIntListField(o, key)) out.insert(suitFromIndex(index));
  }
  void perSeat(std::string_view key, std::vector<int64_t>& out) {
    out = readAmountListField(o, key);
  }
  void perSeat(std::string_view key, std::vector<bool>& out) { out = readBoolListField(o, key); }
  void perSeatCounts(std::string_view key, std::vector<int64_t>& out) {
    out = readCountListField(o, key);
  }
  void optionalPerSeat(std::string_view key, std::optional<std::vector<int64_t>>& out) {
    const auto it = o.find(key);
    // A missing key and an explicit null both mean no list. They are handled here because the list
    // reader is only given a field that has a value.
    if (it == o.end() || it->is_null())
      out.reset();
    else
      out = readAmountListField(o, key);
  }
  void handRecord(std::string_view key, HandRecord& out) {
    out = decodeHandRecord(readObjectField(o, key));
  }
  void trickPlays(std::string_view key, std::vector<TrickPlayEntry>& out) {
    out.clear();
    for (const Json& entry : readListField(o, key)) {
      if (!entry.is_object()) throw ProtocolException("expected an object");
      // Braces evaluate from left to right, so "seat" is read before "card" and a bad seat is the
      // error reported when both are wrong.
      out.push_back({readIntField(entry, "seat"), cardFromIndex(readIntField(entry, "card"))});
    }
  }
};

// Writes the fields back in the server's form.
struct FieldWriter {
  // The JSON type keeps insertion order, so the written keys follow the order in which the
  // record's fields function names them.
  Json& o;

  static Json cardCodes(const std::vector<Card>& cards) {
    Json list = Json::array();
    for (const Card c : cards) list.push_back(c.code());
    return list;
  }
  template <typename T>
  static Json orNull(const std::optional<T>& value) {
    // An empty optional becomes null, so the key still appears in the output.
    return value ? Json(*value) : Json();
  }

  void requestId(std::string_view key, int64_t value) { o[key] = value; }
  void seat(std::string_view key, int64_t value) { o[key] = value; }
  void integer(std::string_view key, int64_t value) { o[key] = value; }
  void count(std::string_view key, int64_t value) { o[key] = value; }
  void optionalSeat(std::string_view key, const std::optional<int64_t>& value) {
    o[key] = orNull(value);
  }
  void optionalIntegerOmitted(std::string_view key, const std::optional<int64_t>& value) {
    // Here, unlike in orNull, no value means no key at all.
    if (value) o[key] = *value;
  }
  void seats(std::string_view key, const std::vector<int64_t>& value) { o[key] = value; }
  void boolean(std::string_view key, bool value) { o[key] = value; }
  void cards(std::string_view key, const std::vector<Card>& value) { o[key] = cardCodes(value); }
  void widow(std::string_view key, const std::optional<std::vector<Card>>& value) {
    // No widow and an empty widow stay distinct: the first is written as null, the second as [].
    o[key] = value ? cardCodes(*value) : Json();
  }
  void card(std::string_view key, Card value) { o[key] = value.code(); }
  void optionalCard(std::string_view key, const std::optional<Card>& value) {
    o[key] = value ? Json(value->code()) : Json();
  }
  void suit(std::string_view key, Suit value) { o[key] = suitIndex(value); }
  void optionalSuit(std::string_view key, const std::optional<Suit>& value) {
    o[key] = value ? Json(suitIndex(*value)) : Json();
  }
  void suitSet(std::string_view key, const std::set<Suit>& value) {
    Json list = Json::array();
    // Suits come out in the order of the set, whatever order they arrived in.
    for (const Suit s : value) list.push_back(suitIndex(s));
    o[key] = std::move(list);
  }
  void perSeat(std::string_view key, const std::vector<int64_t>& value) { o[key] = value; }
  void perSeat(std::string_view key, const std::vector<bool>& value) {
    Json list = Json::array();
    for (const bool b : value) list.push_back(b);
    o[key] = std::move(list);
  }
  void perSeatCounts(std::string_view key, const std::vector<int64_t>& value) { o[key] = value; }
  void optionalPerSeat(std::string_view key, const std::optional<std::vector<int64_t>>& value) {
    o[key] = orNull(value);
  }
  void handRecord(std::string_view key, const HandRecord& value) { o[key] = toJson(value); }
  void trickPlays(std::string_view key, const std::vector<TrickPlayEntry>& value) {
    Json list = Json::array();
    for (const TrickPlayEntry& play : value) {
      Json entry = Json::object();
      entry["seat"] = play.seat;
      entry["card"] = play.card.code();
      list.push_back(std::move(entry));
    }
    o[key] = std::move(list);
  }
};

// Turns seats into local seats and re-indexes per-seat lists; everything else stays.
struct FieldRotator {
  // Borrowed from the caller of rotateRecord, and used only during that call.
  const SeatRotation& r;

  // With own seat 2, server seat 0 becomes (0 - 2 + 3) % 3 = 1, and server seat 2 becomes 0.
  void seat(std::string_view, int64_t& value) { value = r.toLocal(value); }
  void optionalSeat(std::string_view, std::optional<int64_t>& value) { value = r.toLocal(value); }
  void seats(std::string_view, std::vector<int64_t>& value) {
    for (int64_t& s : value) s = r.toLocal(s);
  }
  template <typename T>
  void perSeat(std::string_view, std::vector<T>& value) {
    // Moves entries to match the renumbered seats. With own seat 1, [10, 20, 30] becomes [20, 30,
    // 10], so this client's 20 comes first. A list of the wrong length can throw SeatListError
    // here, after decoding has succeeded.
    value = r.rotateSeatList(value);
  }
  void perSeatCounts(std::string_view, std::vector<int64_t>& value) {
    value = r.rotateSeatList(value);
  }
  void optionalPerSeat(std::string_view, std::optional<std::vector<int64_t>>& value) {
    value = r.rotateSeatList(value);
  }
  // A hand record is not visited field by field, so its seat and per-seat lists are named here by
  // hand. A new per-seat field in HandRecord must be added here too, or it keeps the server's
  // order.
  void handRecord(std::string_view, HandRecord& value) {
    value.declarerSeat = r.toLocal(value.declarerSeat);
    value.scoresAfter = r.rotateSeatList(value.scoresAfter);
    value.tookBolt = r.rotateSeatList(value.tookBolt);
    value.scoreEvents = r.rotateSeatList(value.scoreEvents);
    value.barrelAttemptsAfter = r.rotateSeatList(value.barrelAttemptsAfter);
  }
  void trickPlays(std::string_view, std::vector<TrickPlayEntry>& value) {
    for (TrickPlayEntry& play : value) play.seat = r.toLocal(play.seat);
  }
  // The empty methods from here on exist because a fields function calls the same names on
  // whichever visitor it gets. Their values hold no seat and stay as they are. A new kind of field
  // needs a method in all three visitors.
  template <typename T>
  void requestId(std::string_view, T&) {}
  template <typename T>
  void integer(std::string_view, T&) {}
  template <typename T>
  void count(std::string_view, T&) {}
  template <typename T>
  void optionalIntegerOmitted(std::string_view, T&) {}
  template <typename T>
  void boolean(std::string_view, T&) {}
  template <typename T>
  void cards(std::string_view, T&) {}
  template <typename T>
  void widow(std::string_view, T&) {}
  template <typename T>
  void card(std::string_view, T&) {}
  template <typename T>
  void optionalCard(std::string_view, T&) {}
  template <typename T>
  void suit(std::string_view, T&) {}
  template <typename T>
  void optionalSuit(std::string_view, T&) {}
  template <typename T>
  void suitSet(std::string_view, T&) {}
};

template <typename Variant, size_t I = 0>
Variant decodeByKind(const std::string& kind, const Json& object, const char* unknownText) {
  if constexpr (I == std::variant_size_v<Variant>) {
    throw ProtocolException(unknownText + kind);
  } else {
    using Record = std::variant_alternative_t<I, Variant>;
    // The first match wins, so two alternatives of one variant must not share a kKind.
    if (kind != Record::kKind) return decodeByKind<Variant, I + 1>(kind, object, unknownText);
    // The record starts out default-constructed and is filled in place, so an alternative must be
    // default-constructible. If a read throws, the half-filled record is discarded.
    Record record;
    FieldReader reader{object};
    Record::fields(record, reader);
    return record;
  }
}

template <typename Variant>
Json writeRecord(const Variant& value) {
  return std::visit(
      [](const auto& record) {
        using Record = std::remove_cvref_t<decltype(record)>;
        Json json = Json::object();
        // Written before the fields so that "kind" comes first in the output. It is also what
        // decodeByKind needs to find the record again.
        json["kind"] = Record::kKind;
        FieldWriter writer{json};
        Record::fields(record, writer);
        return json;
      },
      value);
}

template <typename Variant>
Variant rotateRecord(const Variant& value, const SeatRotation& rotation) {
  return std::visit(
      [&](const auto& record) -> Variant {
        // The rotator changes fields in place, so it works on a copy and the original keeps the
        // server's seats. Rotating a result again would shift it twice: with own seat 1, seat 2
        // becomes 1 and then 0.
        auto copy = record;
        FieldRotator rotator{rotation};
        std::remove_cvref_t<decltype(record)>::fields(copy, rotator);
        return copy;
      },
      value);
}

template <typename Variant>
std::string_view kindOf(const Variant& value) {
  return std::visit([](const auto& record) { return std::remove_cvref_t<decltype(record)>::kKind; },
                    value);
}

RoomSeat decodeRoomSeat(const Json& entry) {
  if (!entry.is_object()) throw ProtocolException("expected an object");
  RoomSeat seat;
  // Shown as a number (seat + 1) and cast to int by the lobby.
  seat.seat = readAmountField(entry, "seat");
  seat.name = readStringField(entry, "name");
  seat.isAi = readBoolField(entry, "isAi");
  seat.connected = readBoolField(entry, "connected");
  return seat;
}

// The seats, hostSeat and yourSeat stay in the server's numbering, since nothing here rotates
// them.
RoomStateMessage decodeRoomState(const Json& o) {
  RoomStateMessage m;
  m.code = readStringField(o, "code");
  for (const Json& entry : readListField(o, "seats")) m.seats.push_back(decodeRoomSeat(entry));
  m.hostSeat = readAmountField(o, "hostSeat");
  m.yourSeat = readAmountField(o, "yourSeat");
  // The value is dropped, but reading it still puts the field through readBoolField's check.
  readBoolField(o, "started");
  return m;
}

ResyncStartMessage decodeResyncStart(const Json& o) {
  ResyncStartMessage m;
  m.scores = readAmountListField(o, "scores");
  const Json& history = readListField(o, "history");
  m.history.reserve(history.size());
  for (const Json& entry : history) {
    // Checked here so that decodeHandRecord is only given objects. One bad entry fails the whole
    // message, not just that hand.
    if (!entry.is_object()) throw ProtocolException("expected an object");
    m.history.push_back(decodeHandRecord(entry));
  }
  return m;
}

}  // namespace

std::string_view GameEvent::kind() const { return kindOf(value); }
GameEvent GameEvent::rotated(const SeatRotation& rotation) const {
  return {rotateRecord(value, rotation)};
}
Json GameEvent::toJson() const { return writeRecord(value); }

std::string_view ServerRequest::kind() const { return kindOf(value); }
const ServerRequestCommon& ServerRequest::common() const {
  // The explicit return type matters: without it the lambda would return a copy, and the caller
  // would get a reference to a dead temporary. Every alternative must therefore convert to
  // ServerRequestCommon by reference, and the result is valid only while this request keeps its
  // value.
  return std::visit([](const auto& r) -> const ServerRequestCommon& { return r; }, value);
}
ServerRequest ServerRequest::rotated(const SeatRotation& rotation) const {
  return {rotateRecord(value, rotation)};
}
Json ServerRequest::toJson() const { return writeRecord(value); }

// Writes the same four keys, in the same order, that decodeRoomSeat reads.
Json RoomSeat::toJson() const {
  Json json = Json::object();
  json["seat"] = seat;
  json["name"] = name;
  json["isAi"] = isAi;
  json["connected"] = connected;
  return json;
}

GameEvent decodeEvent(const Json& object) {
  // "kind" is read before any other field, so a problem with it is reported first.
  return {decodeByKind<GameEvent::Value>(readStringField(object, "kind"), object,
                                         "unknown event kind: ")};
}

ServerRequest decodeRequest(const Json& object) {
  return {decodeByKind<ServerRequest::Value>(readStringField(object, "kind"), object,
                                             "unknown request kind: ")};
}

// Returns the message for one frame or throws. Types are compared one by one, and the fields of
// the chosen message are read in a fixed order, so the first bad field decides the error.
ServerMessage decodeServerMessage(std::string_view frame) {
  const Json o = decodeFrame(frame);
  const std::string type = readStringField(o, "type");
  if (type == "roomState") return decodeRoomState(o);
  if (type == "sessionToken") {
    SessionTokenMessage m;
    m.token = readStringField(o, "token");
    m.seat = readAmountField(o, "seat");
    return m;
  }
  if (type == "gameStarted") {
    GameStartedMessage m;
    m.rules = Agreements::fromJson(readObjectField(o, "rules"));
    // Read only for its check; the message keeps just the rules.
    readStringField(o, "seedCommitment");
    return m;
  }
  if (type == "event") return GameEventMessage{decodeEvent(readObjectField(o, "event"))};
  if (type == "request")
    return DecisionRequestMessage{decodeRequest(readObjectField(o, "request"))};
  if (type == "resyncStart") return decodeResyncStart(o);
  if (type == "resyncEnd") return ResyncEndMessage{};
  if (type == "seedReveal") {
    // The seed and the salt are checked in the same way and then dropped, so the returned message
    // only says that a reveal arrived.
    readIntField(o, "seed");
    readSaltField(o);
    return SeedRevealMessage{};
  }
  if (type == "error") {
    ServerErrorMessage m;
    m.code = readStringField(o, "code");
    m.message = readStringField(o, "message");
    return m;
  }
  // No field is read beyond "type", so extra keys in a pong pass unnoticed here; resyncEnd is
  // treated alike.
  if (type == "pong") return PongMessage{};
  throw ProtocolException("unknown server message type: " + type);
}

}  // namespace vellisar
