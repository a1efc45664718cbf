/*
 * Turns the text of a protocol frame into checked JSON and reads typed values out of it, reporting
 * what its own checks reject as ProtocolException. decodeFrame comes first: it settles size,
 * syntax and version, and the Json it returns is what the field readers then work on. They look
 * keys up through valueAt, so a missing key and an explicit null take the same path. The stricter
 * readers build on the plain ones, adding range checks to integers already checked for type.
 * Readers that return a reference point into the caller's Json, which must outlive it.
 */
#include "online/protocol_fields.h"

#include <bit>
#include <cstring>
#include <limits>

#include "base/json_depth.h"
#include "base/json_parse.h"
#include "game/hand_record_json.h"
#include "game/json_fields.h"

namespace vellisar {

using Json = nlohmann::ordered_json;

namespace {

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Puts the key in the message but not the offending value. Being noreturn, it lets callers read
// the value straight after their check without an else branch.
[[noreturn]] void fail(std::string_view text, std::string_view key) {
  throw ProtocolException(std::string(text) + quoted(key));
}

// Missing and null read alike: the key's value or a null.
const Json& valueAt(const Json& object, std::string_view key) {
  // Static because the function returns a reference, which must stay valid after the call. On a
  // value that is not an object, find gives end(), so that reads as null too.
  static const Json kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// The parser quotes what it last read; that may be part of a token, which must not reach a log.
std::string parserMessage(const std::string& what) {
  const auto cut = what.find("; last read:");
  return cut == std::string::npos ? what : what.substr(0, cut);
}

Json parseObject(std::string_view frame) {
  // The parser copies values as an object grows, and a copy recurses once per level: a deep
  // enough frame, even one well inside the resync limit, would overflow the stack.
  if (const auto fault = jsonDepthFault(frame)) throw ProtocolException("invalid JSON: " + *fault);
  Json json;
  try {
    json = parseOrderedJson(frame);
  } catch (const Json::parse_error& e) {
    // parse_error derives from Json::exception, so this handler has to stay ahead of the general
    // one, which would swallow syntax errors under the number message.
    throw ProtocolException("invalid JSON: " + parserMessage(e.what()));
  } catch (const Json::exception&) {
    // A number beyond the double range; its digits may fill the frame, so they stay out.
    throw ProtocolException("invalid JSON: number out of range");
  }
  if (!json.is_object()) throw ProtocolException("frame is not a JSON object");
  return json;
}

}  // namespace

// Starts from the byte count and corrects it. A one-byte letter, a two-byte letter and a four-byte
// emoji make 7 bytes; 4 are continuation bytes and 1 is a four-byte lead, so 7 - 4 + 1 = 4 units.
size_t utf16Length(std::string_view utf8) {
  // Every byte but a continuation byte (10xxxxxx) starts a unit; a four-byte lead (11110xxx)
  // starts a surrogate pair. Eight bytes at a time: the high bit of each byte of a mask marks it.
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  size_t units = utf8.size();
  size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    uint64_t x;
    // memcpy reads the eight bytes without needing aligned data. Byte order does not matter, since
    // the masks are only counted.
    std::memcpy(&x, utf8.data() + i, 8);
    // The shift brings each byte's bit 6 under its bit 7, so the high bit survives only where the
    // byte begins with 10. Bits that cross into the next byte land below its high bit and are
    // masked off.
    const uint64_t continuation = x & ~(x << 1) & kHigh;
    const uint64_t fourByteLead = x & (x << 1) & (x << 2) & (x << 3) & kHigh;
    units -= static_cast<size_t>(std::popcount(continuation));
    units += static_cast<size_t>(std::popcount(fourByteLead));
  }
  // Handles the last zero to seven bytes with the same two rules.
  for (; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) --units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

Json decodeFrame(std::string_view frame) {
  Json json;
  // UTF-8 never takes fewer bytes than UTF-16 units, so most frames skip the count. A resync
  // carries the whole match history and may outgrow the limit; nothing else may.
  if (frame.size() > kMaxFrameUnits && utf16Length(frame) > kMaxFrameUnits) {
    // Bounded in bytes before parsing, because the type that would excuse the size is known only
    // after the parse.
    if (frame.size() > kMaxResyncFrameBytes) throw ProtocolException("frame too large");
    try {
      json = parseObject(frame);
    } catch (const ProtocolException&) {
      // An oversized frame that does not parse is reported by its size, not by its syntax.
      throw ProtocolException("frame too large");
    }
    const auto type = json.find("type");
    if (type == json.end() || *type != "resyncStart") throw ProtocolException("frame too large");
  } else {
    json = parseObject(frame);
  }
  const Json& version = valueAt(json, "v");
  // A missing version reads as null and is refused here. The type test must come first, as get
  // would throw a library exception on a string.
  if (!(isInt64(version) && version.get<int64_t>() == 1))
    throw ProtocolException("unsupported protocol version: " + version.dump());
  return json;
}

int64_t readIntField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (!isInt64(value)) fail("expected int at ", key);
  return value.get<int64_t>();
}

// Only a missing key or null gives nullopt; a value of another type still throws.
std::optional<int64_t> readOptionalIntField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (value.is_null()) return std::nullopt;
  if (!isInt64(value)) fail("expected int? at ", key);
  return value.get<int64_t>();
}

namespace {

// Both bounds are inclusive. The value is handed back so that callers can check and return in one
// expression.
int64_t checkedAmount(int64_t value, std::string_view key) {
  if (value < -kMaxStoredMagnitude || value > kMaxStoredMagnitude)
    fail("value out of range at ", key);
  return value;
}

// Narrows the amount range to zero up to kMaxStoredMagnitude.
int64_t checkedCount(int64_t value, std::string_view key) {
  if (value < 0) fail("value out of range at ", key);
  return checkedAmount(value, key);
}

}  // namespace

int64_t readAmountField(const Json& object, std::string_view key) {
  return checkedAmount(readIntField(object, key), key);
}

std::optional<int64_t> readOptionalAmountField(const Json& object, std::string_view key) {
  const auto value = readOptionalIntField(object, key);
  // Called only for its throw; the result is not needed.
  if (value) checkedAmount(*value, key);
  return value;
}

std::vector<int64_t> readAmountListField(const Json& object, std::string_view key) {
  std::vector<int64_t> values = readIntListField(object, key);
  // One element out of range rejects the whole list.
  for (const int64_t value : values) checkedAmount(value, key);
  return values;
}

int64_t readCountField(const Json& object, std::string_view key) {
  return checkedCount(readIntField(object, key), key);
}

std::vector<int64_t> readCountListField(const Json& object, std::string_view key) {
  std::vector<int64_t> values = readIntListField(object, key);
  for (const int64_t value : values) checkedCount(value, key);
  return values;
}

bool readBoolField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (!value.is_boolean()) fail("expected bool at ", key);
  return value.get<bool>();
}

std::string readStringField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (!value.is_string()) fail("expected string at ", key);
  return value.get<std::string>();
}

const Json& readListField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (!value.is_array()) fail("expected list at ", key);
  return value;
}

namespace {

std::vector<int64_t> intList(const Json& list) {
  std::vector<int64_t> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    if (!isInt64(element)) throw ProtocolException("expected an int");
    out.push_back(element.get<int64_t>());
  }
  return out;
}

// Keeps the order and any duplicates as sent; the list may be empty.
std::vector<Card> cardList(const Json& list) {
  std::vector<Card> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    if (!isInt64(element)) throw ProtocolException("expected an int");
    out.push_back(cardFromIndex(element.get<int64_t>()));
  }
  return out;
}

}  // namespace

std::vector<int64_t> readIntListField(const Json& object, std::string_view key) {
  return intList(readListField(object, key));
}

std::vector<bool> readBoolListField(const Json& object, std::string_view key) {
  const Json& list = readListField(object, key);
  std::vector<bool> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    if (!element.is_boolean()) fail("expected bools at ", key);
    out.push_back(element.get<bool>());
  }
  return out;
}

std::vector<Card> readCardListField(const Json& object, std::string_view key) {
  return cardList(readListField(object, key));
}

// An empty array gives an engaged optional holding no cards, which is distinct from the nullopt of
// a missing or null widow.
std::optional<std::vector<Card>> readWidowField(const Json& object) {
  const Json& value = valueAt(object, "widow");
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) fail("expected card list? at ", "widow");
  return cardList(value);
}

// Unlike readStringField this does not throw on a missing or mistyped value, but returns an empty
// string.
std::string readSaltField(const Json& object) {
  const Json& value = valueAt(object, "salt");
  return value.is_string() ? value.get<std::string>() : std::string();
}

const Json& readObjectField(const Json& object, std::string_view key) {
  const Json& value = valueAt(object, key);
  if (!value.is_object()) throw ProtocolException("expected an object");
  return value;
}

Suit suitFromIndex(int64_t index) {
  // Checked before the cast, which would turn -1 into a huge array index.
  if (index < 0 || index > 3)
    throw ProtocolException("suit index out of range: " + std::to_string(index));
  return kSuits[static_cast<size_t>(index)];
}

HandRecord decodeHandRecord(const Json& object) {
  HandRecord record;
  // Read at 64 bits and compared with the limits of int before narrowing; otherwise 4294967296
  // would silently become seat 0.
  const int64_t declarer = readIntField(object, "declarerSeat");
  if (declarer < std::numeric_limits<int>::min() || declarer > std::numeric_limits<int>::max())
    fail("expected int at ", "declarerSeat");
  record.declarerSeat = static_cast<int>(declarer);
  record.contract = readAmountField(object, "contract");
  record.madeContract = readBoolField(object, "madeContract");
  record.distributed = readBoolField(object, "distributed");
  record.goldenDouble = readBoolField(object, "goldenDouble");
  record.scoresAfter = readAmountListField(object, "scoresAfter");
  record.tookBolt = readBoolListField(object, "tookBolt");
  record.scoreEvents = decodeScoreEvents(valueAt(object, "scoreEvents"));
  // Anything but an array leaves the field as HandRecord initialises it, so records without it
  // still decode. An array that is present must hold valid counts, or the whole record is refused.
  if (valueAt(object, "barrelAttemptsAfter").is_array())
    record.barrelAttemptsAfter = readCountListField(object, "barrelAttemptsAfter");
  return record;
}

}  // namespace vellisar
