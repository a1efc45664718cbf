#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "players/dense_network.h"

namespace vellisar {

// The feature counts of the encoders of schema 2, which the nets' first layers must take.
inline constexpr std::uint32_t kPlayFeatureCount = 304;
inline constexpr std::uint32_t kHandFeatureCount = 130;
inline constexpr std::uint32_t kWorldFeatureCount = 197;

inline constexpr std::uint32_t kPlayOutputCount = 52;
inline constexpr std::uint32_t kHandOutputCount = 2;
inline constexpr std::uint32_t kWorldOutputCount = 4;

// A net with an output buffer allocated once with the model and rewritten by every run.
class BufferedNetModel {
 public:
  // Runs the net on features and returns the model's own output buffer.
  std::span<const float> run(std::span<const float> features);
  const NeuralNet& net() const { return net_; }

 protected:
  // Throws ModelFormatException when the net's inputs differ from the encoder's feature count
  // (checked first) or its outputs from the expected count.
  BufferedNetModel(NeuralNet net, const char* name, std::uint32_t features, std::uint32_t outputs);

 private:
  NeuralNet net_;
  std::vector<float> outputs_;
};

// Which card to play: outputs 0 to 47 are the logits of move codes 0 to 47; 48 to 51 are unused.
class PlayModel : public BufferedNetModel {
 public:
  explicit PlayModel(NeuralNet net);
};

// How a hand does as declarer: output 0 x 300 is the expected points, the logistic of output 1
// the chance of making the contract.
class HandModel : public BufferedNetModel {
 public:
  explicit HandModel(NeuralNet net);
};

// What a complete position is worth. Its runner supplies the buffer for the 4 outputs: output
// j x 300 is the value of seat (s + j) mod 3 for the encoding seat s, the logistic of output 3
// the chance that the declarer makes the contract.
class WorldModel {
 public:
  explicit WorldModel(NeuralNet net);
  NeuralNet& net() { return net_; }

 private:
  NeuralNet net_;
};

// The three nets of the Master level; never changed after loading.
class ModelBundle {
 public:
  // Parses and wraps the play file, then the hand file, then the world file when given; the
  // first ModelFormatException propagates unchanged.
  static ModelBundle load(std::span<const std::uint8_t> handBytes,
                          std::span<const std::uint8_t> playBytes,
                          std::optional<std::span<const std::uint8_t>> worldBytes);

  PlayModel& play() { return play_; }
  HandModel& hand() { return hand_; }
  // None when the bundle was loaded without a world file.
  WorldModel* world() { return world_ ? &*world_ : nullptr; }

 private:
  ModelBundle(PlayModel play, HandModel hand, std::optional<WorldModel> world);

  PlayModel play_;
  HandModel hand_;
  std::optional<WorldModel> world_;
};

}  // namespace vellisar
