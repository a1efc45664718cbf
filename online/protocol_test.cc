/*
 * Checks the wire protocol in both directions, and the arithmetic between server seats and local
 * seats. Outgoing messages go through encodeEnvelope and are compared as exact text, so key order
 * and spacing count. Incoming frames go through decodeServerMessage, which gives either a variant
 * holding one message type or a ProtocolException whose text is compared. everyEvent and
 * everyRequest build sample records for the round trip test; the record rotation test also uses
 * everyRequest and picks its entries by position. The tests share no mutable state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/hand_record_json.h"
#include "online/client_messages.h"
#include "online/protocol_fields.h"
#include "online/server_messages.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// Cards travel as plain integers, so C(5) in a record and "card":5 in a frame mean the same card.
// Code 23 is used below as a valid card, while 24 is refused as out of range.
Card C(int code) { return Card::fromCode(code); }

TEST(ClientMessagesTest, EnvelopesAreCompactWithKeysInOrder) {
  const Agreements rules = kClassicAgreements.copyWith({.winningScore = 500});
  // The expected frames splice in this text instead of spelling out the rules, so the cases below
  // fix where the rules stand in the envelope, not how they are written.
  const std::string rulesText = rules.toJsonText();
  struct Case {
    const char* name;
    std::unique_ptr<ClientMessage> message;
    std::string frame;
  };
  // Some inputs differ from what is sent. The join code loses its surrounding blanks and becomes
  // upper case; a pass sends value 0 even though the call holds 120. Own server seat 2 turns local
  // seats 1 and 2 into (1+2)%3=0 and (2+2)%3=1, so those are the toSeat numbers expected. An
  // absent raise or marriage is written as null, so the key stays.
  Case cases[] = {
      {"startGame", std::make_unique<StartGameMessage>(), R"({"v":1,"type":"startGame"})"},
      {"leaveRoom", std::make_unique<LeaveRoomMessage>(), R"({"v":1,"type":"leaveRoom"})"},
      {"createRoom", std::make_unique<CreateRoomMessage>("Анна", 2, rules),
       R"({"v":1,"type":"createRoom","name":"Анна","aiSkill":2,"rules":)" + rulesText +
           R"(,"caps":["claim"]})"},
      {"quickMatch", std::make_unique<QuickMatchMessage>("Bo", 3, rules),
       R"({"v":1,"type":"quickMatch","name":"Bo","aiSkill":3,"rules":)" + rulesText +
           R"(,"caps":["claim"]})"},
      {"join code trimmed, upper case", std::make_unique<JoinRoomMessage>("  ab3x \t", "Cy"),
       R"({"v":1,"type":"joinRoom","code":"AB3X","name":"Cy","caps":["claim"]})"},
      {"rejoin", std::make_unique<RejoinMessage>("AB3X", "t0k"),
       R"({"v":1,"type":"rejoin","code":"AB3X","token":"t0k","caps":["claim"]})"},
      {"bid",
       std::make_unique<BidAnswerMessage>(BidAnswerMessage::fromCall(7, AuctionCall::bid(115))),
       R"({"v":1,"type":"bidAnswer","id":7,"pass":false,"value":115})"},
      {"pass carries value 0",
       std::make_unique<BidAnswerMessage>(BidAnswerMessage::fromCall(8, {120, true})),
       R"({"v":1,"type":"bidAnswer","id":8,"pass":true,"value":0})"},
      {"bool", std::make_unique<BoolAnswerMessage>(9, true),
       R"({"v":1,"type":"boolAnswer","id":9,"value":true})"},
      {"discard to local 1 and 2 from server seat 2",
       std::make_unique<DiscardAnswerMessage>(
           10, std::vector<CardGift>{{C(5), SeatRotation(2).toServer(1)},
                                     {C(23), SeatRotation(2).toServer(2)}}),
       R"({"v":1,"type":"discardAnswer","id":10,"gifts":[{"card":5,"toSeat":0},{"card":23,"toSeat":1}]})"},
      {"raise without value", std::make_unique<RaiseAnswerMessage>(11, std::nullopt),
       R"({"v":1,"type":"raiseAnswer","id":11,"value":null})"},
      {"raise", std::make_unique<RaiseAnswerMessage>(12, 140),
       R"({"v":1,"type":"raiseAnswer","id":12,"value":140})"},
      {"play without marriage", std::make_unique<PlayAnswerMessage>(13, CardPlay{C(0), {}}),
       R"({"v":1,"type":"playAnswer","id":13,"card":0,"declareMarriage":null})"},
      {"play with marriage", std::make_unique<PlayAnswerMessage>(14, CardPlay{C(21), Suit::hearts}),
       R"({"v":1,"type":"playAnswer","id":14,"card":21,"declareMarriage":3})"},
  };
  // The loop variable is a reference because a Case owns its message through a unique_ptr and so
  // can't be copied.
  for (const auto& c : cases) EXPECT_EQ(encodeEnvelope(*c.message), c.frame) << c.name;

  const Json created = Json::parse(encodeEnvelope(CreateRoomMessage("A", 0, kClassicAgreements)));
  // The next check compares two results of the same toJson code, so a key lost there would go
  // unnoticed. The fixed count catches that, and has to change whenever an agreement key is added
  // or removed.
  EXPECT_EQ(created["rules"].size(), 62u);
  // Objects of ordered_json compare member by member in order, so this also requires the parsed
  // rules to keep the key order of toJson.
  EXPECT_EQ(created["rules"], kClassicAgreements.toJson());
}

// Appends whole units, so a multi-byte character is never cut; zero times gives an empty string.
std::string repeatText(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// An error frame whose message pads it to exactly `units` UTF-16 units.
std::string paddedErrorFrame(size_t units, const std::string& padUnit, size_t padUnitLength) {
  // Head and tail are plain ASCII, so their byte sizes can stand for UTF-16 units in the sum
  // below.
  const std::string head = R"({"v":1,"type":"error","code":"x","message":")";
  const std::string tail = R"("})";
  // The subtraction is unsigned, so `units` must be at least the 46 that head and tail take; a
  // smaller value would wrap to a huge length.
  const size_t room = units - head.size() - tail.size();
  // When the room isn't a multiple of the pad's length, letters "a" fill the rest. For 16385 units
  // and a two-unit character the room is 16339: 8169 characters and one "a". For 16384 it is
  // 16338, and the same 8169 characters fill it exactly.
  std::string frame = head + repeatText(padUnit, room / padUnitLength) +
                      repeatText("a", room % padUnitLength) + tail;
  // Fails when padUnitLength doesn't match the real length of padUnit, which would put the limit
  // tests on the wrong side of the boundary.
  EXPECT_EQ(utf16Length(frame), units);
  return frame;
}

TEST(ServerMessagesTest, BadFramesRaiseTheirTexts) {
  // This text already closes the inner request object. The cases that use it cut off the last
  // brace with substr, add the remaining play fields, and then close both objects themselves.
  const std::string requestHead =
      R"({"v":1,"type":"request","request":{"kind":"play","id":1,"seat":0,"hand":[0]})";
  struct Case {
    const char* name;
    std::string frame;
    std::string text;
  };
  // Several cases fix the order of checks. A bid with no seat and a bad value reports the seat,
  // because fields are read in turn. Null trickPoints doesn't stop marriagePoints from being
  // checked. The unclosed brace followed by 20000 spaces is bad JSON too, yet its size is
  // reported, so the length is tested before the parse result matters. For integers,
  // 9223372036854775808 is one more than int64 holds, and 1.0 is refused although its value is
  // whole.
  const Case cases[] = {
      {"version 2", R"({"v":2,"type":"pong"})", "unsupported protocol version: 2"},
      {"no version", R"({"type":"pong"})", "unsupported protocol version: null"},
      {"array", "[]", "frame is not a JSON object"},
      {"syntax", "{\"v\":", "invalid JSON: "},
      {"no type", R"({"v":1})", "expected string at \"type\""},
      {"unknown type", R"({"v":1,"type":"Pong"})", "unknown server message type: Pong"},
      {"seat is a number",
       R"({"v":1,"type":"roomState","code":"A","seats":[3],"hostSeat":0,"yourSeat":0,"started":false})",
       "expected an object"},
      {"no started",
       R"({"v":1,"type":"roomState","code":"A","seats":[],"hostSeat":0,"yourSeat":0})",
       "expected bool at \"started\""},
      {"no seed commitment", R"({"v":1,"type":"gameStarted","rules":{}})",
       "expected string at \"seedCommitment\""},
      {"rules not an object", R"({"v":1,"type":"gameStarted","rules":[],"seedCommitment":"c"})",
       "expected an object"},
      {"event not an object", R"({"v":1,"type":"event","event":1})", "expected an object"},
      {"no kind", R"({"v":1,"type":"event","event":{}})", "expected string at \"kind\""},
      {"unknown kind", R"({"v":1,"type":"event","event":{"kind":"nap"}})",
       "unknown event kind: nap"},
      {"unknown request", R"({"v":1,"type":"request","request":{"kind":"nap"}})",
       "unknown request kind: nap"},
      {"card 24", R"({"v":1,"type":"event","event":{"kind":"cardPlayed","seat":1,"card":24}})",
       "card index out of range: 24"},
      {"2^63 is no int",
       R"({"v":1,"type":"event","event":{"kind":"redeal","seat":9223372036854775808}})",
       "expected int at \"seat\""},
      {"fraction is no int", R"({"v":1,"type":"event","event":{"kind":"redeal","seat":1.0}})",
       "expected int at \"seat\""},
      {"gift card not int",
       R"({"v":1,"type":"event","event":{"kind":"gift","fromSeat":0,"toSeat":1,"card":"x","revealed":true}})",
       "expected int? at \"card\""},
      {"bad hand element",
       R"({"v":1,"type":"event","event":{"kind":"deal","hand":[1,true],"firstBidder":0}})",
       "expected an int"},
      {"widow not a list",
       R"({"v":1,"type":"event","event":{"kind":"widowRevealed","widow":5,"shownToTable":true}})",
       "expected card list? at \"widow\""},
      {"first failing field decides",
       R"({"v":1,"type":"event","event":{"kind":"bid","value":"x"}})", "expected int at \"seat\""},
      {"marriage points still checked",
       R"({"v":1,"type":"event","event":{"kind":"handFinished","contract":100,"declarerSeat":0,"distributed":false,"hiddenGame":false,"redealt":false,"trickPoints":null,"marriagePoints":[1,"2",3]}})",
       "expected an int"},
      {"record not an object",
       R"({"v":1,"type":"event","event":{"kind":"handScored","record":[]}})", "expected an object"},
      {"bad bool list",
       R"({"v":1,"type":"resyncStart","scores":[0,0,0],"history":[{"declarerSeat":0,"contract":100,"madeContract":true,"distributed":false,"goldenDouble":false,"scoresAfter":[1,2,3],"tookBolt":[1]}]})",
       "expected bools at \"tookBolt\""},
      {"history entry not an object", R"({"v":1,"type":"resyncStart","scores":[],"history":[1]})",
       "expected an object"},
      {"trump 7",
       requestHead.substr(0, requestHead.size() - 1) +
           R"(,"legalCards":[0],"declarableMarriages":[],"trickLeader":0,"trickPlays":[],"trump":7}})",
       "suit index out of range: 7"},
      {"trick play not an object",
       requestHead.substr(0, requestHead.size() - 1) +
           R"(,"legalCards":[0],"declarableMarriages":[],"trickLeader":0,"trickPlays":[2]}})",
       "expected an object"},
      {"marriage suit -1",
       R"({"v":1,"type":"event","event":{"kind":"marriage","seat":0,"suit":-1,"value":40}})",
       "suit index out of range: -1"},
      {"16385 units", paddedErrorFrame(16385, "a", 1), "frame too large"},
      {"16385 units with non-BMP characters", paddedErrorFrame(16385, "\U0001F0A1", 2),
       "frame too large"},
      {"large invalid frame is too large first", "{" + repeatText(" ", 20000), "frame too large"},
  };
  for (const auto& c : cases) {
    try {
      decodeServerMessage(c.frame);
      // Reached only when decoding returned normally. It records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const ProtocolException& e) {
      // An expected text is first compared as a prefix; substr shortens itself when the message is
      // shorter than the text, so a short message fails the comparison instead of throwing.
      EXPECT_EQ(e.message().substr(0, c.text.size()), c.text) << c.name;
      // A trailing space marks an expected text as a prefix only, as with "invalid JSON: ", whose
      // remainder depends on the parser. Every other text must match in full. back() needs a
      // non-empty text, so a new case must always give one.
      if (c.text.back() != ' ') {
        EXPECT_EQ(e.message(), c.text) << c.name;
      }
    }
  }
}

TEST(ServerMessagesTest, ParserErrorsDoNotQuoteTheFrame) {
  try {
    // The string is left unterminated, so parsing stops inside the token value. The library's own
    // parse error quotes the last text it read, which here would include the token.
    decodeServerMessage(R"({"v":1,"type":"sessionToken","token":"s3cret-t0ken)");
    ADD_FAILURE() << "decoded";
  } catch (const ProtocolException& e) {
    EXPECT_TRUE(e.message().starts_with("invalid JSON: ")) << e.message();
    // The prefix alone would also pass if the library's text were appended, so the absence of the
    // token is checked separately.
    EXPECT_EQ(e.message().find("s3cret"), std::string::npos) << e.message();
  }
}

TEST(ServerMessagesTest, Utf16LengthCountsSurrogatePairsTwice) {
  // Each piece with its UTF-16 length; the pieces are joined at every alignment.
  const std::pair<std::string, size_t> pieces[] = {{"a", 1},      {"\u00e9", 1},     {"\u0436", 1},
                                                   {"\u20ac", 1}, {"\U0001F0A1", 2}, {"\uFFFF", 1}};
  // Steps of 5 modulo 6 visit all six pieces before repeating; start 0 gives 0, 5, 4, 3, 2, 1. One
  // round takes 15 bytes and 7 units, so successive rounds begin at byte offsets 0, 7, 6, 5 and so
  // on modulo 8, which puts each character at many different positions.
  for (size_t start = 0; start < 6; ++start) {
    std::string text;
    size_t units = 0;
    for (size_t i = 0; i < 40; ++i) {
      const auto& [piece, length] = pieces[(start + i * 5) % 6];
      text += piece;
      units += length;
      // Checked after each append, so every prefix is measured as well. ASSERT stops at the first
      // mismatch, which names the shortest text that goes wrong.
      ASSERT_EQ(utf16Length(text), units) << start << " " << i;
    }
  }
}

TEST(ServerMessagesTest, FrameLimitCountsUtf16UnitsAndSparesResync) {
  EXPECT_NO_THROW(decodeServerMessage(paddedErrorFrame(16384, "a", 1)));
  // Cyrillic letters take two bytes but one unit each.
  EXPECT_NO_THROW(decodeServerMessage(paddedErrorFrame(16384, "ж", 1)));
  // 8169 four-byte characters make this frame 32722 bytes long, about twice the limit's number,
  // and it must still pass.
  EXPECT_NO_THROW(decodeServerMessage(paddedErrorFrame(16384, "\U0001F0A1", 2)));

  // Fields left out here, such as distributed and goldenDouble, keep their defaults. They are
  // still covered, since the decoded record is compared as a whole further down.
  HandRecord record{.declarerSeat = 1,
                    .contract = 120,
                    .madeContract = true,
                    .scoresAfter = {120, 0, 0},
                    .tookBolt = {false, true, false},
                    .scoreEvents = {ScoreEvent::none, ScoreEvent::boltPenalty, ScoreEvent::none},
                    .barrelAttemptsAfter = {0, 0, 0}};
  Json history = Json::array();
  for (int i = 0; i < 200; ++i) history.push_back(toJson(record));
  Json resync = {{"v", 1}, {"type", "resyncStart"}, {"scores", {1, 2, 3}}, {"history", history}};
  const std::string text = resync.dump();
  // Guards the test itself: if the records became shorter, the frame could fall below the ordinary
  // limit and the resync exception would no longer be exercised. The text is ASCII, so bytes and
  // units agree here.
  ASSERT_GT(text.size(), 30000u);
  const auto message = decodeServerMessage(text);
  // Stops before std::get, which would throw std::bad_variant_access on another message type and
  // hide the plain reason for the failure.
  ASSERT_TRUE(std::holds_alternative<ResyncStartMessage>(message));
  EXPECT_EQ(std::get<ResyncStartMessage>(message).history.size(), 200u);
  EXPECT_EQ(std::get<ResyncStartMessage>(message).history[7], record);

  // The padding alone equals the resync limit, so the surrounding text pushes the frame over it.
  // The frame is otherwise valid, with the extra "pad" key as its only oddity, which leaves size
  // as the reason to refuse it.
  const std::string tooBig = R"({"v":1,"type":"resyncStart","scores":[],"history":[],"pad":")" +
                             repeatText("a", kMaxResyncFrameBytes) + "\"}";
  EXPECT_THROW(decodeServerMessage(tooBig), ProtocolException);
}

// `keys` members "w0":0,"w1":0,... with a comma after each: padding of an object's width.
std::string wideMembers(int keys) {
  std::string text;
  // The comma after each member means the caller must add at least one more member, or the object
  // is not valid JSON. A member takes 6 characters plus the digits of its number, so 1000 members
  // come to 8890 characters.
  for (int i = 0; i < keys; ++i) text += "\"w" + std::to_string(i) + "\":0,";
  return text;
}

TEST(ServerMessagesTest, WideObjectsDecodeAsNarrowOnes) {
  // The opening brace is missing on purpose, so the wide members can be put in front of the real
  // ones inside the same object.
  const std::string record =
      R"("declarerSeat":1,"contract":120,"madeContract":true,"distributed":false,)"
      R"("goldenDouble":false,"scoresAfter":[120,0,0],"tookBolt":[false,false,false],)"
      R"("scoreEvents":["none","none","none"],"barrelAttemptsAfter":[0,0,0]})";
  // 20000 members take 208890 characters: far beyond the ordinary frame limit, yet well within the
  // resync one.
  const std::string wide = wideMembers(20000);
  struct Case {
    const char* name;
    std::string frame;
    std::string decoded;  // the scores of a resync, the kind of an event, or the error
  };
  // The repeated type matters for size as well as meaning. That frame starts as a pong and ends as
  // a resyncStart; judged by its first type it would be too large, so the longer limit has to
  // follow the last value. The event case uses only 1000 padding members to stay under 16384.
  const Case cases[] = {
      {"wide resync", "{" + wide + R"("v":1,"type":"resyncStart","scores":[1,2,3],"history":[]})",
       "1 2 3"},
      {"wide record in a resync",
       R"({"v":1,"type":"resyncStart","scores":[1,2,3],"history":[{)" + wide + record + "]}",
       "1 2 3 120"},
      // A repeated key takes its last value.
      {"wide resync with a repeated type",
       R"({"type":"pong",)" + wide + R"("v":1,"scores":[4,5,6],"history":[],"type":"resyncStart"})",
       "4 5 6"},
      {"wide pong beyond the frame limit", "{" + wide + R"("v":1,"type":"pong"})",
       "frame too large"},
      {"wide event within the frame limit",
       R"({"v":1,"type":"event","event":{)" + wideMembers(1000) +
           R"("kind":"marriage","seat":0,"suit":1,"value":60}})",
       "marriage"},
  };
  for (const auto& c : cases) {
    // Stays empty for any message type not handled below, which then fails the comparison because
    // no case expects an empty text.
    std::string decoded;
    try {
      const ServerMessage message = decodeServerMessage(c.frame);
      if (const auto* resync = std::get_if<ResyncStartMessage>(&message)) {
        // Scores come first and then one contract per deal, so scores 1, 2, 3 and one deal at 120
        // give "1 2 3 120".
        for (const int64_t score : resync->scores) decoded += std::to_string(score) + " ";
        for (const auto& deal : resync->history) decoded += std::to_string(deal.contract) + " ";
        // Removes the last separator. pop_back needs a non-empty string, so a resync case here
        // must carry at least one score or deal.
        decoded.pop_back();
      } else if (const auto* event = std::get_if<GameEventMessage>(&message)) {
        decoded = event->event.kind();
      }
    } catch (const ProtocolException& e) {
      // Errors go into the same string as results, so a case that should decode but raises shows
      // the error text in the failed comparison.
      decoded = e.message();
    }
    EXPECT_EQ(decoded, c.decoded) << c.name;
  }
}

TEST(ServerMessagesTest, HandWrittenFramesKeepWhatTheyCarry) {
  EXPECT_TRUE(std::holds_alternative<PongMessage>(decodeServerMessage(R"({"v":1,"type":"pong"})")));
  // An unknown key such as "extra" is ignored, even in a message that has no fields of its own.
  EXPECT_TRUE(std::holds_alternative<ResyncEndMessage>(
      decodeServerMessage(R"({"v":1,"type":"resyncEnd","extra":[1]})")));
  // The salt is a number here, yet the frame is accepted, because readSaltField gives the empty
  // text for anything that isn't a string. The negative seed is accepted too.
  EXPECT_TRUE(std::holds_alternative<SeedRevealMessage>(
      decodeServerMessage(R"({"v":1,"type":"seedReveal","seed":-5,"salt":7})")));

  const auto room = std::get<RoomStateMessage>(decodeServerMessage(
      R"({"v":1,"type":"roomState","code":"QX","seats":[{"seat":0,"name":"A","isAi":false,"connected":true},{"seat":1,"name":"Bot","isAi":true,"connected":false}],"hostSeat":0,"yourSeat":1,"started":true})"));
  EXPECT_EQ(room.code, "QX");
  ASSERT_EQ(room.seats.size(), 2u);
  EXPECT_EQ(room.seats[1], (RoomSeat{1, "Bot", true, false}));
  EXPECT_EQ(room.seats[0].toJson().dump(),
            R"({"seat":0,"name":"A","isAi":false,"connected":true})");
  EXPECT_EQ(room.yourSeat, 1);

  const auto token = std::get<SessionTokenMessage>(
      decodeServerMessage(R"({"v":1,"type":"sessionToken","token":"s3cret","seat":2})"));
  EXPECT_EQ(token, (SessionTokenMessage{"s3cret", 2}));

  // Rules are read leniently, unlike other fields: the unknown key is dropped and the unusable
  // bidIncrement 0 gives way to the classic value 5, so the result equals kClassicAgreements
  // instead of raising.
  const auto started = std::get<GameStartedMessage>(decodeServerMessage(
      R"({"v":1,"type":"gameStarted","rules":{"nonsense":1,"bidIncrement":0},"seedCommitment":"c"})"));
  EXPECT_EQ(started.rules, kClassicAgreements);
  EXPECT_EQ(started.rules.bidIncrement, 5);

  // The "card" key is missing altogether, which reads as no card. A value of the wrong type under
  // that key raises, as the bad frames above show.
  const auto gift = std::get<GameEventMessage>(decodeServerMessage(
      R"({"v":1,"type":"event","event":{"kind":"gift","fromSeat":0,"toSeat":2,"revealed":false}})"));
  EXPECT_EQ(gift.event, (GameEvent{GiftEvent{0, 2, std::nullopt, false}}));

  // Null trickPoints must come out as no list at all, which differs from an empty list or three
  // zeros.
  const auto finished = std::get<GameEventMessage>(decodeServerMessage(
      R"({"v":1,"type":"event","event":{"kind":"handFinished","contract":100,"declarerSeat":1,"distributed":false,"hiddenGame":true,"redealt":false,"trickPoints":null,"marriagePoints":[0,40,0]}})"));
  const auto& hand = *finished.event.as<HandFinishedEvent>();
  EXPECT_FALSE(hand.trickPoints.has_value());
  EXPECT_EQ(hand.marriagePoints, (std::vector<int64_t>{0, 40, 0}));

  const auto error = std::get<ServerErrorMessage>(
      decodeServerMessage(R"({"v":1,"type":"error","code":"room_full","message":""})"));
  EXPECT_EQ(error.code, "room_full");
}

// Holds at least one sample of each event kind. WidowRevealedEvent, GiftEvent and
// MatchFinishedEvent appear twice, with and without their optional part, so 25 entries cover 22
// kinds. A new kind needs an entry here and a higher count in the round trip test.
std::vector<GameEvent> everyEvent() {
  // The per-seat lists differ from seat to seat, so an entry read into the wrong place breaks the
  // comparison after the round trip.
  const HandRecord record{
      .declarerSeat = 2,
      .contract = 140,
      .madeContract = false,
      .distributed = false,
      .goldenDouble = true,
      .scoresAfter = {-140, 60, 200},
      .tookBolt = {true, false, false},
      .scoreEvents = {ScoreEvent::fellOffBarrel, ScoreEvent::none, ScoreEvent::trap},
      .barrelAttemptsAfter = {1, 0, 2}};
  return {
      {DealEvent{{C(0), C(7), C(23)}, 1}},
      {GoldenDealEvent{}},
      {BidEvent{2, false, 105}},
      {AuctionWonEvent{1, 110}},
      {WidowRevealedEvent{std::vector<Card>{C(3), C(4), C(5)}, true}},
      {WidowRevealedEvent{std::nullopt, false}},
      {WidowTakenEvent{0}},
      {HiddenGameEvent{2, 120}},
      {UnhideEvent{2, 120, true}},
      {RedealEvent{1}},
      {DistributeEvent{0, 100}},
      {GiftEvent{0, 1, C(9), true}},
      {GiftEvent{0, 2, std::nullopt, false}},
      {ContractRaisedEvent{1, 100, 125}},
      {TrickStartEvent{2, 0}},
      {CardPlayedEvent{1, C(17)}},
      {MarriageEvent{1, Suit::diamonds, 80}},
      {FourAcesEvent{0}},
      {ClaimEvent{2, {C(11), C(5)}}},
      {TrickWonEvent{2, 25}},
      {HandFinishedEvent{100, 1, false, false, true, std::vector<int64_t>{10, 20, 90},
                         std::nullopt}},
      {HandScoredEvent{record}},
      {MatchFinishedEvent{1, {990, 1005, 300}}},
      {MatchFinishedEvent{std::nullopt, {0, 0, 0}}},
      {TurnEvent{0, true}},
  };
}

// The order is part of the contract with the rotation test, which takes the bid at index 0, the
// distribute request at 3 and the play at 7. New samples belong at the end. Raise and play appear
// twice, with and without optional values, so ten entries cover eight kinds.
std::vector<ServerRequest> everyRequest() {
  ServerBidRequest bid;
  bid.id = 1, bid.seat = 2, bid.hand = {C(0), C(1)}, bid.currentHigh = 105, bid.currentHighSeat = 1,
  bid.mustOpen = false, bid.runningScores = {10, 20, 30}, bid.onBarrel = {false, true, false},
  bid.goldenDeal = true;
  ServerHiddenGameRequest hidden;
  hidden.id = 2, hidden.seat = 2, hidden.contract = 100, hidden.hiddenContract = 120,
  hidden.onBarrel = true, hidden.runningScores = {1, 2, 3};
  ServerUnhideRequest unhide;
  unhide.id = 3, unhide.widow = {C(20), C(21), C(22)}, unhide.hiddenContract = 120,
  unhide.auctionContract = 110, unhide.reopensAuction = true, unhide.runningScores = {4, 5, 6};
  ServerDistributeRequest distribute;
  distribute.id = 4, distribute.seat = 2, distribute.opponents = {0, 1}, distribute.contract = 100,
  distribute.runningScores = {7, 8, 9}, distribute.distributionCounts = {0, 1, 2},
  distribute.onBarrel = {true, false, false}, distribute.goldenDeal = false;
  ServerDiscardRequest discard;
  // Copies only the part both request types share, through their common base. The id has to be set
  // afterwards, since this assignment also copies the 4 of the distribute request.
  static_cast<ServerDistributionRequest&>(discard) = distribute;
  discard.id = 5;
  ServerRaiseRequest raise;
  raise.id = 6, raise.contract = 100, raise.minimum = 120;
  // Leaves minimum unset, which is written by omitting the key, so this sample tests reading a
  // raise without it.
  ServerRaiseRequest raiseFree;
  raiseFree.id = 7, raiseFree.contract = 100;
  ServerPlayRequest play;
  play.id = 8, play.seat = 2, play.hand = {C(3), C(21)}, play.legalCards = {C(21)},
  play.declarableMarriages = {Suit::clubs, Suit::hearts}, play.trickLeader = 0,
  play.trickPlays = {{0, C(19)}, {1, C(2)}}, play.trump = Suit::diamonds,
  play.trickPoints = {0, 10, 20}, play.marriagePoints = {0, 0, 80}, play.contract = 100,
  play.declarerSeat = 1, play.trumpDeclarerSeat = 2, play.runningScores = {100, 200, 300},
  play.onBarrel = {false, false, true}, play.goldenDeal = false, play.hiddenGame = true,
  play.bids = {100, 0, 105}, play.declaredMarriages = {0, 0, 80};
  ServerPlayRequest playPlain = play;
  // Clears the two optional fields on a copy, so everything else stays equal to the full play
  // request and only their absence is tested.
  playPlain.id = 9, playPlain.trump.reset(), playPlain.trumpDeclarerSeat.reset();
  ServerClaimRequest claim;
  claim.id = 10, claim.tricksLeft = 3;
  return {{bid},   {hidden},    {unhide}, {distribute}, {discard},
          {raise}, {raiseFree}, {play},   {playPlain},  {claim}};
}

TEST(ServerMessagesTest, WrittenRecordsDecodeToThemselves) {
  const auto events = everyEvent();
  // Collects distinct kinds only, so the sizes checked below show that the samples reach every
  // expected kind, however many samples share one.
  std::set<std::string_view> kinds;
  for (const GameEvent& event : events) {
    kinds.insert(event.kind());
    const Json frame = {{"v", 1}, {"type", "event"}, {"event", event.toJson()}};
    const auto decoded = decodeServerMessage(frame.dump());
    // Compares whole records after the text has been written and parsed again, so a field that is
    // dropped or misread on either side shows up, provided its sample value isn't the default.
    EXPECT_EQ(std::get<GameEventMessage>(decoded).event, event) << frame.dump();
    EXPECT_EQ(event.toJson().begin().key(), "kind");
  }
  EXPECT_EQ(kinds.size(), 22u);

  // The set is reused for requests; without clearing it, the event kinds would be counted in as
  // well.
  kinds.clear();
  for (const ServerRequest& request : everyRequest()) {
    kinds.insert(request.kind());
    const Json frame = {{"v", 1}, {"type", "request"}, {"request", request.toJson()}};
    const auto decoded = decodeServerMessage(frame.dump());
    EXPECT_EQ(std::get<DecisionRequestMessage>(decoded).request, request) << frame.dump();
  }
  EXPECT_EQ(kinds.size(), 8u);
}

TEST(ServerMessagesTest, WrittenFormsFollowTheWireOrder) {
  // A hidden gift card is written as null although reading also accepts a missing key. An absent
  // raise minimum, just below, is left out entirely, so the two optional fields have different
  // written forms.
  EXPECT_EQ((GameEvent{GiftEvent{0, 2, std::nullopt, false}}.toJson().dump()),
            R"({"kind":"gift","fromSeat":0,"toSeat":2,"card":null,"revealed":false})");
  ServerRaiseRequest raise;
  raise.id = 4, raise.seat = 1, raise.hand = {C(2)}, raise.contract = 100;
  EXPECT_EQ(ServerRequest{raise}.toJson().dump(),
            R"({"kind":"raise","id":4,"seat":1,"hand":[2],"contract":100})");
  raise.minimum = 120;
  EXPECT_EQ(ServerRequest{raise}.toJson().dump(),
            R"({"kind":"raise","id":4,"seat":1,"hand":[2],"contract":100,"minimum":120})");
  // The hand is never set, and must appear as an empty list instead of being dropped.
  ServerClaimRequest claim;
  claim.id = 3, claim.seat = 0, claim.tricksLeft = 2;
  EXPECT_EQ(ServerRequest{claim}.toJson().dump(),
            R"({"kind":"claim","id":3,"seat":0,"hand":[],"tricksLeft":2})");
}

TEST(SeatRotationTest, SeatsAndListsFollowTheOwnSeat) {
  // With own server seat 2, local seat is (server - 2) modulo 3: server 0, 1, 2 become local 1, 2,
  // 0. Lists move the same way, so local 0 takes server entry 2, and {10, 20, 30} becomes {30, 10,
  // 20}.
  const SeatRotation own2(2);
  EXPECT_EQ(own2.toLocal(0), 1);
  EXPECT_EQ(own2.toLocal(1), 2);
  EXPECT_EQ(own2.toLocal(2), 0);
  EXPECT_EQ(own2.rotateSeatList(std::vector<int64_t>{10, 20, 30}),
            (std::vector<int64_t>{30, 10, 20}));
  for (int local = 0; local < 3; ++local) EXPECT_EQ(own2.toLocal(own2.toServer(local)), local);

  // Any 64-bit seat maps into 0..2 without overflow.
  const SeatRotation own1(1);
  // Subtracting the own seat from this value directly would overflow, so the seat has to be
  // reduced modulo 3 first. The result is 1 - 1 = 0.
  EXPECT_EQ(own1.toLocal(std::numeric_limits<int64_t>::min()), 0);  // min is 1 mod 3
  EXPECT_EQ(own1.toLocal(std::numeric_limits<int64_t>::max()), 0);  // max is 1 mod 3
  // Negative seats wrap upwards: -1 counts as 2, and 2 - 1 = 1. C++ itself gives a negative
  // remainder for -1 % 3, so a bare remainder would not be enough.
  EXPECT_EQ(own1.toLocal(-1), 1);
  // The own seat is reduced as well: -1 acts as seat 2, which is therefore local seat 0.
  EXPECT_EQ(SeatRotation(-1).toLocal(2), 0);

  const SeatRotation own0(0);
  // Own seat 0 needs no rotation, so a list of two passes through unchanged. With another own
  // seat, a list of one or two raises SeatListError, because some local seat would have no entry.
  // An empty list is accepted for seat 2 too, and four entries raise even for seat 0.
  EXPECT_EQ(own0.rotateSeatList(std::vector<int64_t>{5, 6}), (std::vector<int64_t>{5, 6}));
  EXPECT_TRUE(own2.rotateSeatList(std::vector<int64_t>{}).empty());
  EXPECT_THROW(own2.rotateSeatList(std::vector<int64_t>{5, 6}), SeatListError);
  EXPECT_THROW(own2.rotateSeatList(std::vector<bool>{true}), SeatListError);
  EXPECT_THROW(own0.rotateSeatList(std::vector<int64_t>{1, 2, 3, 4}), SeatListError);
  EXPECT_THROW(own2.rotateSeatList(std::vector<int64_t>{1, 2, 3, 4}), SeatListError);
}

TEST(SeatRotationTest, RecordsRotateTheirSeatsAndPerSeatLists) {
  const SeatRotation own2(2);
  // A match without a winner keeps none, while its scores still rotate.
  EXPECT_EQ((GameEvent{MatchFinishedEvent{std::nullopt, {1, 2, 3}}}.rotated(own2)),
            (GameEvent{MatchFinishedEvent{std::nullopt, {3, 1, 2}}}));
  EXPECT_EQ((GameEvent{GiftEvent{2, 0, C(4), true}}.rotated(own2)),
            (GameEvent{GiftEvent{0, 1, C(4), true}}));
  EXPECT_EQ((GameEvent{WidowRevealedEvent{std::vector<Card>{C(1)}, true}}.rotated(own2)),
            (GameEvent{WidowRevealedEvent{std::vector<Card>{C(1)}, true}}));
  // The declarer moves from 0 to 1, and the 40 points at server seat 1 move to local seat 2. The
  // missing trickPoints stay missing.
  EXPECT_EQ((GameEvent{HandFinishedEvent{100, 0, false, false, false, std::nullopt,
                                         std::vector<int64_t>{0, 40, 0}}}
                 .rotated(own2)),
            (GameEvent{HandFinishedEvent{100, 1, false, false, false, std::nullopt,
                                         std::vector<int64_t>{0, 0, 40}}}));

  // barrelAttemptsAfter is left empty on purpose: an empty per-seat list must survive rotation
  // without raising, even with own seat 2.
  HandRecord record{.declarerSeat = 2,
                    .contract = 100,
                    .scoresAfter = {1, 2, 3},
                    .tookBolt = {true, false, false},
                    .scoreEvents = {ScoreEvent::trap, ScoreEvent::none, ScoreEvent::none}};
  const auto scored = GameEvent{HandScoredEvent{record}}.rotated(own2);
  const HandRecord& r = scored.as<HandScoredEvent>()->record;
  EXPECT_EQ(r.declarerSeat, 0);
  EXPECT_EQ(r.scoresAfter, (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(r.tookBolt, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(r.scoreEvents[1], ScoreEvent::trap);
  EXPECT_TRUE(r.barrelAttemptsAfter.empty());

  const auto requests = everyRequest();
  // Only seats and per-seat lists may change. The leader goes from 0 to 1, the declarer from 1 to
  // 2 and the trump declarer from 2 to 0, while the id and the trump suit stay as they were.
  const ServerRequest rotatedPlay = requests[7].rotated(own2);
  const auto& play = *rotatedPlay.as<ServerPlayRequest>();
  EXPECT_EQ(play.seat, 0);
  EXPECT_EQ(play.id, 8);
  EXPECT_EQ(play.trickLeader, 1);
  EXPECT_EQ(play.trickPlays[0].seat, 1);
  EXPECT_EQ(play.trickPlays[1].seat, 2);
  EXPECT_EQ(play.declarerSeat, 2);
  EXPECT_EQ(play.trumpDeclarerSeat, 0);
  EXPECT_EQ(play.bids, (std::vector<int64_t>{105, 100, 0}));
  EXPECT_EQ(play.onBarrel, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(play.trump, Suit::diamonds);
  // Two kinds of list meet here. opponents holds seat numbers, so each value is converted in place
  // and {0, 1} becomes {1, 2}; moved as a per-seat list, its two entries would raise.
  // distributionCounts is indexed by seat, so its entries move and {0, 1, 2} becomes {2, 0, 1}.
  const ServerRequest rotatedDistribute = requests[3].rotated(own2);
  const auto& distribute = *rotatedDistribute.as<ServerDistributeRequest>();
  EXPECT_EQ(distribute.opponents, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(distribute.distributionCounts, (std::vector<int64_t>{2, 0, 1}));
  const ServerRequest rotatedBid = requests[0].rotated(own2);
  EXPECT_EQ(rotatedBid.as<ServerBidRequest>()->currentHighSeat, 2);
  // Rotation by seat 0 must change nothing in any request, including the samples with empty lists
  // or absent optional seats.
  for (const auto& request : requests) EXPECT_EQ(request.rotated(SeatRotation(0)), request);

  ServerBidRequest shortList;
  // Two scores for three seats can't be rotated. onBarrel gets its full length so that the score
  // list alone accounts for the error.
  shortList.runningScores = {1, 2};
  shortList.onBarrel = {false, false, false};
  EXPECT_THROW(ServerRequest{shortList}.rotated(own2), SeatListError);
}

}  // namespace
}  // namespace vellisar
