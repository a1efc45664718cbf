#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/future.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "base/worker.h"
#include "game/decision_requests.h"
#include "players/model_bundle.h"
#include "players/neural_search.h"

namespace vellisar {

// A wait that ran out.
class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(const std::string& message) : std::runtime_error(message) {}
};

// The bytes of a packaged asset, or none when the asset store has no such asset.
using ModelAssetLoader =
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string& assetPath)>;

inline constexpr const char* kPlayModelAsset = "assets/models/play.bin";
inline constexpr const char* kHandModelAsset = "assets/models/hand.bin";
inline constexpr const char* kWorldModelAsset = "assets/models/world.bin";

inline constexpr int kWorkerMaxWorlds = 48;

// The main thread's handle of the background neural worker: one per match, shared by both Master
// seats. Requests are answered in order by the worker; each waits at most kRequestLimit. Once
// stopped (the worker died or the client was disposed) every request fails at once.
class NeuralWorkerClient {
 public:
  static constexpr Millis kStartLimit{10000};
  static constexpr Millis kRequestLimit{5000};

  NeuralWorkerClient(const NeuralWorkerClient&) = delete;
  NeuralWorkerClient& operator=(const NeuralWorkerClient&) = delete;
  // Disposes.
  ~NeuralWorkerClient();

  // Parsed on the main thread for the Master seats' own decisions; never changed.
  ModelBundle& bundle() { return bundle_; }

  // The worker's move code for a state map of encodeWorkerRequest.
  Task<int> request(nlohmann::json state);
  void failAll(const std::string& text);
  // Fails what is pending, closes the ports and ends the worker at once.
  void dispose();

  bool stopped() const { return stopped_; }
  bool disposed() const { return disposed_; }
  std::size_t pendingCount() const { return pending_.size(); }
  // Never completes; a Master seat of a disposed client waits on it, so its match stops at that
  // question like at any other. Safe to await after the client is gone.
  Future<void> never() const { return never_.future(); }
  // For tests: waits until the worker thread has left its entry.
  bool waitForWorkerExit(std::chrono::milliseconds limit);

 private:
  friend Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker(Scheduler&, ModelAssetLoader,
                                                                     WorkerEntry);
  NeuralWorkerClient(Scheduler& scheduler, ModelBundle bundle);
  void onMessage(WorkerMessage message);
  void closePorts();

  Scheduler& scheduler_;
  ModelBundle bundle_;
  std::shared_ptr<Worker> worker_;
  std::unique_ptr<ReceivePort> replyPort_;
  std::unique_ptr<ReceivePort> deathPort_;
  SendPort requestPort_;
  std::map<int, Completer<int>> pending_;
  int nextRequestId_ = 0;
  bool stopped_ = false;
  bool disposed_ = false;
  Completer<SendPort> started_;
  Completer<void> never_;
  // Timers hold a weak reference, so one that fires after the client is gone does nothing.
  std::shared_ptr<NeuralWorkerClient*> self_;
};

// Loads the model assets and starts the worker. None when the play or hand model is missing
// (silently) or when anything else fails (logged); the Master seats then play as Hard. `entry`
// is the worker's entry, replaced only by tests.
Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker(Scheduler& scheduler,
                                                            ModelAssetLoader loadAsset,
                                                            WorkerEntry entry = nullptr);

// The worker's entry: searches every request it is sent, one at a time, until it is ended.
void neuralWorkerMain(WorkerContext& context, WorkerMessage start);
// The same, telling `onSearched` (in the worker thread) of every search before its reply; for
// measuring tools.
void serveNeuralRequests(WorkerContext& context, WorkerMessage start,
                         const std::function<void(const SearchResult&)>& onSearched);

// The state a card search needs, as plain values, and back. Decoding checks every key and
// type and throws on anything malformed.
nlohmann::json encodeWorkerRequest(const PlayContext& context, Millis budget);
PlayContext decodeWorkerRequest(const nlohmann::json& state);

}  // namespace vellisar
