#include "players/dense_network.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>

namespace vellisar {
namespace {

// Outputs summed side by side in an output-major layer.
constexpr std::uint32_t kBlock = 32;

template <std::uint32_t lanes>
struct Vectors {
  typedef double Doubles __attribute__((vector_size(lanes * sizeof(double))));
  typedef float Floats __attribute__((vector_size(lanes * sizeof(float))));
};

// Loads floats as doubles. Spelled lane by lane, which gcc turns into one conversion, where
// __builtin_convertvector splits the widest vectors into halves.
template <typename Doubles, std::size_t... k>
[[gnu::always_inline]] inline void loadWidened(Doubles& out, const float* from,
                                               std::index_sequence<k...>) {
  out = Doubles{static_cast<double>(from[k])...};
}

// Adds input after input to a block's sums. Each output keeps its own in-order chain; the
// vector lanes run across the block's outputs. A float product is exact in double, so fused
// and separate multiply-adds give the same sums. The sums stay in registers only when a vector
// is no wider than the machine's, hence the lanes per build below.
template <std::uint32_t lanes>
[[gnu::always_inline]] inline void accumulateBlockWith(const float* blocked, const float* in,
                                                       std::uint32_t inputs, double* sums) {
  using Doubles = typename Vectors<lanes>::Doubles;
  constexpr std::uint32_t vectors = kBlock / lanes;
  Doubles acc[vectors];
  std::memcpy(acc, sums, sizeof acc);
  for (std::uint32_t i = 0; i < inputs; ++i) {
    const double x = in[i];
    const float* row = blocked + std::size_t{i} * kBlock;
#pragma GCC unroll 16
    for (std::uint32_t v = 0; v < vectors; ++v) {
      Doubles w;
      loadWidened(w, row + v * lanes, std::make_index_sequence<lanes>());
      acc[v] += w * x;
    }
  }
  std::memcpy(sums, acc, sizeof acc);
}

// out[o] += row[o] x x for every output, each step in double and rounded back to single.
template <std::uint32_t lanes>
[[gnu::always_inline]] inline void addScaledRowWith(const float* row, double x, float* out,
                                                    std::uint32_t outputs) {
  using Doubles = typename Vectors<lanes>::Doubles;
  using Floats = typename Vectors<lanes>::Floats;
  std::uint32_t o = 0;
  for (; o + lanes <= outputs; o += lanes) {
    Doubles w, b;
    loadWidened(w, row + o, std::make_index_sequence<lanes>());
    loadWidened(b, out + o, std::make_index_sequence<lanes>());
    const Floats rounded = __builtin_convertvector(b + w * x, Floats);
    std::memcpy(out + o, &rounded, sizeof rounded);
  }
  for (; o < outputs; ++o) {
    out[o] = static_cast<float>(static_cast<double>(out[o]) + static_cast<double>(row[o]) * x);
  }
}

// On x86 the kernels are also built for the AVX2 and AVX-512 units and picked at load time. Not
// under ThreadSanitizer: the picking runs before its runtime starts and crashes the program.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define VELLISAR_KERNELS(isa, blockLanes, rowLanes)                                        \
  __attribute__((target(isa))) void accumulateBlock(const float* blocked, const float* in, \
                                                    std::uint32_t inputs, double* sums) {  \
    accumulateBlockWith<blockLanes>(blocked, in, inputs, sums);                            \
  }                                                                                        \
  __attribute__((target(isa))) void addScaledRow(const float* row, double x, float* out,   \
                                                 std::uint32_t outputs) {                  \
    addScaledRowWith<rowLanes>(row, x, out, outputs);                                      \
  }
VELLISAR_KERNELS("default", 2, 8)
VELLISAR_KERNELS("avx2,fma", 4, 4)
VELLISAR_KERNELS("avx512f,avx512vl,avx512dq,avx2,fma", 8, 8)
#undef VELLISAR_KERNELS
#else
void accumulateBlock(const float* blocked, const float* in, std::uint32_t inputs, double* sums) {
  accumulateBlockWith<2>(blocked, in, inputs, sums);
}
void addScaledRow(const float* row, double x, float* out, std::uint32_t outputs) {
  addScaledRowWith<8>(row, x, out, outputs);
}
#endif

}  // namespace

DenseLayer::DenseLayer(std::uint32_t inputs, std::uint32_t outputs, std::vector<float> weights,
                       std::vector<float> biases, Activation activation, bool residual,
                       bool inputMajor)
    : inputs_(inputs),
      outputs_(outputs),
      weights_(std::move(weights)),
      biases_(std::move(biases)),
      activation_(activation),
      residual_(residual),
      inputMajor_(inputMajor) {
  const std::uint64_t weightCount = std::uint64_t{inputs} * outputs;
  if (weights_.size() != weightCount) {
    throw ModelFormatException("layer expects " + std::to_string(weightCount) + " weights, got " +
                               std::to_string(weights_.size()));
  }
  if (biases_.size() != outputs) {
    throw ModelFormatException("layer expects " + std::to_string(outputs) + " biases, got " +
                               std::to_string(biases_.size()));
  }
  if (residual && inputs != outputs) {
    throw ModelFormatException("residual layer needs matching dims, got " + std::to_string(inputs) +
                               " -> " + std::to_string(outputs));
  }
  if (!inputMajor_) {
    const std::size_t blocks = (std::size_t{outputs} + kBlock - 1) / kBlock;
    blocked_.assign(blocks * kBlock * inputs, 0.0f);
    for (std::size_t o = 0; o < outputs; ++o) {
      float* block = blocked_.data() + (o / kBlock) * kBlock * inputs + o % kBlock;
      const float* row = weights_.data() + o * inputs;
      for (std::size_t i = 0; i < inputs; ++i) block[i * kBlock] = row[i];
    }
  }
}

void DenseLayer::apply(const float* in, float* out) const {
  if (inputMajor_) {
    applyInputMajor(in, out);
  } else {
    applyOutputMajor(in, out);
  }
}

void DenseLayer::applyOutputMajor(const float* in, float* out) const {
  const bool relu = activation_ == Activation::relu;
  for (std::uint32_t first = 0; first < outputs_; first += kBlock) {
    const std::uint32_t width = std::min(kBlock, outputs_ - first);
    double sums[kBlock];
    for (std::uint32_t k = 0; k < kBlock; ++k) sums[k] = k < width ? biases_[first + k] : 0.0;
    accumulateBlock(blocked_.data() + std::size_t{first} * inputs_, in, inputs_, sums);
    for (std::uint32_t k = 0; k < width; ++k) {
      double sum = sums[k];
      if (residual_) sum += in[first + k];
      if (relu && !(sum > 0)) sum = 0;
      out[first + k] = static_cast<float>(sum);
    }
  }
}

void DenseLayer::applyInputMajor(const float* in, float* out) const {
  std::copy(biases_.begin(), biases_.end(), out);
  if (outputs_ == 0) return;
  for (std::uint32_t i = 0; i < inputs_; ++i) {
    const float x = in[i];
    // Most features are flags and one-hot positions, so most rows are skipped.
    if (x == 0) continue;
    addScaledRow(weights_.data() + std::size_t{i} * outputs_, x, out, outputs_);
  }
  if (residual_) {
    for (std::uint32_t o = 0; o < outputs_; ++o) {
      out[o] = static_cast<float>(static_cast<double>(out[o]) + static_cast<double>(in[o]));
    }
  }
  if (activation_ == Activation::relu) {
    for (std::uint32_t o = 0; o < outputs_; ++o) {
      if (out[o] < 0) out[o] = 0;
    }
  }
}

NeuralNet::NeuralNet(std::vector<DenseLayer> layers) : layers_(std::move(layers)) {
  if (layers_.empty()) throw ModelFormatException("net has no layers");
  std::uint32_t widest = 0;
  for (std::size_t j = 0; j < layers_.size(); ++j) {
    if (j > 0 && layers_[j].inputs() != layers_[j - 1].outputs()) {
      throw ModelFormatException("layer " + std::to_string(j) + " input " +
                                 std::to_string(layers_[j].inputs()) + " does not match layer " +
                                 std::to_string(j - 1) + " output " +
                                 std::to_string(layers_[j - 1].outputs()));
    }
    widest = std::max(widest, layers_[j].outputs());
  }
  scratchA_.assign(widest, 0.0f);
  scratchB_.assign(widest, 0.0f);
}

void NeuralNet::forward(std::span<const float> input, std::span<float> output) {
  assert(input.size() >= inputCount());
  assert(output.size() >= outputCount());
  const float* from = input.data();
  float* buffers[2] = {scratchA_.data(), scratchB_.data()};
  int next = 0;
  for (const DenseLayer& layer : layers_) {
    layer.apply(from, buffers[next]);
    from = buffers[next];
    next ^= 1;
  }
  std::copy(from, from + outputCount(), output.begin());
}

}  // namespace vellisar
