#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "players/dense_network.h"

namespace vellisar {

// A net of the given widths (inputs first) with seeded random weights, relu between the layers
// and a linear last layer; for tests and benchmarks.
inline NeuralNet randomNet(const std::vector<std::uint32_t>& widths, bool inputMajor,
                           std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<DenseLayer> layers;
  for (std::size_t j = 0; j + 1 < widths.size(); ++j) {
    const std::uint32_t inputs = widths[j];
    const std::uint32_t outputs = widths[j + 1];
    const float scale = 1.0f / std::sqrt(static_cast<float>(std::max<std::uint32_t>(inputs, 1)));
    std::uniform_real_distribution<float> weight(-scale, scale);
    std::vector<float> weights(std::size_t{inputs} * outputs);
    for (float& w : weights) w = weight(rng);
    std::vector<float> biases(outputs);
    for (float& b : biases) b = weight(rng);
    const bool last = j + 2 == widths.size();
    layers.emplace_back(inputs, outputs, std::move(weights), std::move(biases),
                        last ? Activation::linear : Activation::relu, false, inputMajor);
  }
  return NeuralNet(std::move(layers));
}

// The same layer with its weights stored in the other layout.
inline DenseLayer transposed(const DenseLayer& layer) {
  const std::size_t rows = layer.inputMajor() ? layer.inputs() : layer.outputs();
  const std::size_t columns = layer.inputMajor() ? layer.outputs() : layer.inputs();
  std::vector<float> weights(layer.weights().size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c)
      weights[c * rows + r] = layer.weights()[r * columns + c];
  }
  return DenseLayer(layer.inputs(), layer.outputs(), std::move(weights), layer.biases(),
                    layer.activation(), layer.residual(), !layer.inputMajor());
}

inline NeuralNet transposed(const NeuralNet& net) {
  std::vector<DenseLayer> layers;
  for (const DenseLayer& layer : net.layers()) layers.push_back(transposed(layer));
  return NeuralNet(std::move(layers));
}

// Features as the encoders make them: mostly 0, some flags at 1 and a few fractions.
inline std::vector<float> featureLikeInput(std::uint32_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  std::vector<float> features(count);
  for (float& f : features) {
    const int k = kind(rng);
    f = k < 7 ? 0.0f : k < 9 ? 1.0f : fraction(rng);
  }
  return features;
}

}  // namespace vellisar
