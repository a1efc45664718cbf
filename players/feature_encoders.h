#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "game/agreements.h"
#include "game/card.h"
#include "game/decision_requests.h"
#include "players/feature_writer.h"
#include "players/rollout_state.h"

namespace vellisar {

// Every model file of feature schema 2 is trained against exactly these layouts; a change to any
// of them is a new schema.

// What the hand net judges before the play: one hand as declarer of a contract.
struct HandFeatures {
  std::optional<Suit> marriageSuit;  // the highest-valued marriage in the hand
  Points contract = 0;
  Points currentHigh = 0;
  int declarerSeat = 0;
  bool goldenDeal = false;
  std::span<const Card> hand;
  bool hiddenGame = false;
  std::array<bool, 3> onBarrel{};
  Agreements rules;
  std::array<Points, 3> runningScores{};
  int seat = 0;  // the encoded seat
};

struct HandEncoder {
  // 130 features.
  static void encode(FeatureWriter& writer, const HandFeatures& position);
  static std::size_t featureCount();
};

struct PlayEncoder {
  // 304 features from the side of the context's seat. A context without a belief reads as one
  // that knows nothing.
  static void encode(FeatureWriter& writer, const PlayContext& context);
  static std::size_t featureCount();
};

struct WorldEncoder {
  // 197 features from the side of `seat`.
  static void encode(FeatureWriter& writer, int seat, const RolloutState& position);
  static std::size_t featureCount();
};

}  // namespace vellisar
