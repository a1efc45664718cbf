// The protocol's per-frame costs: writing client envelopes, decoding server frames up to the
// frame limit and a wide resync, rotating a request to local seats, and counting a frame's UTF-16
// units.
#include <benchmark/benchmark.h>

#include <string>

#include "game/hand_record_json.h"
#include "online/client_messages.h"
#include "online/protocol_fields.h"
#include "online/server_messages.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// Calls body once per benchmark iteration, so one item is one frame, and `bytes` must be the UTF-8
// size of the frame that a single call handles. Whatever the caller does before this call stays
// out of the timing. The body has to keep its own result alive with DoNotOptimize, since nothing
// is returned from here.
template <typename F>
void perFrame(benchmark::State& state, size_t bytes, F&& body) {
  for (auto _ : state) body();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// The fields have to agree with each other: seat 0 led, seats 0 and 1 have played, so seat 2 is to
// answer, and both legal cards, codes 7 and 9, are also in its hand.
ServerPlayRequest playRequest() {
  ServerPlayRequest play;
  play.id = 4711, play.seat = 2;
  for (int code : {0, 3, 7, 9, 14, 19, 23}) play.hand.push_back(Card::fromCode(code));
  play.legalCards = {Card::fromCode(7), Card::fromCode(9)};
  play.declarableMarriages = {Suit::clubs};
  play.trickLeader = 0, play.trickPlays = {{0, Card::fromCode(8)}, {1, Card::fromCode(11)}};
  play.trump = Suit::hearts, play.trickPoints = {20, 0, 31}, play.marriagePoints = {0, 0, 100};
  play.contract = 120, play.declarerSeat = 2, play.trumpDeclarerSeat = 2;
  play.runningScores = {340, 215, 580}, play.onBarrel = {false, false, false};
  play.bids = {110, 0, 120}, play.declaredMarriages = {0, 0, 100};
  return play;
}

std::string playRequestFrame() {
  return Json{{"v", 1}, {"type", "request"}, {"request", ServerRequest{playRequest()}.toJson()}}
      .dump();
}

void BM_EncodeCreateRoom(benchmark::State& state) {
  const CreateRoomMessage message("Игрок", 2, kClassicAgreements);
  // One encoding ahead of the timed loop gives the size; the message is const, so that size holds
  // for every iteration.
  const size_t bytes = encodeEnvelope(message).size();
  perFrame(state, bytes, [&] { benchmark::DoNotOptimize(encodeEnvelope(message)); });
}
BENCHMARK(BM_EncodeCreateRoom);

void BM_EncodePlayAnswer(benchmark::State& state) {
  const PlayAnswerMessage message(4711, CardPlay{Card::fromCode(21), Suit::hearts});
  const size_t bytes = encodeEnvelope(message).size();
  perFrame(state, bytes, [&] { benchmark::DoNotOptimize(encodeEnvelope(message)); });
}
BENCHMARK(BM_EncodePlayAnswer);

void BM_DecodePlayRequest(benchmark::State& state) {
  const std::string frame = playRequestFrame();
  perFrame(state, frame.size(), [&] { benchmark::DoNotOptimize(decodeServerMessage(frame)); });
}
BENCHMARK(BM_DecodePlayRequest);

void BM_DecodeRoomState(benchmark::State& state) {
  const std::string frame =
      R"({"v":1,"type":"roomState","code":"K7QX","seats":[{"seat":0,"name":"Анна","isAi":false,"connected":true},{"seat":1,"name":"Boris","isAi":false,"connected":true},{"seat":2,"name":"Computer","isAi":true,"connected":true}],"hostSeat":0,"yourSeat":1,"started":false})";
  perFrame(state, frame.size(), [&] { benchmark::DoNotOptimize(decodeServerMessage(frame)); });
}
BENCHMARK(BM_DecodeRoomState);

// A resync with as many scored deals as fit under the frame limit.
void BM_DecodeFullResync(benchmark::State& state) {
  // The same record is repeated for every deal, so its length alone decides how many fit. Its
  // scoresAfter equal the frame's own scores.
  const HandRecord record{
      .declarerSeat = 1,
      .contract = 125,
      .madeContract = true,
      .scoresAfter = {-120, 365, 240},
      .tookBolt = {true, false, false},
      .scoreEvents = {ScoreEvent::boltPenalty, ScoreEvent::none, ScoreEvent::none},
      .barrelAttemptsAfter = {0, 0, 0}};
  Json frame = {
      {"v", 1}, {"type", "resyncStart"}, {"scores", {-120, 365, 240}}, {"history", Json::array()}};
  // Adds deals until one pushes the frame past the limit, then takes that one back; a frame of
  // exactly kMaxFrameUnits is kept. The whole frame is dumped again on each pass, which costs time
  // but only during setup.
  while (true) {
    frame["history"].push_back(toJson(record));
    if (utf16Length(frame.dump()) > kMaxFrameUnits) {
      frame["history"].erase(frame["history"].size() - 1);
      break;
    }
  }
  const std::string text = frame.dump();
  state.counters["units"] = static_cast<double>(utf16Length(text));
  state.counters["deals"] = static_cast<double>(frame["history"].size());
  perFrame(state, text.size(), [&] { benchmark::DoNotOptimize(decodeServerMessage(text)); });
}
BENCHMARK(BM_DecodeFullResync)->Unit(benchmark::kMicrosecond);

// A resync that is one object of 90,000 keys, just under the resync limit, its own fields last
// so that every lookup passes all the others. Decoding it should take no more than five times
// the plain parse below, which builds no ordered objects.
std::string wideResyncFrame() {
  std::string text = "{";
  // Counting from 10000 gives w10000 to w99999, all distinct and equally long. Each entry takes 11
  // bytes, so 90,000 of them make 990,000, and the braces and real fields add 58. The last comma
  // is valid because "v" follows it.
  for (int i = 0; i < 90000; ++i) text += "\"w" + std::to_string(10000 + i) + "\":0,";
  return text + R"("v":1,"type":"resyncStart","scores":[0,0,0],"history":[]})";
}

void BM_DecodeWideResync(benchmark::State& state) {
  const std::string text = wideResyncFrame();
  state.counters["bytes"] = static_cast<double>(text.size());
  perFrame(state, text.size(), [&] { benchmark::DoNotOptimize(decodeServerMessage(text)); });
}
BENCHMARK(BM_DecodeWideResync)->Unit(benchmark::kMillisecond);

void BM_PlainParseWideResync(benchmark::State& state) {
  const std::string text = wideResyncFrame();
  // nlohmann::json keeps an object in a sorted map, so inserting a key stays cheap as the object
  // grows. An ordered_json object searches its keys one after another, which for 90,000 keys would
  // mean about four billion comparisons.
  perFrame(state, text.size(), [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(BM_PlainParseWideResync)->Unit(benchmark::kMillisecond);

void BM_RotatePlayRequest(benchmark::State& state) {
  const ServerRequest request{playRequest()};
  const SeatRotation rotation(2);
  // The frame is built once, only for its byte count; the timed work rotates the request struct.
  // As the request is const, every iteration starts from the same seats.
  perFrame(state, playRequestFrame().size(),
           [&] { benchmark::DoNotOptimize(request.rotated(rotation)); });
}
BENCHMARK(BM_RotatePlayRequest);

void BM_Utf16LengthCyrillic(benchmark::State& state) {
  // Each "ж" is one UTF-16 unit but two UTF-8 bytes, so the byte count is nearly double the units.
  // Filling stops two units short of the limit, leaving room for the closing quote and brace,
  // which bring the frame to exactly kMaxFrameUnits.
  std::string frame = R"({"v":1,"type":"error","code":"x","message":")";
  while (utf16Length(frame) < kMaxFrameUnits - 2) frame += "ж";
  frame += "\"}";
  state.counters["units"] = static_cast<double>(utf16Length(frame));
  perFrame(state, frame.size(), [&] { benchmark::DoNotOptimize(utf16Length(frame)); });
}
BENCHMARK(BM_Utf16LengthCyrillic);

}  // namespace
}  // namespace vellisar
