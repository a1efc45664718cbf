/*
 * Drives a neural worker and its client through start-up, requests, time-outs, death and disposal,
 * then runs whole matches over them. Replies travel through the GLib main context, while in the
 * fixture tests the limits run on a virtual clock, so a test spins the context to receive
 * something and advances the clock to make something expire. scriptedWorker stands in for the real
 * worker wherever a reply must be held, malformed or missing. A started worker is disposed of and
 * its exit awaited before its test ends.
 */
#include "players/neural_worker.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "game/protocol_exception.h"
#include "players/computer_player_factory.h"
#include "players/match_test_support.h"
#include "players/model_fixtures.h"
#include "players/neural_player.h"
#include "players/play_test_support.h"
#include "players/random_net.h"
#include "testing/card_text.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

using nlohmann::json;
using testing::card;
using testing::cards;
using testing::constantNet;
using testing::playQuestion;
using Bytes = std::vector<std::uint8_t>;

// The iteration does not block, so the deadline is checked even when the context has nothing to
// dispatch. The condition is read once more at the end, which lets a result from the very last
// iteration count. GLib counts in microseconds, so the default 5000 ms becomes 5,000,000.
template <typename F>
bool spinUntil(F done, gint64 limitMs = 5000) {
  const gint64 end = g_get_monotonic_time() + limitMs * 1000;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Always runs its full time, for waits with no result to watch: a request still on its way to the
// worker, or something that must not happen.
void spinFor(gint64 ms) {
  spinUntil([] { return false; }, ms);
}

// The play and hand models are always there. The world model is added on request, because a bundle
// has to start without it too.
std::map<std::string, Bytes> fixtureAssets(bool withWorld) {
  std::map<std::string, Bytes> assets;
  assets[kPlayModelAsset] = constantNet(kPlayFeatureCount, std::vector<float>(kPlayOutputCount, 0));
  assets[kHandModelAsset] = constantNet(kHandFeatureCount, {0, 2});
  if (withWorld) {
    assets[kWorldModelAsset] = writeModelFile(randomNet({kWorldFeatureCount, 16, 4}, false, 3));
  }
  return assets;
}

// The loader owns its map and hands out copies of the bytes. An absent path gives nullopt, which
// is how a test plays a missing model.
ModelAssetLoader loaderOf(std::map<std::string, Bytes> assets) {
  return [assets = std::move(assets)](const std::string& path) -> std::optional<Bytes> {
    const auto it = assets.find(path);
    if (it == assets.end()) return std::nullopt;
    return it->second;
  };
}

// A task's outcome, watched while the test pumps the main context and moves virtual time.
template <typename T>
struct Watched {
  // Set on success alone, so an empty value with done set means the task threw.
  std::optional<T> value;
  std::string error;
  bool done = false;
  // Lets a test cancel a task that will never finish.
  SpawnHandle handle;
};

// The body takes the task and the record as parameters, not captures, because parameters live in
// the coroutine frame while the lambda object is gone once watch returns. The shared record stays
// valid for whichever side lets go last.
template <typename T>
std::shared_ptr<Watched<T>> watch(Task<T> task) {
  auto w = std::make_shared<Watched<T>>();
  auto body = [](Task<T> t, std::shared_ptr<Watched<T>> out) -> Task<void> {
    T v = co_await t;
    // The value is in place before done is set, so whoever sees done can read the outcome.
    out->value.emplace(std::move(v));
    out->done = true;
  };
  w->handle = spawn(body(std::move(task), w), [w](std::exception_ptr e) {
    w->error = describeException(e);
    w->done = true;
  });
  return w;
}

// A stand-in worker, told what to do by each request: an int is answered as is, "hold" is kept
// until "release" answers it with 5, "junk" sends malformed replies before answering 9, "text"
// answers with a text, "die" throws. A state map is answered with its last legal card, or with
// 99 (no card) when its contract is 999, or never when it is 777.
void scriptedWorker(WorkerContext& ctx, WorkerMessage start) {
  const SendPort reply = start.ports.at(0);
  const SendPort mine = ctx.openPort();
  // This first message announces the port that requests go to; a worker that never sends it counts
  // as not started.
  reply.send(WorkerMessage::ofPort(mine));
  std::vector<json> held;
  // An empty receive ends the loop, and with it the worker.
  while (auto m = ctx.receive(mine)) {
    const json id = m->value.at(0);
    const json& what = m->value.at(1);
    if (what.is_number_integer()) {
      reply.send(WorkerMessage::ofValue(json::array({id, what})));
    } else if (what == "hold") {
      held.push_back(id);
    } else if (what == "release") {
      // The held ids are answered in the order they came and before the release itself, so once
      // the 6 has arrived the late 5s have been sent too.
      for (const json& h : held) reply.send(WorkerMessage::ofValue(json::array({h, 5})));
      held.clear();
      reply.send(WorkerMessage::ofValue(json::array({id, 6})));
    } else if (what == "junk") {
      // Three shapes to be ignored: no array at all, an array without a move, and an id that is
      // not a number. The good answer 9 comes last, so its arrival shows that the bad ones did no
      // harm.
      reply.send(WorkerMessage::ofValue("junk"));
      reply.send(WorkerMessage::ofValue(json::array({id})));
      reply.send(WorkerMessage::ofValue(json::array({"x", 1})));
      reply.send(WorkerMessage::ofValue(json::array({id, 9})));
    } else if (what == "text") {
      reply.send(WorkerMessage::ofValue(json::array({id, "x"})));
    } else if (what == "wrapped") {
      // The largest unsigned 64-bit number would turn into -1 if it were simply cast to a signed
      // type.
      reply.send(WorkerMessage::ofValue(json::array({id, UINT64_MAX})));
    } else if (what == "die") {
      throw std::runtime_error("told to die");
    } else if (what.is_object()) {
      // MasterPlayer builds its state map itself, so the contract is the field through which a
      // test can steer this worker.
      const int64_t contract = what.at("contract").get<int64_t>();
      if (contract == 777) continue;
      const json move = contract == 999 ? json(99) : what.at("legal").back();
      reply.send(WorkerMessage::ofValue(json::array({id, move})));
    }
  }
}

// Written by the worker and read by the test, hence atomic. It outlives a test, so it is cleared
// before each use.
std::atomic<bool> gSilentWorkerEnded{false};

// Never announces its port; ends only when it is ended from outside.
void silentWorker(WorkerContext& ctx, WorkerMessage) {
  const SendPort mine = ctx.openPort();
  while (ctx.receive(mine)) {
  }
  gSilentWorkerEnded = true;
}

// Holds one client at a time, over a virtual clock. A test that starts a second worker must
// dispose of the first one and reset the client before that.
class NeuralWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { setDebugLogEcho(false); }
  void TearDown() override {
    // The client is null when a test never started one or has already reset it. Some tests have
    // disposed of it by now, so dispose must bear a second call.
    if (client) {
      client->dispose();
      EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
    }
    setDebugLogEcho(true);
  }

  void start(WorkerEntry entry, bool withWorld = false) {
    auto started = watch(startNeuralWorker(clock, loaderOf(fixtureAssets(withWorld)), entry));
    ASSERT_TRUE(spinUntil([&] { return started->done; }));
    // Two layers are checked: an empty optional means the start threw, while a null pointer inside
    // it means the start gave up and the game falls back.
    ASSERT_TRUE(started->value && *started->value) << started->error;
    client = std::move(*started->value);
  }

  std::shared_ptr<Watched<int>> ask(json state) { return watch(client->request(std::move(state))); }

  // Declared before the client, so it is destroyed after it and the client never outlives its
  // scheduler.
  VirtualScheduler clock;
  std::unique_ptr<NeuralWorkerClient> client;
};

// Seat 2 has led the queen of diamonds and seat 0 must answer, with clubs as trump. The fields get
// distinct, non-default values, so that one lost or swapped on the way to the worker shows up in a
// comparison.
PlayContext midTrickQuestion() {
  Agreements rules;
  rules.winningScore = 500;
  rules.forbidJumpBids = true;
  rules = Agreements::fromJson(rules.toJson());  // fitted as a stored record is
  Trick trick;
  trick.leader = 2;
  trick.trump = Suit::clubs;
  trick.addPlay(2, card("QD"));
  PlayContext c = playQuestion(0, cards("KD 9D AS 10C JH"), trick, {5, 6, 5},
                               cards("AH 10H KH QH 9H JD"), rules);
  c.trickPoints = {30, 0, 14};
  c.marriagePoints = {0, 60, 0};
  c.contract = 145;
  c.declarerSeat = 1;
  c.trumpDeclarerSeat = 1;
  c.runningScores = {120, -40, 555};
  c.onBarrel = {false, false, true};
  c.goldenDeal = true;
  c.hiddenGame = true;
  // These bids and the declared marriages below are non-zero on purpose: only then does finding
  // zeros after decoding prove that they were not sent.
  c.bids = {100, 145, 0};
  c.declaredMarriages = {0, 60, 0};
  return c;
}

TEST(WorkerRequestTest, TheStateMapCarriesTheContextThere) {
  const PlayContext c = midTrickQuestion();
  const json state = encodeWorkerRequest(c, Millis(350));
  EXPECT_EQ(state.at("budgetMs"), 350);
  EXPECT_EQ(state.at("maxWorlds"), 48);
  // Suits travel as their index, and clubs have 1. A play travels as a pair of seat and card code,
  // so the queen led by seat 2 becomes [2, code].
  EXPECT_EQ(state.at("trump"), 1);
  EXPECT_EQ(state.at("plays"), json::array({json::array({2, card("QD").code()})}));
  EXPECT_EQ(state.at("rules").size(), kAgreementFields.size());

  const PlayContext d = decodeWorkerRequest(state);
  EXPECT_EQ(d.seat, c.seat);
  // Both hands are behind pointers, so the cards themselves are compared, not the addresses.
  EXPECT_EQ(*d.hand, *c.hand);
  EXPECT_EQ(d.trick, c.trick);
  EXPECT_EQ(d.legalCards, c.legalCards);
  EXPECT_EQ(d.declarableMarriages, c.declarableMarriages);
  EXPECT_EQ(d.trickPoints, c.trickPoints);
  EXPECT_EQ(d.marriagePoints, c.marriagePoints);
  EXPECT_EQ(d.contract, c.contract);
  EXPECT_EQ(d.declarerSeat, c.declarerSeat);
  EXPECT_EQ(d.trumpDeclarerSeat, c.trumpDeclarerSeat);
  EXPECT_EQ(d.rules, c.rules);
  EXPECT_EQ(d.runningScores, c.runningScores);
  EXPECT_EQ(d.onBarrel, c.onBarrel);
  EXPECT_EQ(d.goldenDeal, c.goldenDeal);
  EXPECT_EQ(d.hiddenGame, c.hiddenGame);
  ASSERT_TRUE(d.belief);
  EXPECT_EQ(*d.belief, *c.belief);
  // The decoded context takes its unseen pool from the belief, so that is what it is measured
  // against.
  EXPECT_EQ(d.unseenPool, c.belief->pool);
  // Not sent: every sampled world then passes the auction test inside the worker.
  EXPECT_EQ(d.bids, (std::array<Points, 3>{}));
  EXPECT_EQ(d.declaredMarriages, (std::array<Points, 3>{}));

  // A leading question with declarable marriages and no trump round-trips too.
  const PlayContext lead =
      playQuestion(1, cards("KS QS 9D"), Trick{1, std::nullopt, {}}, {3, 3, 3});
  const PlayContext back = decodeWorkerRequest(encodeWorkerRequest(lead, Millis(600)));
  EXPECT_EQ(back.declarableMarriages, lead.declarableMarriages);
  EXPECT_EQ(back.trick, lead.trick);
  EXPECT_EQ(back.trumpDeclarerSeat, std::nullopt);
}

// Each case breaks one key of a map that is otherwise good. Every refusal must be a
// ProtocolException, so errors of the JSON library may not leak out.
TEST(WorkerRequestTest, MalformedMapsAreRefused) {
  const json good = encodeWorkerRequest(midTrickQuestion(), Millis(150));
  // Several values lie just past an edge. Seats run from 0 to 2, card codes from 0 to 23 and suits
  // from 0 to 3. A pool holds four masks of six bits, so 63 is a full suit, 64 sets a seventh bit,
  // and three masks are one too few. The others have a wrong type or shape, such as numbers in
  // place of booleans.
  const std::vector<std::pair<std::string, json>> breakages = {
      {"seat", nullptr},
      {"seat", 3},
      {"hand", json::array({24})},
      {"hand", "KD"},
      {"beliefPool", json::array({63, 63, 63})},
      {"beliefPool", json::array({64, 0, 0, 0})},
      {"trump", 4},
      {"plays", json::array({json::array({0})})},
      {"onBarrel", json::array({0, 0, 0})},
      {"contract", 1.5},
      {"declarable", json::array({"hearts"})},
  };
  for (const auto& [key, value] : breakages) {
    SCOPED_TRACE(key + " = " + value.dump());
    // A fresh copy for each case keeps one breakage from hiding the next.
    json broken = good;
    broken[key] = value;
    EXPECT_THROW(decodeWorkerRequest(broken), ProtocolException);
  }
  json missing = good;
  missing.erase("legal");
  EXPECT_THROW(decodeWorkerRequest(missing), ProtocolException);
  // An array instead of an object must be refused in the same way, before any key is looked up.
  EXPECT_THROW(decodeWorkerRequest(json::array()), ProtocolException);
}

TEST_F(NeuralWorkerTest, TheRealWorkerAnswersWithALegalMoveWithOrWithoutAWorldNet) {
  for (bool withWorld : {false, true}) {
    SCOPED_TRACE(withWorld);
    start(neuralWorkerMain, withWorld);
    EXPECT_EQ(client->bundle().world() != nullptr, withWorld);
    const PlayContext c = midTrickQuestion();
    auto answer = ask(encodeWorkerRequest(c, Millis(150)));
    ASSERT_TRUE(spinUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->value) << answer->error;
    // Decoding against the same context gives a result only for a move that is possible there. The
    // move itself is left open, since it depends on the search.
    EXPECT_TRUE(decodeMoveCode(*answer->value, c)) << *answer->value;
    client->dispose();
    EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
    // Makes room for the second round's client and leaves TearDown nothing to end after the last
    // round.
    client.reset();
  }
}

TEST_F(NeuralWorkerTest, AMalformedRequestKillsTheWorkerAndFailsWhatIsPending) {
  start(neuralWorkerMain);
  // This map has a seat and nothing else, so decoding it throws inside the worker and ends it.
  auto bad = ask(json::object({{"seat", 0}}));
  ASSERT_TRUE(spinUntil([&] { return bad->done; }));
  EXPECT_EQ(bad->error, "the neural worker died");
  // A worker that is already dead gives a different message from one that dies with the request
  // pending. The 1 would be a harmless request to a live scripted worker.
  auto later = ask(1);
  ASSERT_TRUE(spinUntil([&] { return later->done; }));
  EXPECT_EQ(later->error, "the neural worker is not running");
}

TEST_F(NeuralWorkerTest, ALateReplyAfterATimeOutChangesNothing) {
  start(scriptedWorker);
  auto held = ask("hold");
  // Real time passes here so that "hold" reaches the worker; the virtual clock stands still
  // meanwhile.
  spinFor(50);
  clock.advance(NeuralWorkerClient::kRequestLimit);
  // The time-out settles the request inside advance, so no spinning is needed before this check.
  ASSERT_TRUE(held->done);
  EXPECT_EQ(held->error, "the neural worker did not answer in time");
  EXPECT_EQ(client->pendingCount(), 0u);

  auto next = ask("release");  // answers the timed-out id with 5 first, then this one with 6
  ASSERT_TRUE(spinUntil([&] { return next->done; }));
  EXPECT_EQ(next->value, 6);
  // A time-out gives up one request and not the worker, which goes on to serve the requests below.
  EXPECT_FALSE(client->stopped());

  auto junk = ask("junk");
  ASSERT_TRUE(spinUntil([&] { return junk->done; }));
  EXPECT_EQ(junk->value, 9) << "replies that are not [id, move] are ignored";

  auto text = ask("text");
  ASSERT_TRUE(spinUntil([&] { return text->done; }));
  EXPECT_FALSE(text->error.empty()) << "an answer that is not an int fails the request";
  auto wrapped = ask("wrapped");
  ASSERT_TRUE(spinUntil([&] { return wrapped->done; }));
  EXPECT_FALSE(wrapped->error.empty()) << "2^64 - 1 is no move -1";
  clock.advance(NeuralWorkerClient::kRequestLimit);  // no timer of a finished request fires
}

TEST_F(NeuralWorkerTest, DeathFailsPendingRequestsAndLaterOnesAtOnce) {
  start(scriptedWorker);
  // Both are sent before the killer, so they are still pending when the worker throws.
  auto first = ask("hold");
  auto second = ask("hold");
  auto killer = ask("die");
  ASSERT_TRUE(spinUntil([&] { return first->done && second->done && killer->done; }));
  for (const auto& w : {first, second, killer}) EXPECT_EQ(w->error, "the neural worker died");
  EXPECT_TRUE(client->stopped());
  auto later = ask(3);
  // A short fixed wait and no clock movement: the request has to fail promptly, not at its time
  // limit.
  spinFor(10);
  ASSERT_TRUE(later->done);
  EXPECT_EQ(later->error, "the neural worker is not running");
}

TEST_F(NeuralWorkerTest, DisposeFailsPendingRequestsAndEndsTheWorker) {
  start(scriptedWorker);
  auto held = ask("hold");
  spinFor(20);
  client->dispose();
  // Checked without spinning, because dispose itself must fail what is pending.
  ASSERT_TRUE(held->done);
  EXPECT_EQ(held->error, "the neural worker was disposed");
  EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(5)));
  auto later = ask(1);
  spinFor(10);
  EXPECT_EQ(later->error, "the neural worker is not running");
  // Passes the request limit once more, to give a timer left behind by the held request its chance
  // to fire.
  clock.advance(NeuralWorkerClient::kRequestLimit);
}

TEST_F(NeuralWorkerTest, StartFailuresFallBackWithTheirLogLines) {
  DebugLogCapture log;
  // A failed start is not an exception. The task finishes with a null client, and the log tells
  // the reason where there is one to tell.
  const auto startWith = [&](std::map<std::string, Bytes> assets, WorkerEntry entry = nullptr) {
    auto started = watch(startNeuralWorker(clock, loaderOf(std::move(assets)), entry));
    spinFor(20);
    return started;
  };

  std::map<std::string, Bytes> noHand = fixtureAssets(true);
  noHand.erase(kHandModelAsset);
  auto missing = startWith(noHand);
  ASSERT_TRUE(missing->done);
  EXPECT_EQ(missing->value->get(), nullptr);
  EXPECT_TRUE(log.lines().empty()) << "a missing model is not worth a log line";

  std::map<std::string, Bytes> broken = fixtureAssets(false);
  // Flips every bit of the first byte, so the model is present but unreadable, unlike the missing
  // one above.
  broken[kHandModelAsset][0] ^= 0xff;
  auto refused = startWith(broken);
  ASSERT_TRUE(refused->done);
  EXPECT_EQ(refused->value->get(), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 matches at the very start or not at all, so this tests for a prefix. The
  // text between the prefix and the ending is left open.
  EXPECT_EQ(log.lines()[0].rfind("neural model refused: ", 0), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(" — falling back to the classical AI"), std::string::npos);

  gSilentWorkerEnded = false;
  auto silent = startWith(fixtureAssets(false), silentWorker);
  // Stops one millisecond short of the limit, where the start must still be waiting; the next
  // millisecond reaches it exactly.
  clock.advance(NeuralWorkerClient::kStartLimit - Millis(1));
  spinFor(20);
  EXPECT_FALSE(silent->done);
  clock.advance(Millis(1));
  ASSERT_TRUE(silent->done);
  EXPECT_EQ(silent->value->get(), nullptr);
  EXPECT_TRUE(
      log.contains("neural model unavailable: the neural worker never started — falling back to "
                   "the classical AI"));
  // No client came out of this start, so no one could dispose of the worker: the failed start has
  // to end it by itself. It ends in its own time, hence the polling.
  EXPECT_TRUE(spinUntil([] { return gSilentWorkerEnded.load(); })) << "the silent worker is ended";
}

TEST_F(NeuralWorkerTest, MasterPlaysTheWorkersCardOrDecidesItselfWhenItCannot) {
  start(scriptedWorker);
  MasterPlayer master(*client, LcgRandom(4));
  const PlayContext c = midTrickQuestion();

  auto played = watch(master.play(c));
  ASSERT_TRUE(spinUntil([&] { return played->done; }));
  ASSERT_TRUE(played->value) << played->error;
  EXPECT_EQ(played->value->card, c.legalCards.back()) << "the worker's card";

  PlayContext noCard = c;
  noCard.contract = 999;  // the worker answers a code that is no legal card
  auto fallback = watch(master.play(noCard));
  ASSERT_TRUE(spinUntil([&] { return fallback->done; }));
  ASSERT_TRUE(fallback->value) << fallback->error;
  // The player's own decision is not fixed here, so any legal card will do.
  EXPECT_TRUE(std::ranges::find(c.legalCards, fallback->value->card) != c.legalCards.end());

  PlayContext slow = c;
  slow.contract = 777;  // never answered
  auto timedOut = watch(master.play(slow));
  spinFor(20);
  clock.advance(NeuralWorkerClient::kRequestLimit);
  // The time-out and the decision that replaces the answer both happen within advance, without
  // another turn of the main context.
  ASSERT_TRUE(timedOut->done);
  EXPECT_TRUE(timedOut->value) << "a time-out makes it a main-thread decision";
}

TEST_F(NeuralWorkerTest, AfterDisposeAPendingCardWaitsInsteadOfSearching) {
  start(scriptedWorker);
  // Held by pointer so that the test can choose when the player goes, here after its client.
  auto master = std::make_unique<MasterPlayer>(*client, LcgRandom(4));
  PlayContext slow = midTrickQuestion();
  slow.contract = 777;
  auto pending = watch(master->play(slow));
  spinFor(20);
  client->dispose();
  spinFor(20);
  // Unlike a time-out or a bad answer, disposal must not make the player decide for itself, so
  // play stays unfinished.
  EXPECT_FALSE(pending->done) << "the match stops at this card like at any other question";
  ASSERT_TRUE(client->waitForWorkerExit(std::chrono::seconds(5)));
  // The table drops everything; the waiting card goes with it and nothing fires later.
  client.reset();
  clock.advance(NeuralWorkerClient::kRequestLimit);
  // The waiting play is cancelled while its player still exists. Cancelling is neither success nor
  // failure, so done stays false.
  pending->handle.cancel();
  master.reset();
  EXPECT_FALSE(pending->done);
}

TEST_F(NeuralWorkerTest, FactoryMakesMasterSeatsOnlyWithARunningWorker) {
  start(scriptedWorker);
  auto withWorker = createComputerPlayer(AiDifficulty::master, client.get(), 9, 1);
  EXPECT_NE(dynamic_cast<MasterPlayer*>(withWorker.get()), nullptr);
  client->dispose();
  // The pointer is still valid and not null here, so the factory has to look at whether the worker
  // runs, not just at whether there is a client.
  auto afterDispose = createComputerPlayer(AiDifficulty::master, client.get(), 9, 1);
  EXPECT_NE(dynamic_cast<HeuristicPlayer*>(afterDispose.get()), nullptr);
}

// The whole road: a seeded match with two Master seats over the real worker runs to its end on
// the main loop.
TEST(NeuralWorkerMatchTest, ASeededMatchWithTwoMasterSeatsRunsToItsEnd) {
  // Real time here: nobody advances a clock while the match runs.
  GlibScheduler clock;
  std::map<std::string, Bytes> assets;
  assets[kPlayModelAsset] =
      writeModelFile(randomNet({kPlayFeatureCount, 32, kPlayOutputCount}, false, 1));
  assets[kHandModelAsset] = constantNet(kHandFeatureCount, {0, 0.6f});
  assets[kWorldModelAsset] = writeModelFile(randomNet({kWorldFeatureCount, 32, 4}, false, 2));
  // Declared before the seats that use it, so it is destroyed after them.
  std::unique_ptr<NeuralWorkerClient> client =
      testing::runTaskOnMainContext(startNeuralWorker(clock, loaderOf(assets)));
  ASSERT_TRUE(client);

  const uint64_t seed = 20261216;
  // The "human" is a heuristic player in seat 0, so the match needs no input. Each seat draws from
  // its own seed derived from the match seed.
  HeuristicPlayer human(2, 0, LcgRandom(seatSeed(seed, 1)));
  auto east = createComputerPlayer(AiDifficulty::master, client.get(), seatSeed(seed, 2), 1);
  auto west = createComputerPlayer(AiDifficulty::master, client.get(), seatSeed(seed, 3), 2);
  ASSERT_NE(dynamic_cast<MasterPlayer*>(east.get()), nullptr);

  Agreements rules;
  rules.winningScore = 300;
  testing::DealYieldingPresenter presenter(clock);
  MatchRunner runner({&human, east.get(), west.get()}, presenter, nullptr, std::nullopt,
                     LcgRandom(seed), rules);
  const MatchResult result = testing::runTaskOnMainContext(runner.run(), std::chrono::minutes(10));
  EXPECT_TRUE(result.winnerSeat.has_value());
  // A Master seat decides by itself when the worker fails, so a finished match alone would not
  // show that the worker survived.
  EXPECT_FALSE(client->stopped()) << "every card went through the worker without a failure";
  client->dispose();
  EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
}

// The model files the bundle ships, read from the source tree's assets.
std::optional<Bytes> shippedAsset(const std::string& path) {
  const auto file = std::filesystem::path(VELLISAR_SOURCE_DIR) / path;
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened is reported like a missing model.
  if (!in) return std::nullopt;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(NeuralWorkerMatchTest, ASeededMatchOnTheShippedModelsRunsToItsEnd) {
  GlibScheduler clock;
  std::unique_ptr<NeuralWorkerClient> client =
      testing::runTaskOnMainContext(startNeuralWorker(clock, shippedAsset));
  ASSERT_TRUE(client) << "the shipped play and hand models must load";
  // A client also starts without a world model, so its presence needs a check of its own.
  ASSERT_NE(client->bundle().world(), nullptr);

  const uint64_t seed = 7;
  // The Master seats are 0 and 2 this time, with the heuristic player between them, and the rules
  // are the defaults.
  auto north = createComputerPlayer(AiDifficulty::master, client.get(), seatSeed(seed, 1), 0);
  HeuristicPlayer east(2, 1, LcgRandom(seatSeed(seed, 2)));
  auto west = createComputerPlayer(AiDifficulty::master, client.get(), seatSeed(seed, 3), 2);
  testing::DealYieldingPresenter presenter(clock);
  MatchRunner runner({north.get(), &east, west.get()}, presenter, nullptr, std::nullopt,
                     LcgRandom(seed), Agreements{});
  const MatchResult result = testing::runTaskOnMainContext(runner.run(), std::chrono::minutes(10));
  EXPECT_TRUE(result.winnerSeat.has_value());
  EXPECT_FALSE(client->stopped());
  client->dispose();
  EXPECT_TRUE(client->waitForWorkerExit(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vellisar
