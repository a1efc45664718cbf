/*
 * Wraps parsed nets in models whose shape is checked against the encoders' feature counts.
 * ModelBundle::load parses each byte span with NeuralNet::fromBytes, and the constructor of the
 * model around it runs checkShape, so a net of the wrong shape never reaches a bundle. The play
 * and hand nets go through BufferedNetModel, which also owns their output buffer; the world net
 * gets the check but no buffer.
 */
#include "players/model_bundle.h"

#include <string>
#include <utility>

namespace vellisar {
namespace {

void checkShape(const NeuralNet& net, const char* name, std::uint32_t features,
                std::uint32_t outputs) {
  if (net.inputCount() != features) {
    throw ModelFormatException(std::string(name) + " net takes " +
                               std::to_string(net.inputCount()) +
                               " inputs, but the encoder produces " + std::to_string(features));
  }
  if (net.outputCount() != outputs) {
    throw ModelFormatException(std::string(name) + " net has " + std::to_string(net.outputCount()) +
                               " outputs, expected " + std::to_string(outputs));
  }
}

}  // namespace

BufferedNetModel::BufferedNetModel(NeuralNet net, const char* name, std::uint32_t features,
                                   std::uint32_t outputs)
    : net_(std::move(net)) {
  // The check must read net_, because the parameter net has already been moved from.
  checkShape(net_, name, features, outputs);
  outputs_.assign(outputs, 0.0f);
}

// Each run overwrites what earlier spans from this model show, so read or copy the values before
// running it again.
std::span<const float> BufferedNetModel::run(std::span<const float> features) {
  net_.forward(features, outputs_);
  return outputs_;
}

PlayModel::PlayModel(NeuralNet net)
    : BufferedNetModel(std::move(net), "play", kPlayFeatureCount, kPlayOutputCount) {}

HandModel::HandModel(NeuralNet net)
    : BufferedNetModel(std::move(net), "hand", kHandFeatureCount, kHandOutputCount) {}

WorldModel::WorldModel(NeuralNet net) : net_(std::move(net)) {
  checkShape(net_, "world", kWorldFeatureCount, kWorldOutputCount);
}

ModelBundle::ModelBundle(PlayModel play, HandModel hand, std::optional<WorldModel> world)
    : play_(std::move(play)), hand_(std::move(hand)), world_(std::move(world)) {}

ModelBundle ModelBundle::load(std::span<const std::uint8_t> handBytes,
                              std::span<const std::uint8_t> playBytes,
                              std::optional<std::span<const std::uint8_t>> worldBytes) {
  // Play is built before hand although handBytes comes first in the parameters; this order decides
  // which error is reported when both are bad.
  PlayModel play(NeuralNet::fromBytes(playBytes));
  HandModel hand(NeuralNet::fromBytes(handBytes));
  std::optional<WorldModel> world;
  if (worldBytes) world.emplace(NeuralNet::fromBytes(*worldBytes));
  return ModelBundle(std::move(play), std::move(hand), std::move(world));
}

}  // namespace vellisar
