/*
 * Runs neural card searches on a background worker, so the thread that plays the match only sends
 * questions and awaits answers. startNeuralWorker parses the models, starts the worker with the
 * raw bytes and waits until it sends back the port it listens on. After that a request travels as
 * [id, state], flattened to plain JSON by encodeWorkerRequest, and comes back as [id, move code].
 * Replies, timeouts and failAll share the client's map of pending answers; whichever takes an
 * entry out settles it, so no answer is settled twice.
 */
#include "players/neural_worker.h"

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>

#include "base/debug_log.h"
#include "base/guard.h"
#include "game/json_fields.h"
#include "game/protocol_exception.h"
#include "players/model_file.h"
#include "players/neural_search.h"

namespace vellisar {

using nlohmann::json;

namespace {

constexpr const char* kNotRunning = "the neural worker is not running";
constexpr const char* kDied = "the neural worker died";
constexpr const char* kDisposed = "the neural worker was disposed";
constexpr const char* kWorkerName = "vellisar-neural";
constexpr uint32_t kWorkerSeed = 20260713;

// Cancels a timer when the waiting coroutine ends in any way, also when it is destroyed.
struct CancelOnExit {
  // Held by reference, so the timer has to be declared before this guard and thus outlives it.
  TimerHandle& timer;
  ~CancelOnExit() { timer.cancel(); }
};

json cardCodes(std::span<const Card> cards) {
  json out = json::array();
  for (Card c : cards) out.push_back(c.code());
  return out;
}

template <typename T, std::size_t N>
json arrayOf(const std::array<T, N>& values) {
  json out = json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}

// A missing key is an error, but a null value is returned as it is, so optional entries are sent
// as null and tested by the caller.
const json& field(const json& map, const char* key) {
  if (!map.is_object()) throw ProtocolException("worker request is not a map");
  const auto it = map.find(key);
  if (it == map.end()) throw ProtocolException(std::string("worker request lacks \"") + key + "\"");
  return *it;
}

// The type is tested first because get<int64_t> would quietly convert a float or a boolean.
int64_t intValue(const json& value, const char* what) {
  if (!isInt64(value)) throw ProtocolException(std::string(what) + " is not an int");
  return value.get<int64_t>();
}

int intIn(const json& value, const char* what, int64_t low, int64_t high) {
  const int64_t v = intValue(value, what);
  if (v < low || v > high) throw ProtocolException(std::string(what) + " is out of range");
  return static_cast<int>(v);
}

int seatField(const json& map, const char* key) { return intIn(field(map, key), key, 0, 2); }

bool boolValue(const json& value, const char* what) {
  if (!value.is_boolean()) throw ProtocolException(std::string(what) + " is not a bool");
  return value.get<bool>();
}

const json& listOf(const json& value, const char* what, std::optional<std::size_t> size = {}) {
  if (!value.is_array() || (size && value.size() != *size))
    throw ProtocolException(std::string(what) + " is not a list of the right length");
  return value;
}

std::vector<Card> cardsField(const json& map, const char* key) {
  std::vector<Card> cards;
  for (const json& code : listOf(field(map, key), key))
    cards.push_back(cardFromIndex(intValue(code, key)));
  return cards;
}

template <std::size_t N>
std::array<int, N> intsOf(const json& value, const char* what, int64_t low, int64_t high) {
  std::array<int, N> out{};
  const json& list = listOf(value, what, N);
  for (std::size_t i = 0; i < N; ++i) out[i] = intIn(list[i], what, low, high);
  return out;
}

// Unlike intsOf this sets no range, so negative running scores survive the trip.
std::array<Points, 3> pointsField(const json& map, const char* key) {
  std::array<Points, 3> out{};
  const json& list = listOf(field(map, key), key, 3);
  for (std::size_t i = 0; i < 3; ++i) out[i] = intValue(list[i], key);
  return out;
}

std::array<int, 4> masksOf(const json& value, const char* what) {
  return intsOf<4>(value, what, 0, kFullSuitMask);
}

Suit suitOf(const json& value, const char* what) {
  return kSuits[static_cast<std::size_t>(intIn(value, what, 0, 3))];
}

// An absent key and a null both mean no model. A start value that is not a map gives the same
// result, since find on it yields end().
std::optional<std::vector<std::uint8_t>> bytesOf(const json& start, const char* key) {
  const auto it = start.find(key);
  if (it == start.end() || it->is_null()) return std::nullopt;
  return it->get_binary();
}

}  // namespace

// --- encoding ---------------------------------------------------------------------------------

json encodeWorkerRequest(const PlayContext& c, Millis budget) {
  const CardBelief belief = c.belief ? *c.belief : CardBelief::forSeat(c.seat);
  json state = json::object();
  state["seat"] = c.seat;
  state["hand"] = c.hand ? cardCodes(*c.hand) : json::array();
  json held = json::array();
  for (const auto& masks : belief.held) held.push_back(arrayOf(masks));
  state["beliefHand"] = std::move(held);
  state["beliefPool"] = arrayOf(belief.pool);
  state["beliefKnown"] = arrayOf(belief.known);
  state["beliefTotal"] = arrayOf(belief.total);
  state["poolCount"] = belief.unseen;
  state["leader"] = c.trick.leader;
  // An unset trump is written as null instead of being left out, because decoding rejects a
  // missing key.
  state["trump"] = c.trick.trump ? json(suitIndex(*c.trick.trump)) : json(nullptr);
  json plays = json::array();
  for (const TrickPlay& p : c.trick.plays) plays.push_back(json::array({p.seat, p.card.code()}));
  state["plays"] = std::move(plays);
  state["legal"] = cardCodes(c.legalCards);
  json declarable = json::array();
  for (Suit s : c.declarableMarriages) declarable.push_back(suitIndex(s));
  state["declarable"] = std::move(declarable);
  state["trickPoints"] = arrayOf(c.trickPoints);
  state["marriagePoints"] = arrayOf(c.marriagePoints);
  state["contract"] = c.contract;
  state["declarerSeat"] = c.declarerSeat;
  state["trumpDeclarerSeat"] = c.trumpDeclarerSeat ? json(*c.trumpDeclarerSeat) : json(nullptr);
  state["rules"] = json(c.rules.toJson());
  state["runningScores"] = arrayOf(c.runningScores);
  state["onBarrel"] = arrayOf(c.onBarrel);
  state["goldenDeal"] = c.goldenDeal;
  state["hiddenGame"] = c.hiddenGame;
  // This and maxWorlds are limits for the search, not part of the position. decodeWorkerRequest
  // passes over them, and the serving loop reads them from the same map.
  state["budgetMs"] = static_cast<int64_t>(budget.count());
  state["maxWorlds"] = kWorkerMaxWorlds;
  return state;
}

// Mirrors encodeWorkerRequest key by key, so a key that is renamed or removed on one side must
// change on the other. The checks throw before a half-filled context can reach the search.
PlayContext decodeWorkerRequest(const json& state) {
  PlayContext c;
  c.seat = seatField(state, "seat");
  c.trick.leader = seatField(state, "leader");
  const json& trump = field(state, "trump");
  if (!trump.is_null()) c.trick.trump = suitOf(trump, "trump");
  for (const json& play : listOf(field(state, "plays"), "plays")) {
    const json& pair = listOf(play, "play", 2);
    c.trick.addPlay(intIn(pair[0], "play seat", 0, 2), cardFromIndex(intValue(pair[1], "play")));
  }

  // Starts from the seat's own belief, which is why the seat is read first; held, pool, known,
  // total and unseen are then overwritten.
  CardBelief belief = CardBelief::forSeat(c.seat);
  const json& held = listOf(field(state, "beliefHand"), "beliefHand", 3);
  for (std::size_t s = 0; s < 3; ++s) belief.held[s] = masksOf(held[s], "beliefHand");
  belief.pool = masksOf(field(state, "beliefPool"), "beliefPool");
  belief.known = intsOf<3>(field(state, "beliefKnown"), "beliefKnown", 0, kCardCount);
  belief.total = intsOf<3>(field(state, "beliefTotal"), "beliefTotal", 0, kCardCount);
  belief.unseen = intIn(field(state, "poolCount"), "poolCount", 0, kCardCount);
  c.belief = std::make_shared<const CardBelief>(belief);
  c.unseenPool = belief.pool;

  c.hand = shareCards(cardsField(state, "hand"));
  c.legalCards = cardsField(state, "legal");
  for (const json& s : listOf(field(state, "declarable"), "declarable"))
    c.declarableMarriages.push_back(suitOf(s, "declarable"));
  c.trickPoints = pointsField(state, "trickPoints");
  c.marriagePoints = pointsField(state, "marriagePoints");
  c.contract = intValue(field(state, "contract"), "contract");
  c.declarerSeat = seatField(state, "declarerSeat");
  const json& trumpDeclarer = field(state, "trumpDeclarerSeat");
  if (!trumpDeclarer.is_null())
    c.trumpDeclarerSeat = intIn(trumpDeclarer, "trumpDeclarerSeat", 0, 2);
  c.rules = Agreements::fromJson(field(state, "rules"));
  c.runningScores = pointsField(state, "runningScores");
  const json& onBarrel = listOf(field(state, "onBarrel"), "onBarrel", 3);
  for (std::size_t s = 0; s < 3; ++s) c.onBarrel[s] = boolValue(onBarrel[s], "onBarrel");
  c.goldenDeal = boolValue(field(state, "goldenDeal"), "goldenDeal");
  c.hiddenGame = boolValue(field(state, "hiddenGame"), "hiddenGame");
  // Left at zero, so every sampled world passes the auction test inside the worker.
  c.bids = {};
  c.declaredMarriages = {};
  return c;
}

// --- the worker -------------------------------------------------------------------------------

void neuralWorkerMain(WorkerContext& context, WorkerMessage start) {
  serveNeuralRequests(context, std::move(start), nullptr);
}

void serveNeuralRequests(WorkerContext& context, WorkerMessage start,
                         const std::function<void(const SearchResult&)>& onSearched) {
  if (start.ports.size() != 1) throw ProtocolException("worker start lacks its reply port");
  const SendPort reply = start.ports[0];
  const auto play = bytesOf(start.value, "play");
  const auto hand = bytesOf(start.value, "hand");
  const auto world = bytesOf(start.value, "world");
  if (!play || !hand) throw ProtocolException("worker start lacks the play or hand model");
  std::optional<std::span<const std::uint8_t>> worldBytes;
  if (world) worldBytes = std::span<const std::uint8_t>(*world);
  // The byte vectors are locals of the whole function, so the spans handed over here stay valid
  // for as long as bundle is used.
  ModelBundle bundle = ModelBundle::load(*hand, *play, worldBytes);

  // Lives outside the loop because the search refers to it for every request. Without a world net
  // the shared heuristic values the leaves instead.
  std::optional<WorldNetEstimator> worldEstimator;
  if (bundle.world()) worldEstimator.emplace(*bundle.world());
  ValueEstimator& estimator =
      worldEstimator ? static_cast<ValueEstimator&>(*worldEstimator) : HeuristicEstimator::shared();
  // One generator serves the whole life of the worker. The fixed seed gives the same sequence of
  // draws after every start, but the worlds a request gets depend on the requests before it.
  LcgRandom rng(kWorkerSeed);
  NeuralSearch search(bundle, estimator, rng);

  const SendPort mine = context.openPort();
  // The port must be open before it is announced, since this message completes started_ on the
  // client and requests may follow at once.
  reply.send(WorkerMessage::ofPort(mine));
  while (auto message = context.receive(mine)) {
    const json& value = message->value;
    // A malformed request is not answered but thrown, which ends this function and with it the
    // service for later requests.
    if (!value.is_array() || value.size() != 2)
      throw ProtocolException("worker request is not [id, state]");
    const int64_t id = intValue(value[0], "request id");
    const json& state = value[1];
    const PlayContext playContext = decodeWorkerRequest(state);
    SearchSettings settings;
    // The product is formed in 64 bits: 5000 ms becomes 5,000,000 us, but the largest accepted
    // budget, 2147483647 ms, would overflow an int.
    settings.timeBudget = std::chrono::microseconds(
        intIn(field(state, "budgetMs"), "budgetMs", 0, INT_MAX) * int64_t{1000});
    settings.maxWorlds = intIn(field(state, "maxWorlds"), "maxWorlds", 0, INT_MAX);
    settings.depthCap = 3;
    settings.exactThreshold = 9;
    settings.shouldStop = [&context] { return context.shouldStop(); };
    const SearchResult result = search.search(playContext, settings);
    // A stop may have cut the search short, so its move is dropped: neither the callback nor the
    // client hears of it.
    if (context.shouldStop()) return;
    if (onSearched) onSearched(result);
    reply.send(WorkerMessage::ofValue(json::array({id, result.move})));
  }
}

// --- the client -------------------------------------------------------------------------------

NeuralWorkerClient::NeuralWorkerClient(Scheduler& scheduler, ModelBundle bundle)
    : scheduler_(scheduler),
      bundle_(std::move(bundle)),
      self_(std::make_shared<NeuralWorkerClient*>(this)) {}

NeuralWorkerClient::~NeuralWorkerClient() {
  dispose();
  self_.reset();
}

void NeuralWorkerClient::closePorts() {
  if (replyPort_) replyPort_->close();
  if (deathPort_) deathPort_->close();
}

void NeuralWorkerClient::dispose() {
  if (disposed_) return;
  // Set first so that a repeated call, such as the destructor's, returns at once. Pending requests
  // are then failed with the disposed text before the worker's exit can report them as a death.
  disposed_ = true;
  failAll(kDisposed);
  closePorts();
  if (worker_) worker_->kill();
}

bool NeuralWorkerClient::waitForWorkerExit(std::chrono::milliseconds limit) {
  return !worker_ || worker_->waitForExit(limit);
}

void NeuralWorkerClient::failAll(const std::string& text) {
  // Marking the client stopped first makes new requests fail while old ones are being settled.
  // Swapping the map out means a change to pending_ during the loop cannot disturb the iteration.
  stopped_ = true;
  std::map<int, Completer<int>> pending;
  pending.swap(pending_);
  for (auto& [id, answer] : pending) {
    if (!answer.isCompleted()) answer.completeError(std::make_exception_ptr(StateError(text)));
  }
}

// Handles both kinds of worker message: the port sent at startup and the later [id, move] answers.
// A malformed envelope or unknown id is ignored, while a known id with a bad move fails that
// request.
void NeuralWorkerClient::onMessage(WorkerMessage message) {
  if (message.isPort()) {
    if (!started_.isCompleted()) started_.complete(message.ports[0]);
    return;
  }
  const json& value = message.value;
  if (!value.is_array() || value.size() != 2 || !isInt64(value[0])) return;
  const int64_t id = value[0].get<int64_t>();
  if (id < 0 || id > INT_MAX) return;
  const auto it = pending_.find(static_cast<int>(id));
  // The normal case for a reply that arrives after its timeout, which has already removed the
  // entry.
  if (it == pending_.end()) return;
  Completer<int> answer = std::move(it->second);
  pending_.erase(it);
  const json& move = value[1];
  const bool isInt =
      isInt64(move) && move.get<int64_t>() >= INT_MIN && move.get<int64_t>() <= INT_MAX;
  if (isInt) {
    answer.complete(static_cast<int>(move.get<int64_t>()));
  } else {
    answer.completeError(
        std::make_exception_ptr(StateError("the neural worker's answer is not a move code")));
  }
}

// Sends one state and waits for whichever comes first: the reply, the timeout or failAll. A
// stopped client throws before it takes an id or starts a timer.
Task<int> NeuralWorkerClient::request(json state) {
  if (stopped_) throw StateError(kNotRunning);
  const int id = nextRequestId_++;
  Completer<int> answer;
  const Future<int> future = answer.future();
  pending_.emplace(id, answer);
  // Running out of time ends only the wait. The worker is not told, and its late answer finds no
  // entry.
  TimerHandle timer = scheduler_.after(kRequestLimit, [weak = std::weak_ptr(self_), id] {
    const auto self = weak.lock();
    if (!self) return;
    auto& pending = (*self)->pending_;
    const auto it = pending.find(id);
    if (it == pending.end()) return;
    Completer<int> late = std::move(it->second);
    pending.erase(it);
    late.completeError(
        std::make_exception_ptr(TimeoutError("the neural worker did not answer in time")));
  });
  const CancelOnExit cancel{timer};
  requestPort_.send(WorkerMessage::ofValue(json::array({id, std::move(state)})));
  const int move = co_await future;
  co_return move;
}

Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker(Scheduler& scheduler,
                                                            ModelAssetLoader loadAsset,
                                                            WorkerEntry entry) {
  if (!entry) entry = neuralWorkerMain;
  try {
    auto play = loadAsset(kPlayModelAsset);
    auto hand = loadAsset(kHandModelAsset);
    auto world = loadAsset(kWorldModelAsset);
    if (!play || !hand) co_return nullptr;
    std::optional<std::span<const std::uint8_t>> worldBytes;
    if (world) worldBytes = std::span<const std::uint8_t>(*world);
    // Parsing here refuses bad files before a thread exists. It also has to precede the moves into
    // start below, which take the bytes away.
    ModelBundle bundle = ModelBundle::load(*hand, *play, worldBytes);

    std::unique_ptr<NeuralWorkerClient> client(
        new NeuralWorkerClient(scheduler, std::move(bundle)));
    NeuralWorkerClient* raw = client.get();
    // The reply port has to exist before the worker starts, because its send port travels in the
    // start message. Capturing raw works because the client owns the port.
    client->replyPort_ =
        std::make_unique<ReceivePort>([raw](WorkerMessage m) { raw->onMessage(std::move(m)); });
    json start = json::object();
    start["play"] = json::binary(std::move(*play));
    start["hand"] = json::binary(std::move(*hand));
    start["world"] = world ? json::binary(std::move(*world)) : json(nullptr);
    client->worker_ =
        Worker::start(kWorkerName, std::move(entry),
                      WorkerMessage{std::move(start), {client->replyPort_->sendPort()}});
    client->deathPort_ =
        std::make_unique<ReceivePort>([raw](WorkerMessage) { raw->failAll(kDied); });
    // Exit and error both lead to failAll, so waiting requests fail at once instead of running
    // into their time limit.
    client->worker_->addExitListener(client->deathPort_->sendPort());
    client->worker_->addErrorListener(client->deathPort_->sendPort());

    // Covers a worker that hangs before announcing its port; without it the wait below could last
    // forever.
    TimerHandle timer =
        scheduler.after(NeuralWorkerClient::kStartLimit, [weak = std::weak_ptr(client->self_)] {
          const auto self = weak.lock();
          if (!self || (*self)->started_.isCompleted()) return;
          (*self)->started_.completeError(
              std::make_exception_ptr(StateError("the neural worker never started")));
        });
    const CancelOnExit cancel{timer};
    const Future<SendPort> started = client->started_.future();
    try {
      SendPort port = co_await started;
      // Set before the client is handed out, since request sends through it.
      client->requestPort_ = std::move(port);
    } catch (...) {
      // A worker that never announced itself is ended too, so it cannot linger in the process.
      client->worker_->kill();
      client->closePorts();
      throw;
    }
    co_return client;
  } catch (const ModelFormatException& e) {
    debugLog("neural model refused: " + e.message() + " — falling back to the classical AI");
  } catch (...) {
    debugLog("neural model unavailable: " + describeException(std::current_exception()) +
             " — falling back to the classical AI");
  }
  co_return nullptr;
}

}  // namespace vellisar
