#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "game/decision_requests.h"
#include "game/lcg_random.h"
#include "game/trick.h"
#include "players/model_bundle.h"
#include "players/rollout_state.h"

namespace vellisar {

// Move codes name a card play of the Master level: 0 to 23 the card of that code played plainly,
// code + 24 the card with its suit's marriage declared.
inline constexpr int kMoveCodeCount = 48;

// One code per legal card, in legalCards order; a led king or queen of a declarable suit is
// offered only with its marriage.
std::vector<int> legalMoveCodes(const PlayContext& context);

// The play a code stands for in the context, or none when its card is not legal or it declares a
// marriage that cannot be declared. A led king or queen of a declarable suit always declares.
std::optional<CardPlay> decodeMoveCode(int code, const PlayContext& context);

struct SearchSettings {
  std::chrono::microseconds timeBudget{0};
  int maxWorlds = 0;
  int depthCap = 3;
  // With this many cards or fewer left in all hands the lookahead plays the deal out.
  int exactThreshold = 9;
  // Asked between worlds; true ends the search with what it has.
  std::function<bool()> shouldStop{};
};

struct SearchResult {
  int move = 0;
  std::map<int, double> values;  // mean value by move code over the searched worlds
  int worldsSearched = 0;
};

// Values by absolute seat, in points.
using SeatValues = std::array<double, 3>;

struct LeafEstimate {
  SeatValues values{};
  double chance = 0;  // that the declarer makes the contract
};

// Values a position where the lookahead stops.
class ValueEstimator {
 public:
  virtual ~ValueEstimator() = default;
  virtual LeafEstimate evaluate(const RolloutState& position, int seatToMove) = 0;
};

// The world net's opinion of a position from the side of the seat to move.
class WorldNetEstimator : public ValueEstimator {
 public:
  explicit WorldNetEstimator(WorldModel& model) : model_(model) {}
  LeafEstimate evaluate(const RolloutState& position, int seatToMove) override;

 private:
  WorldModel& model_;
  std::vector<float> features_;
  std::array<float, kWorldOutputCount> outputs_{};
};

// Points taken plus the points still in play shared out by the strength of each hand; for
// bundles without a world net. Stateless, so one instance serves every search.
class HeuristicEstimator : public ValueEstimator {
 public:
  static HeuristicEstimator& shared();
  LeafEstimate evaluate(const RolloutState& position, int seatToMove) override;
};

// Each seat's value minus the mean of the other two.
SeatValues relativeValues(const SeatValues& v);

struct MovePrior {
  int move = 0;
  float probability = 0;
};

// A determinized Monte Carlo search: the unseen cards are dealt out many times, every candidate
// is played a few moves deep in each world, and the card of the best mean value, nudged by the
// play net's prior, is chosen. The bundle, estimator and generator belong to the caller and must
// outlive the search; the generator advances with every shuffle.
class NeuralSearch {
 public:
  NeuralSearch(ModelBundle& bundle, ValueEstimator& estimator, LcgRandom& rng)
      : bundle_(bundle), estimator_(estimator), rng_(rng) {}

  SearchResult search(const PlayContext& context, const SearchSettings& settings);
  // The play net's softmax over the legal move codes, in legalMoveCodes order.
  std::vector<MovePrior> policyPrior(const PlayContext& context);

 private:
  SeatValues lookahead(RolloutState& position, int depth);
  SeatValues leafValue(const RolloutState& position);

  ModelBundle& bundle_;
  ValueEstimator& estimator_;
  LcgRandom& rng_;
  std::vector<float> playFeatures_;
};

}  // namespace vellisar
