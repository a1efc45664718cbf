#pragma once
#include <cstdint>
#include <vector>

#include "players/dense_network.h"
#include "players/model_writer.h"

namespace vellisar::testing {

// The file of a one-layer linear net: output k is biases[k] plus the sum of weights[k][i] x
// feature i. Missing weight rows are zero.
inline std::vector<std::uint8_t> linearNet(std::uint32_t inputs, std::vector<float> biases,
                                           const std::vector<std::vector<float>>& weights = {}) {
  const auto outputs = static_cast<std::uint32_t>(biases.size());
  std::vector<float> w(std::size_t{inputs} * outputs, 0.0f);
  for (std::size_t k = 0; k < weights.size() && k < outputs; ++k) {
    for (std::size_t i = 0; i < weights[k].size() && i < inputs; ++i)
      w[k * inputs + i] = weights[k][i];
  }
  std::vector<DenseLayer> layers;
  layers.emplace_back(inputs, outputs, std::move(w), std::move(biases), Activation::linear, false,
                      false);
  return writeModelFile(NeuralNet(std::move(layers)));
}

// A net that ignores its input and answers its biases.
inline std::vector<std::uint8_t> constantNet(std::uint32_t inputs, std::vector<float> biases) {
  return linearNet(inputs, std::move(biases));
}

}  // namespace vellisar::testing
