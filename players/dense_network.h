#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "players/model_file.h"

namespace vellisar {

// A layer's activation; the file codes are the declaration order (linear 0, relu 1).
enum class Activation { linear, relu };

// One fully connected layer. In an output-major layer the weight from input i to output o is at
// o x inputs + i; in an input-major layer it is at i x outputs + o.
class DenseLayer {
 public:
  // Throws ModelFormatException when the weight or bias count does not fit the dimensions, or a
  // residual layer's inputs and outputs differ.
  DenseLayer(std::uint32_t inputs, std::uint32_t outputs, std::vector<float> weights,
             std::vector<float> biases, Activation activation, bool residual, bool inputMajor);

  std::uint32_t inputs() const { return inputs_; }
  std::uint32_t outputs() const { return outputs_; }
  const std::vector<float>& weights() const { return weights_; }
  const std::vector<float>& biases() const { return biases_; }
  Activation activation() const { return activation_; }
  // The layer adds its input to its output.
  bool residual() const { return residual_; }
  bool inputMajor() const { return inputMajor_; }

  // Computes outputs() values into out from inputs() values of in; the two must not overlap.
  //
  // Output-major: one double-precision sum per output, from the bias over the inputs in order,
  // each product formed in double precision; relu turns sums not above 0 (NaN too) into 0.
  // Input-major: single-precision running sums from the biases, adding the row of every input
  // that is not 0 (NaN is not skipped), each step formed in double precision and rounded; relu
  // turns values below 0 into 0 and keeps NaN and negative zero.
  void apply(const float* in, float* out) const;

 private:
  void applyOutputMajor(const float* in, float* out) const;
  void applyInputMajor(const float* in, float* out) const;

  std::uint32_t inputs_;
  std::uint32_t outputs_;
  std::vector<float> weights_;
  std::vector<float> biases_;
  Activation activation_;
  bool residual_;
  bool inputMajor_;
  // Output-major weights regrouped in blocks of outputs, input by input, so that a block's
  // sums run side by side in vector registers while each still adds its inputs in order.
  std::vector<float> blocked_;
};

// A stack of dense layers with two scratch buffers. Not re-entrant: every run reuses the
// buffers, and a run allocates nothing.
class NeuralNet {
 public:
  // Throws ModelFormatException for an empty list or a layer whose inputs differ from the
  // previous layer's outputs.
  explicit NeuralNet(std::vector<DenseLayer> layers);

  // Reads a whole model file; throws ModelFormatException, with the reason, for any file that
  // is not a well-formed net.
  static NeuralNet fromBytes(std::span<const std::uint8_t> bytes);

  const std::vector<DenseLayer>& layers() const { return layers_; }
  std::uint32_t inputCount() const { return layers_.front().inputs(); }
  std::uint32_t outputCount() const { return layers_.back().outputs(); }

  // Runs the layers over the first inputCount() values of input and writes the last layer's
  // outputs into the first outputCount() values of output.
  void forward(std::span<const float> input, std::span<float> output);

 private:
  std::vector<DenseLayer> layers_;
  // Sized by the layers' outputs only: the first layer reads the caller's input in place, so a
  // file cannot make a net allocate more than its own weights and biases account for.
  std::vector<float> scratchA_;
  std::vector<float> scratchB_;
};

}  // namespace vellisar
