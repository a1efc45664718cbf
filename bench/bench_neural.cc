#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "players/dense_network.h"
#include "players/random_net.h"

namespace vellisar {
namespace {

// The reference sizes of the three nets: inputs, two hidden layers, outputs.
const std::vector<std::uint32_t> kPlayWidths = {304, 256, 256, 52};
const std::vector<std::uint32_t> kHandWidths = {130, 128, 128, 2};
const std::vector<std::uint32_t> kWorldWidths = {197, 256, 256, 4};

void BM_Forward(benchmark::State& state, const std::vector<std::uint32_t>& widths,
                bool inputMajor) {
  NeuralNet net = randomNet(widths, inputMajor, 1);
  const std::vector<float> input = featureLikeInput(widths.front(), 2);
  std::vector<float> output(widths.back());
  for (auto _ : state) {
    net.forward(input, output);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
}

// The yardstick: the same layers through single-threaded OpenBLAS, bias and relu included.
void BM_BlasForward(benchmark::State& state, const std::vector<std::uint32_t>& widths,
                    bool inputMajor) {
  openblas_set_num_threads(1);
  NeuralNet net = randomNet(widths, inputMajor, 1);
  const std::vector<float> input = featureLikeInput(widths.front(), 2);
  const std::uint32_t widest = *std::max_element(widths.begin(), widths.end());
  std::vector<float> a(widest), b(widest);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), a.begin());
    for (const DenseLayer& layer : net.layers()) {
      const int m = static_cast<int>(layer.inputs());
      const int n = static_cast<int>(layer.outputs());
      std::copy(layer.biases().begin(), layer.biases().end(), b.begin());
      if (inputMajor) {
        cblas_sgemv(CblasRowMajor, CblasTrans, m, n, 1.0f, layer.weights().data(), n, a.data(), 1,
                    1.0f, b.data(), 1);
      } else {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, n, m, 1.0f, layer.weights().data(), m, a.data(), 1,
                    1.0f, b.data(), 1);
      }
      if (layer.activation() == Activation::relu) {
        for (int o = 0; o < n; ++o) b[o] = std::max(b[o], 0.0f);
      }
      std::swap(a, b);
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_Forward, play_output_major, kPlayWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, play_output_major, kPlayWidths, false);
BENCHMARK_CAPTURE(BM_Forward, play_input_major, kPlayWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, play_input_major, kPlayWidths, true);
BENCHMARK_CAPTURE(BM_Forward, hand_output_major, kHandWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, hand_output_major, kHandWidths, false);
BENCHMARK_CAPTURE(BM_Forward, hand_input_major, kHandWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, hand_input_major, kHandWidths, true);
BENCHMARK_CAPTURE(BM_Forward, world_output_major, kWorldWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, world_output_major, kWorldWidths, false);
BENCHMARK_CAPTURE(BM_Forward, world_input_major, kWorldWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, world_input_major, kWorldWidths, true);

}  // namespace
}  // namespace vellisar
