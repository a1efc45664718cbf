/*
 * Drives a real client over real sockets against scripted local servers, while retry timers run on
 * a virtual scheduler that moves only when a test advances it. The fixture records status changes,
 * decoded messages, socket opens and log lines, and the tests compare those records with what the
 * server received. Network progress needs the event loop to be pumped, so a test sends its frames,
 * pumps until the last expected effect shows, and often pumps once more to expose anything that
 * should not have happened. Teardown also checks that the session token never reached the log.
 */
#include "online/game_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "base/debug_log.h"
#include "base/guard.h"
#include "base/json_depth.h"
#include "game/hand_record_json.h"
#include "game/json_fields.h"
#include "online/protocol_fields.h"
#include "online/scripted_game_server.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;
using testing::HangingServer;
using testing::pumpLoopPending;
using testing::pumpLoopUntil;
using testing::roomStateFrame;
using testing::ScriptedGameServer;
using testing::sessionTokenFrame;

// The fixture's destructor searches the log for this text, so it has to be distinctive enough not
// to turn up in a log line by chance.
constexpr const char* kToken = "tok-4c9e1f";

// The client holds references to the scheduler and, through its factory and listeners, to this
// fixture. It is therefore ended in the destructor's body, before members declared after it, such
// as statuses_ and messages_, are destroyed.
class GameClientTest : public ::testing::Test {
 protected:
  GameClientTest() {
    setDebugLogEcho(false);
    client_ = std::make_unique<GameClient>(
        scheduler_, [this](const std::string& url, WebSocketHandlers handlers) {
          // Counts attempts to open, including those that fail, which lets a test see that a retry
          // fired without waiting for the network.
          ++opens_;
          // The client keeps the URL it was first given for its retries, so redirect_ is how a
          // test sends a later retry to another server.
          return openWebSocket(redirect_.empty() ? url : redirect_, std::move(handlers));
        });
    // Added after construction, so the initial idle is not recorded and a first connect yields
    // connecting, then connected.
    statusListener_ =
        client_->status().addListener([this] { statuses_.push_back(client_->status().value()); });
    subscription_ = client_->messages().listen(
        [this](const ServerMessage& message) { messages_.push_back(message); });
  }

  ~GameClientTest() override {
    // A test may already have destroyed the client itself.
    if (client_) destroyClient();
    setDebugLogEcho(true);
    for (const auto& line : log_.lines())
      EXPECT_EQ(line.find(kToken), std::string::npos) << "the token reached the log: " << line;
  }

  // Disposal is expected to finish without the loop being pumped, hence the check right after the
  // spawn. The pump after the reset gives callbacks still queued in the loop a chance to run with
  // the client gone, which would expose one that still uses it.
  void destroyClient() {
    bool disposed = false;
    spawn([](GameClient& c, bool& done) -> Task<void> {
      co_await c.dispose();
      done = true;
    }(*client_, disposed));
    EXPECT_TRUE(disposed);
    client_.reset();
    pumpLoopPending();
  }

  // Starts a connect and returns a flag that turns true once it completes.
  std::shared_ptr<bool> startConnect(const std::string& url) {
    auto done = std::make_shared<bool>(false);
    // The coroutine gets its data as parameters, which are copied into its frame; captures would
    // die with the temporary lambda while the coroutine is still suspended. The client itself is
    // passed by reference and must outlive the connect.
    handles_.push_back(
        spawn([](GameClient& c, std::string u, std::shared_ptr<bool> d) -> Task<void> {
          co_await c.connect(std::move(u));
          *d = true;
        }(*client_, url, done)));
    return done;
  }

  // Returns after a failed open as well, so callers that need a connection have to check the
  // status themselves.
  void connect(const std::string& url) {
    const auto done = startConnect(url);
    ASSERT_TRUE(pumpLoopUntil([&] { return *done; }));
  }

  // Leaves the client connected with a token and a room code, the pair it needs to retry and
  // rejoin. Two messages are then already in messages_, which later size checks have to count in.
  void connectWithSession(const std::string& code = "ROOM") {
    connect(server_.url());
    ASSERT_EQ(client_->status().value(), ConnStatus::connected);
    server_.sendJson(sessionTokenFrame(kToken, 1));
    server_.sendJson(roomStateFrame(code, 1));
    // The room frame is sent after the token frame, so once its code is visible the token has been
    // stored too.
    ASSERT_TRUE(pumpLoopUntil([&] { return client_->roomCode() == code; }));
  }

  ConnStatus status() const { return client_->status().value(); }

  VirtualScheduler scheduler_;
  DebugLogCapture log_;
  ScriptedGameServer server_;
  std::string redirect_;
  int opens_ = 0;
  std::unique_ptr<GameClient> client_;
  ListenerId statusListener_ = 0;
  std::vector<ConnStatus> statuses_;
  StreamSubscription subscription_;
  std::vector<ServerMessage> messages_;
  std::vector<SpawnHandle> handles_;
};

// Builds a valid error frame of exactly the given length. The text is ASCII, so bytes and UTF-16
// units agree: the head takes 44 and the closing quote and brace 2, so 16384 units hold 16338
// letters. A length below 46 would wrap around in the subtraction.
std::string errorFrameOfUnits(size_t units) {
  const std::string head = R"({"v":1,"type":"error","code":"x","message":")";
  return head + std::string(units - head.size() - 2, 'a') + "\"}";
}

TEST_F(GameClientTest, PublishesDecodedFramesAndDropsBadOnesStayingConnected) {
  connect(server_.url());
  EXPECT_EQ(statuses_, (std::vector<ConnStatus>{ConnStatus::connecting, ConnStatus::connected}));

  // Listeners already see the stored session when a message reaches them.
  std::optional<std::string> codeSeen;
  auto peek = client_->messages().listen([&](const ServerMessage& m) {
    if (std::holds_alternative<RoomStateMessage>(m)) codeSeen = client_->roomCode();
  });
  server_.sendJson(sessionTokenFrame(kToken, 2));
  server_.sendJson(roomStateFrame("AB12", 2));
  // One unit above the limit for ordinary frames; the frame of 16384 units sent further down sits
  // exactly on it and must get through.
  server_.sendText(errorFrameOfUnits(16385));
  // Ignored without a log line, which is why the expected log has two entries for three
  // unpublished frames.
  server_.sendBinary({1, 2, 3});
  server_.sendText(
      R"({"v":1,"type":"event","event":{"kind":"marriage","seat":0,"suit":7,"value":40}})");
  server_.sendText(errorFrameOfUnits(16384));
  server_.sendText(R"({"v":1,"type":"pong"})");
  // Of the seven frames sent, the token, the room state, the error at the limit and the pong are
  // published. The pong goes last, so its arrival means the others have been handled.
  ASSERT_TRUE(pumpLoopUntil([&] { return messages_.size() == 4; }));
  pumpLoopPending();

  EXPECT_TRUE(std::holds_alternative<SessionTokenMessage>(messages_[0]));
  EXPECT_EQ(codeSeen, "AB12");
  EXPECT_TRUE(client_->hasSessionToken());
  EXPECT_EQ(utf16Length(errorFrameOfUnits(16384)), 16384u);
  // Compared with the decoder's own result, so this checks delivery and does not fix how the
  // decoder treats a long text.
  EXPECT_EQ(std::get<ServerErrorMessage>(messages_[2]).message,
            std::get<ServerErrorMessage>(decodeServerMessage(errorFrameOfUnits(16384))).message);
  EXPECT_TRUE(std::holds_alternative<PongMessage>(messages_[3]));
  EXPECT_EQ(status(), ConnStatus::connected);
  std::vector<std::string> clientLines;
  // Other parts write to the same log, so the client's lines are picked out by their prefix.
  for (const auto& line : log_.lines())
    if (line.starts_with("GameClient: ")) clientLines.push_back(line);
  EXPECT_EQ(clientLines, (std::vector<std::string>{
                             "GameClient: dropping bad frame: frame too large",
                             "GameClient: dropping bad frame: suit index out of range: 7"}));
}

// Each frame of a burst of bad ones keeps its one line, in the order they came, and the frame
// after the burst still arrives.
TEST_F(GameClientTest, EveryFrameOfABurstOfBadOnesIsLoggedOnceInOrder) {
  connect(server_.url());
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // The number makes each expected line unique, so a lost, doubled or swapped line shows up in
    // the comparison.
    const std::string kind = "noSuchEvent" + std::to_string(i);
    server_.sendText(R"({"v":1,"type":"event","event":{"kind":")" + kind + R"("}})");
    expected.push_back("GameClient: dropping bad frame: unknown event kind: " + kind);
  }
  server_.sendText(R"({"v":1,"type":"pong"})");
  ASSERT_TRUE(pumpLoopUntil([&] { return !messages_.empty(); }));
  std::vector<std::string> clientLines;
  for (const auto& line : log_.lines())
    if (line.starts_with("GameClient: ")) clientLines.push_back(line);
  // Compared as a plain bool so that a failure prints the line count and not thousands of lines.
  EXPECT_TRUE(clientLines == expected) << clientLines.size() << " lines";
  EXPECT_TRUE(std::holds_alternative<PongMessage>(messages_[0]));
  EXPECT_EQ(status(), ConnStatus::connected);
}

// A frame above the socket's payload limit ends the connection with one line that says why;
// the client then rejoins as after any drop.
TEST_F(GameClientTest, AFrameAboveThePayloadLimitIsLoggedWithItsSizeThenTheClientRejoins) {
  connectWithSession();
  // The padding alone is 2097152 bytes, twice the limit of 1048576.
  const std::string pong =
      R"({"v":1,"type":"pong","pad":")" + std::string(2 * 1024 * 1024, 'p') + R"("})";
  server_.sendText(pong);
  ASSERT_TRUE(pumpLoopUntil([&] { return client_->reconnectPending(); }));
  const std::string line = "WebSocket: closing the connection: an incoming frame of " +
                           std::to_string(pong.size()) +
                           " bytes is above the limit of 1048576 bytes";
  // Compares the whole log, not just the client's lines: the socket gives the reason and the
  // client adds nothing to it.
  EXPECT_EQ(log_.lines(), std::vector<std::string>{line});
  const int before = opens_;
  // The count was reset by the successful connect, so this is attempt 0 with its 500 ms delay.
  scheduler_.advance(milliseconds(500));
  EXPECT_EQ(opens_, before + 1);
  // The first connection had no session yet and sent nothing, so the rejoin is the first thing the
  // server receives.
  ASSERT_TRUE(pumpLoopUntil([&] { return server_.received().size() == 1; }));
  EXPECT_EQ(server_.receivedTypes(), std::vector<std::string>{"rejoin"});
  EXPECT_EQ(status(), ConnStatus::connected);
}

// Braced pairs become a JSON object, here the envelope the decoder expects around a request.
Json requestFrame(Json request) {
  return {{"v", 1}, {"type", "request"}, {"request", std::move(request)}};
}
Json eventFrame(Json event) { return {{"v", 1}, {"type", "event"}, {"event", std::move(event)}}; }

// Every number that reaches the rules or the table's sums, at both ends of int64, and the other
// ways a reader can fail: each is one bad frame, and the frames after it still arrive.
TEST_F(GameClientTest, HostileNumbersAreBadFramesAndTheConnectionStays) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();
  const HandRecord record{.declarerSeat = 0,
                          .contract = 100,
                          .scoresAfter = {100, 0, 0},
                          .tookBolt = {false, false, false},
                          .barrelAttemptsAfter = {0, 0, 0}};
  // One numeric place in a frame that is otherwise valid. The path leads to it by object keys,
  // with array positions written as decimal strings.
  struct Field {
    Json frame;  // a frame that decodes
    std::vector<std::string> path;
    // The value is an array with one number per seat; the bad number goes in the last place, so
    // checking just the first seat would not be enough.
    bool perSeat = false;
    bool count = false;  // never negative either
  };
  // A default-built request is serialized through the real variant, so the frame has the shape the
  // decoder reads and a case differs from it in a single field.
  const auto request = [](auto r) { return requestFrame(ServerRequest{r}.toJson()); };
  const auto event = [](auto e) { return eventFrame(GameEvent{e}.toJson()); };
  std::vector<Field> fields = {
      {request(ServerBidRequest{}), {"request", "currentHigh"}},
      {request(ServerBidRequest{}), {"request", "runningScores"}, true},
      {request(ServerHiddenGameRequest{}), {"request", "contract"}},
      {request(ServerHiddenGameRequest{}), {"request", "hiddenContract"}},
      {request(ServerHiddenGameRequest{}), {"request", "runningScores"}, true},
      {request(ServerUnhideRequest{}), {"request", "hiddenContract"}},
      {request(ServerUnhideRequest{}), {"request", "auctionContract"}},
      {request(ServerUnhideRequest{}), {"request", "runningScores"}, true},
      {request(ServerDistributeRequest{}), {"request", "contract"}},
      {request(ServerDistributeRequest{}), {"request", "distributionCounts"}, true, true},
      {request(ServerDistributeRequest{}), {"request", "runningScores"}, true},
      {request(ServerDiscardRequest{}), {"request", "contract"}},
      {request(ServerDiscardRequest{}), {"request", "distributionCounts"}, true, true},
      {request(ServerDiscardRequest{}), {"request", "runningScores"}, true},
      {request(ServerRaiseRequest{}), {"request", "contract"}},
      {request(ServerRaiseRequest{}), {"request", "minimum"}},
      {request(ServerPlayRequest{}), {"request", "contract"}},
      {request(ServerPlayRequest{}), {"request", "trickPoints"}, true},
      {request(ServerPlayRequest{}), {"request", "marriagePoints"}, true},
      {request(ServerPlayRequest{}), {"request", "bids"}, true},
      {request(ServerPlayRequest{}), {"request", "declaredMarriages"}, true},
      {request(ServerPlayRequest{}), {"request", "runningScores"}, true},
      {request(ServerClaimRequest{}), {"request", "tricksLeft"}, false, true},
      {event(BidEvent{}), {"event", "value"}},
      {event(AuctionWonEvent{}), {"event", "contract"}},
      {event(HiddenGameEvent{}), {"event", "contract"}},
      {event(DistributeEvent{}), {"event", "contract"}},
      {event(UnhideEvent{}), {"event", "contract"}},
      {event(ContractRaisedEvent{}), {"event", "to"}},
      {event(ContractRaisedEvent{}), {"event", "from"}},
      {event(TrickStartEvent{}), {"event", "trickIndex"}, false, true},
      {event(MarriageEvent{}), {"event", "value"}},
      {event(TrickWonEvent{}), {"event", "points"}},
      {event(HandFinishedEvent{}), {"event", "trickPoints"}, true},
      {event(HandFinishedEvent{}), {"event", "contract"}},
      {event(HandFinishedEvent{}), {"event", "marriagePoints"}, true},
      {event(HandScoredEvent{.record = record}),
       {"event", "record", "barrelAttemptsAfter"},
       true,
       true},
      {event(HandScoredEvent{.record = record}), {"event", "record", "contract"}},
      {event(HandScoredEvent{.record = record}), {"event", "record", "scoresAfter"}, true},
      {event(MatchFinishedEvent{}), {"event", "scores"}, true},
      {{{"v", 1}, {"type", "resyncStart"}, {"scores", {0, 0, 0}}, {"history", {toJson(record)}}},
       {"history", "0", "barrelAttemptsAfter"},
       true,
       true},
      {{{"v", 1}, {"type", "resyncStart"}, {"scores", {0, 0, 0}}, {"history", {toJson(record)}}},
       {"scores"},
       true},
      {{{"v", 1}, {"type", "resyncStart"}, {"scores", {0, 0, 0}}, {"history", {toJson(record)}}},
       {"history", "0", "contract"}},
  };
  // A frame to send and the reason expected after the client's fixed log prefix.
  struct Case {
    std::string frame;
    std::string dropped;
  };
  // Nested under a key the reader ignores; the keys after it make the parser copy it.
  const auto nested = [](int levels) {
    // The brackets sit inside the outer object, so the depth is levels + 1: 31 gives the 32 levels
    // still allowed, 32 gives one too many.
    return R"({"v":1,"x":)" + std::string(levels, '[') + std::string(levels, ']') +
           R"(,"type":"pong","y":1,"z":1})";
  };
  // These fail in the parser or at the size check, before any field is read. The last one is both
  // too long and too deep, and the size is what gets reported.
  std::vector<Case> cases = {
      {R"({"v":1,"type":"pong","x":1e400})", "invalid JSON: number out of range"},
      {"9e888" + std::string(4000, '8'), "invalid JSON: number out of range"},
      {nested(kMaxStoredJsonDepth), "invalid JSON: nested deeper than 32 levels"},
      // Past the frame limit it is parsed only to learn whether it is a resync.
      {nested(100000), "frame too large"},
  };
  for (const char* key : {"hostSeat", "yourSeat"}) {
    Json room = roomStateFrame("AB12", 0);
    room[key] = kLargest;
    cases.push_back({room.dump(), "value out of range at \"" + std::string(key) + "\""});
  }
  Json roomSeat = roomStateFrame("AB12", 0);
  // The error names the innermost key, so a seat inside the seats array and the token's own seat
  // give the same text.
  roomSeat["seats"][0]["seat"] = kLargest;
  cases.push_back({roomSeat.dump(), R"(value out of range at "seat")"});
  Json tokenSeat = sessionTokenFrame("t", 0);
  tokenSeat["seat"] = kSmallest;
  cases.push_back({tokenSeat.dump(), R"(value out of range at "seat")"});
  Json negativeCard = request(ServerBidRequest{});
  // A card index has its own check, whose message carries the refused value in place of the key.
  negativeCard["request"]["hand"] = {-1};
  cases.push_back({negativeCard.dump(), "card index out of range: -1"});
  for (const Field& field : fields) {
    // Both ends of int64 plus the first value above the accepted bound; a count is also refused at
    // -1, which the other fields are not tested with. A plain field thus adds three cases and a
    // count four.
    std::vector<int64_t> refused = {kLargest, kSmallest, kMaxStoredMagnitude + 1};
    if (field.count) refused.push_back(-1);
    for (const int64_t value : refused) {
      // A fresh copy for each value, so a bad number from one case cannot leak into the next.
      Json frame = field.frame;
      Json* target = &frame;
      // Walks down to the value to replace. For history, 0, contract it takes the key, then
      // converts "0" to an index because the target is now an array, then takes the key again; the
      // expected message names just contract.
      for (const std::string& step : field.path)
        target = target->is_array() ? &(*target)[std::stoul(step)] : &(*target)[step];
      *target = field.perSeat ? Json{0, 0, value} : Json(value);
      cases.push_back({frame.dump(), "value out of range at \"" + field.path.back() + "\""});
    }
  }

  connect(server_.url());
  // Sent in one go over one connection, so a frame that ended the connection would also lose the
  // valid ones behind it.
  for (const Case& c : cases) server_.sendText(c.frame);
  // At the bounds a bid and a nested pong still arrive.
  Json atBound = request(ServerBidRequest{});
  atBound["request"]["currentHigh"] = kMaxStoredMagnitude;
  server_.sendJson(atBound);
  server_.sendText(nested(kMaxStoredJsonDepth - 1));
  // The two valid frames are sent last, so both having arrived means the bad ones were handled
  // before them.
  ASSERT_TRUE(pumpLoopUntil([&] { return messages_.size() == 2; }));
  pumpLoopPending();

  const auto* bid = std::get_if<DecisionRequestMessage>(&messages_[0]);
  ASSERT_NE(bid, nullptr);
  EXPECT_EQ(std::get<ServerBidRequest>(bid->request.value).currentHigh, kMaxStoredMagnitude);
  EXPECT_TRUE(std::holds_alternative<PongMessage>(messages_[1]));
  EXPECT_EQ(status(), ConnStatus::connected);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back("GameClient: dropping bad frame: " + c.dropped);
  std::vector<std::string> clientLines;
  for (const auto& line : log_.lines())
    if (line.starts_with("GameClient: ")) clientLines.push_back(line);
  // Equality of the full lists proves one line per bad frame, in sending order, with the exact
  // reason.
  EXPECT_EQ(clientLines, expected);
}

TEST_F(GameClientTest, OnlyAResyncMayOutgrowTheFrameLimit) {
  connect(server_.url());
  HandRecord record{.declarerSeat = 0,
                    .contract = 100,
                    .scoresAfter = {100, 0, 0},
                    .tookBolt = {false, false, false},
                    .scoreEvents = {ScoreEvent::none, ScoreEvent::none, ScoreEvent::none},
                    .barrelAttemptsAfter = {0, 0, 0}};
  Json history = Json::array();
  for (int i = 0; i < 2500; ++i) history.push_back(toJson(record));  // a very long match
  const std::string resync =
      Json{{"v", 1}, {"type", "resyncStart"}, {"scores", {1, 2, 3}}, {"history", history}}.dump();
  // Guards the setup: the frame has to be far above the ordinary limit and still below the one for
  // a resync, or the test would prove nothing.
  ASSERT_GT(resync.size(), 400000u);
  ASSERT_LT(resync.size(), kMaxResyncFrameBytes);
  // Shorter than the resync and still refused, which shows that the kind of message makes the
  // difference and not the size alone.
  server_.sendText(errorFrameOfUnits(200000));
  server_.sendText(resync);
  // The oversized error goes first and is dropped, so the first published message has to be the
  // resync.
  ASSERT_TRUE(pumpLoopUntil([&] { return !messages_.empty(); }));
  EXPECT_EQ(std::get<ResyncStartMessage>(messages_[0]).history.size(), 2500u);
  EXPECT_TRUE(log_.contains("GameClient: dropping bad frame: frame too large"));
  EXPECT_EQ(status(), ConnStatus::connected);
}

TEST_F(GameClientTest, FirstConnectionToAnUnreachableServerIsNotRetried) {
  server_.stopListening();
  connect(server_.url());
  EXPECT_EQ(status(), ConnStatus::disconnected);
  EXPECT_FALSE(client_->reconnectPending());
  // No timer of any sort is left behind, not just no retry that the client reports.
  EXPECT_EQ(scheduler_.pendingCount(), 0u);

  // Uses the default factory and so covers the other way to fail: an exception while the socket is
  // created, where no handler ever reports back.
  GameClient unusable(scheduler_);
  bool done = false;
  spawn([](GameClient& c, bool& d) -> Task<void> {
    co_await c.connect("http://127.0.0.1:1");  // creating the socket throws
    d = true;
  }(unusable, done));
  // True without pumping the loop, since an open whose factory throws never suspends.
  EXPECT_TRUE(done);
  EXPECT_EQ(unusable.status().value(), ConnStatus::disconnected);
}

TEST_F(GameClientTest, AServerCertificateNobodyTrustsIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  // gcc 12's LeakSanitizer crashes at exit scanning the dynamic thread-local storage that the
  // TLS module (loaded by GIO) leaves in its worker threads.
  GTEST_SKIP() << "TLS under LeakSanitizer";
#endif
  // A server with a self-signed certificate; the client must fail the handshake and treat it like
  // any failed first connection.
  ScriptedGameServer untrusted(ScriptedGameServer::Transport::tlsSelfSigned);
  if (untrusted.url().empty()) GTEST_SKIP() << "no openssl to make a certificate";
  connect(untrusted.url());
  EXPECT_EQ(status(), ConnStatus::disconnected);
  EXPECT_EQ(untrusted.accepted(), 0);
}

TEST_F(GameClientTest, DropWithSessionRetriesWithGrowingDelaysThenRejoins) {
  connectWithSession("FIRST");
  // The room code changes after joining, so the rejoin checked at the end must carry the latest
  // code and not the first.
  server_.sendJson(roomStateFrame("LATEST", 1));
  ASSERT_TRUE(pumpLoopUntil([&] { return client_->roomCode() == "LATEST"; }));
  statuses_.clear();
  // Listening stops before the drop; otherwise the first retry would succeed and the delays could
  // not grow.
  server_.stopListening();
  server_.dropConnections();
  ASSERT_TRUE(pumpLoopUntil([&] { return client_->reconnectPending(); }));
  EXPECT_EQ(statuses_,
            (std::vector<ConnStatus>{ConnStatus::disconnected, ConnStatus::reconnecting}));

  // Attempts 0 to 7. Doubling stops at 8000 because the next step, 16000, is above the 10000 cap.
  const int delays[] = {500, 1000, 2000, 4000, 8000, 10000, 10000, 10000};
  for (const int delay : delays) {
    const int before = opens_;
    // One millisecond short of the delay nothing may open, and the next millisecond must open:
    // this pins the delay from both sides.
    scheduler_.advance(milliseconds(delay - 1));
    EXPECT_EQ(opens_, before) << delay;
    scheduler_.advance(milliseconds(1));
    EXPECT_EQ(opens_, before + 1) << delay;
    // The timer is virtual but the refusal comes from a real socket, so the loop has to run before
    // the next retry is scheduled.
    ASSERT_TRUE(pumpLoopUntil([&] { return client_->reconnectPending(); })) << delay;
    // A failed retry goes straight to the next one without passing through disconnected.
    EXPECT_EQ(status(), ConnStatus::reconnecting);
  }
  // A count this large would be an invalid shift if the cap were applied after it.
  EXPECT_EQ(GameClient::reconnectDelay(std::numeric_limits<int64_t>::max()), milliseconds(10000));

  ScriptedGameServer back;
  // The original server stays down and the client still holds its URL, so the next retry is
  // redirected.
  redirect_ = back.url();
  scheduler_.advance(milliseconds(10000));
  ASSERT_TRUE(pumpLoopUntil([&] { return back.received().size() == 1; }));
  EXPECT_EQ(status(), ConnStatus::connected);
  EXPECT_EQ(client_->attempts(), 0);
  // Comparing the dumped text also pins the order of the keys, which an ordered JSON value keeps.
  EXPECT_EQ(back.received()[0].dump(),
            std::string(R"({"v":1,"type":"rejoin","code":"LATEST","token":")") + kToken +
                R"(","caps":["claim"]})");
}

TEST_F(GameClientTest, DropAfterForgetSessionStaysDisconnected) {
  connectWithSession();
  // Drops the token and room code but leaves the connection up, so the client is still connected
  // when the server ends it.
  client_->forgetSession();
  server_.dropConnections();
  ASSERT_TRUE(pumpLoopUntil([&] { return status() == ConnStatus::disconnected; }));
  pumpLoopPending();
  EXPECT_EQ(status(), ConnStatus::disconnected);
  EXPECT_FALSE(client_->reconnectPending());
}

TEST_F(GameClientTest, CloseDuringAReconnectHandshakeSendsNoRejoin) {
  connectWithSession();
  server_.dropConnections();
  ASSERT_TRUE(pumpLoopUntil([&] { return client_->reconnectPending(); }));
  scheduler_.advance(milliseconds(500));
  // The first connect and the retry. The loop has not been pumped since the timer fired, so the
  // second handshake is still under way when close() comes.
  ASSERT_EQ(opens_, 2);
  client_->close();
  EXPECT_EQ(status(), ConnStatus::idle);
  // The extra time lets a handshake that finishes late show itself as a changed status or a
  // rejoin.
  pumpLoopPending(milliseconds(300));
  EXPECT_EQ(status(), ConnStatus::idle);
  EXPECT_EQ(server_.openConnections(), 0);
  EXPECT_TRUE(server_.received().empty());
  EXPECT_FALSE(client_->reconnectPending());
}

TEST_F(GameClientTest, CloseThenNewRequestWhileAHandshakeHangsLeavesOneSocket) {
  // Accepts connections without completing the handshake, so an open against it stays suspended
  // until the client ends it.
  HangingServer hanging;
  const auto first = startConnect(hanging.url());
  ASSERT_TRUE(pumpLoopUntil([&] { return hanging.accepted() == 1; }));
  EXPECT_EQ(status(), ConnStatus::connecting);
  EXPECT_EQ(hanging.liveConnections(), 1);
  client_->close();
  // close() settles the pending handshake, so the waiting connect() completes within that call and
  // needs no pumping.
  EXPECT_TRUE(*first);
  EXPECT_EQ(status(), ConnStatus::idle);
  EXPECT_TRUE(pumpLoopUntil([&] { return hanging.liveConnections() == 0; }));

  // Again, now replaced by a new request without a close in between.
  const auto second = startConnect(hanging.url());
  ASSERT_TRUE(pumpLoopUntil([&] { return hanging.accepted() == 2; }));
  connect(server_.url());
  // The replaced connect completes too, and its resumed open leaves the newer socket alone because
  // the generation has moved on.
  EXPECT_TRUE(*second);
  pumpLoopPending();
  EXPECT_EQ(status(), ConnStatus::connected);
  EXPECT_EQ(server_.openConnections(), 1);
  EXPECT_TRUE(pumpLoopUntil([&] { return hanging.liveConnections() == 0; }));
  client_->send(StartGameMessage());
  ASSERT_TRUE(pumpLoopUntil([&] { return server_.received().size() == 1; }));
  // No session was ever received, so no rejoin comes before the message; its arrival shows that
  // send() uses the new socket.
  EXPECT_EQ(server_.receivedTypes(), (std::vector<std::string>{"startGame"}));
}

TEST_F(GameClientTest, ConnectOnAnOpenSocketClosesItFirstAndKeepsTheSession) {
  connectWithSession("KEEP");
  server_.sendJson({{"v", 1}, {"type", "error"}, {"code", "room_full"}, {"message", ""}});
  // The token and room frames from the setup plus this error, which is published but leaves the
  // session as it was.
  ASSERT_TRUE(pumpLoopUntil([&] { return messages_.size() == 3; }));
  connect(server_.url());
  EXPECT_EQ(status(), ConnStatus::connected);
  // Two accepted with one still open means that the old connection really ended and the new one
  // replaced it.
  ASSERT_TRUE(
      pumpLoopUntil([&] { return server_.openConnections() == 1 && server_.accepted() == 2; }));
  pumpLoopPending();
  // The old socket's late end changed nothing.
  EXPECT_EQ(status(), ConnStatus::connected);
  EXPECT_FALSE(client_->reconnectPending());
  EXPECT_EQ(client_->roomCode(), "KEEP");
  EXPECT_EQ(server_.receivedTypes(), (std::vector<std::string>{"rejoin"}));
}

TEST_F(GameClientTest, AStatusListenerThatClosesTheClientEndsTheOpen) {
  // The two moments when open() tells listeners: before it creates a socket and after the
  // handshake succeeds. Both calls must be followed by a check that the client is still open.
  for (const ConnStatus trigger : {ConnStatus::connecting, ConnStatus::connected}) {
    const ListenerId id = client_->status().addListener([&] {
      // Runs inside the status change made by open(), so close() sets idle while that outer call
      // is still in progress.
      if (status() == trigger) client_->close();
    });
    connect(server_.url());
    client_->status().removeListener(id);
    EXPECT_EQ(status(), ConnStatus::idle) << kConnStatusNames.nameOf(trigger);
    EXPECT_FALSE(client_->hasSocket()) << kConnStatusNames.nameOf(trigger);
    EXPECT_TRUE(pumpLoopUntil([&] { return server_.openConnections() == 0; }));
  }
  EXPECT_TRUE(server_.received().empty());
}

TEST_F(GameClientTest, AThrowingListenerNeitherStopsOthersNorTheConnection) {
  std::vector<std::string> uncaught;
  // A listener's exception goes to this handler instead of travelling up through onData() into the
  // socket's callback.
  setUncaughtErrorHandler(
      [&](std::exception_ptr e, const std::string&) { uncaught.push_back(describeException(e)); });
  auto thrower = client_->messages().listen(
      [](const ServerMessage&) { throw std::runtime_error("listener broke"); });
  connect(server_.url());
  server_.sendText(R"({"v":1,"type":"pong"})");
  server_.sendText(R"({"v":1,"type":"resyncEnd"})");
  ASSERT_TRUE(pumpLoopUntil([&] { return messages_.size() == 2; }));
  // Removed before the local vector that it captures by reference goes out of scope.
  setUncaughtErrorHandler({});
  // One entry per message: a listener that throws stays subscribed.
  EXPECT_EQ(uncaught, (std::vector<std::string>{"listener broke", "listener broke"}));
  EXPECT_EQ(status(), ConnStatus::connected);
}

TEST_F(GameClientTest, SendOnAClosedSocketLogsAndLosesTheMessage) {
  client_->send(StartGameMessage());  // no socket yet: nothing at all
  connect(server_.url());
  server_.dropConnections();
  ASSERT_TRUE(pumpLoopUntil([&] { return status() == ConnStatus::disconnected; }));
  // A drop leaves the closed socket in place, so this send gets as far as the socket, which
  // throws, unlike the silent send at the start.
  client_->send(LeaveRoomMessage());
  EXPECT_TRUE(log_.contains("GameClient: send failed: the socket is not open"));
  EXPECT_TRUE(server_.received().empty());
}

TEST_F(GameClientTest, DisposeDuringAHandshakeEndsTheConnect) {
  HangingServer hanging;
  const auto done = startConnect(hanging.url());
  ASSERT_TRUE(pumpLoopUntil([&] { return hanging.accepted() == 1; }));
  destroyClient();
  // Disposal settles the handshake, so the suspended connect ends before the client it refers to
  // is destroyed.
  EXPECT_TRUE(*done);
  EXPECT_TRUE(pumpLoopUntil([&] { return hanging.liveConnections() == 0; }));
}

TEST_F(GameClientTest, DisposeWithFramesInFlight) {
  connectWithSession();
  for (int i = 0; i < 50; ++i) server_.sendText(R"({"v":1,"type":"pong"})");
  client_->send(StartGameMessage());
  // More than the two setup messages, so delivery of the pongs has begun while others may still be
  // on their way.
  ASSERT_TRUE(pumpLoopUntil([&] { return messages_.size() > 2; }));
  const size_t seen = messages_.size();
  // The loop is not pumped between this burst and the disposal, so neither these pongs nor
  // leftovers of the first burst may be published.
  for (int i = 0; i < 50; ++i) server_.sendText(R"({"v":1,"type":"pong"})");
  destroyClient();
  pumpLoopPending();
  EXPECT_EQ(messages_.size(), seen);
}

TEST_F(GameClientTest, DisposeFromInsideAListener) {
  connect(server_.url());
  // Closes the client while onData() is still publishing, so the socket is retired from inside its
  // own text callback.
  auto closer = client_->messages().listen([this](const ServerMessage&) { client_->close(); });
  server_.sendText(R"({"v":1,"type":"pong"})");
  server_.sendText(R"({"v":1,"type":"pong"})");
  ASSERT_TRUE(pumpLoopUntil([&] { return status() == ConnStatus::idle; }));
  pumpLoopPending();
  // The second pong is already on its way, but a closed client no longer listens, so it is
  // discarded.
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(client_->hasSocket());
}

}  // namespace
}  // namespace vellisar
