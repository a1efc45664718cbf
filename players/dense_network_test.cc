/*
 * Checks dense layers and nets against a plain scalar version of the same arithmetic, and against
 * small cases worked out by hand. Inputs go through run(), which calls forward() on the net, and
 * results are compared exactly apart from NaN payloads. Only the comparison of the two weight
 * layouts uses a tolerance, since the layouts round at different points. The last test builds
 * ill-shaped layers and nets and expects exact exception messages.
 */
#include "players/dense_network.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "players/random_net.h"

namespace vellisar {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The forward pass written out step by step, one output and one input at a time.
std::vector<float> referenceForward(const NeuralNet& net, const std::vector<float>& input) {
  // Holds the current layer's input: first the leading inputCount() values, then each layer's
  // result in turn. Extra input values are ignored, as in forward().
  std::vector<float> a(input.begin(), input.begin() + net.inputCount());
  for (const DenseLayer& layer : net.layers()) {
    std::vector<float> b(layer.outputs());
    const auto& w = layer.weights();
    if (!layer.inputMajor()) {
      for (std::size_t o = 0; o < layer.outputs(); ++o) {
        double sum = layer.biases()[o];
        // Inputs must be added in index order, as the block kernel does for each output. Another
        // order could round differently and break the bit comparison.
        for (std::size_t i = 0; i < layer.inputs(); ++i) {
          sum += static_cast<double>(w[o * layer.inputs() + i]) * static_cast<double>(a[i]);
        }
        if (layer.residual()) sum += a[o];
        // Written as a negated test so that NaN, for which every comparison is false, becomes 0
        // along with negatives and negative zero.
        if (layer.activation() == Activation::relu && !(sum > 0)) sum = 0;
        b[o] = static_cast<float>(sum);
      }
    } else {
      b = layer.biases();
      for (std::size_t i = 0; i < layer.inputs(); ++i) {
        // Negative zero equals 0 and is skipped too, while NaN does not and spreads to every
        // output. The skip changes results: a zero input against an infinite weight would
        // otherwise give NaN.
        if (a[i] == 0) continue;
        for (std::size_t o = 0; o < layer.outputs(); ++o) {
          // The cast back to float after every row is part of the result, so keeping b in double
          // here would no longer match the layer.
          b[o] = static_cast<float>(static_cast<double>(b[o]) +
                                    static_cast<double>(w[i * layer.outputs() + o]) * a[i]);
        }
      }
      for (std::size_t o = 0; o < layer.outputs(); ++o) {
        if (layer.residual()) b[o] = static_cast<float>(static_cast<double>(b[o]) + a[o]);
        // Unlike the output-major test above, this one is false for NaN and for negative zero, so
        // both pass through.
        if (layer.activation() == Activation::relu && b[o] < 0) b[o] = 0;
      }
    }
    a = b;
  }
  return a;
}

std::vector<float> run(NeuralNet& net, const std::vector<float>& input) {
  std::vector<float> out(net.outputCount());
  net.forward(input, out);
  return out;
}

// Same bits, or both NaN (a NaN's payload is not part of the result).
void expectSameFloats(const std::vector<float>& got, const std::vector<float>& want,
                      const std::string& context) {
  ASSERT_EQ(got.size(), want.size()) << context;
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(got[k]) && std::isnan(want[k])) continue;
    // Comparing bit patterns tells 0.0 from -0.0, which == would treat as equal; the relu rules of
    // the two layouts differ in just that.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
        << context << " output " << k << ": " << got[k] << " vs " << want[k];
  }
}

DenseLayer layer(std::uint32_t inputs, std::uint32_t outputs, std::vector<float> weights,
                 std::vector<float> biases, Activation activation, bool residual, bool inputMajor) {
  return DenseLayer(inputs, outputs, std::move(weights), std::move(biases), activation, residual,
                    inputMajor);
}

// Widths that are not multiples of any vector width, residual layers in both layouts, and
// inputs that are zero, negative zero, huge, infinite and NaN.
TEST(DenseNetworkTest, ForwardMatchesTheStepByStepDefinitionBitForBit) {
  for (const bool inputMajor : {false, true}) {
    NeuralNet base = randomNet({37, 53, 53, 5}, inputMajor, 7);
    std::vector<DenseLayer> layers = base.layers();
    // Make the middle layer residual, as a trained net may have it.
    const DenseLayer& mid = layers[1];
    // The new layer is built completely from copies of mid's vectors before the assignment
    // overwrites the element mid refers to. Inputs and outputs are both 53 here, as a residual
    // layer requires.
    layers[1] = DenseLayer(mid.inputs(), mid.outputs(), mid.weights(), mid.biases(),
                           Activation::relu, true, inputMajor);
    // Takes the layout opposite to the residual layer's, so values pass between the two code paths
    // within one net. Its five inputs match the 5 outputs of the random net; its outputs share the
    // same weights and differ only in their biases.
    layers.push_back(layer(5, 3, std::vector<float>(15, 0.25f), {0.0f, -1.0f, 2.0f},
                           Activation::relu, false, !inputMajor));
    NeuralNet net(std::move(layers));

    std::vector<std::vector<float>> inputs;
    inputs.push_back(featureLikeInput(37, 1));
    inputs.push_back(std::vector<float>(37, 0.0f));
    std::vector<float> odd = featureLikeInput(37, 2);
    odd[3] = -0.0f;
    odd[5] = 3e38f;
    odd[6] = -3e38f;
    odd[11] = kInf;
    odd[20] = kNaN;
    inputs.push_back(odd);
    for (std::size_t n = 0; n < inputs.size(); ++n) {
      expectSameFloats(
          run(net, inputs[n]), referenceForward(net, inputs[n]),
          (inputMajor ? "input-major, input " : "output-major, input ") + std::to_string(n));
    }
  }
  // A wide layer, its width no multiple of a vector width; a NaN in the last input still counts.
  NeuralNet wide = randomNet({700, 77, 3}, true, 9);
  for (const std::uint32_t seed : {3u, 4u}) {
    const std::vector<float> input = featureLikeInput(700, seed);
    expectSameFloats(run(wide, input), referenceForward(wide, input),
                     "wide input-major, seed " + std::to_string(seed));
  }
  std::vector<float> dense(700, 1.0f);
  // With all other inputs at 1, no row is skipped, and the NaN sits in the very last one. The
  // first layer's 77 outputs are 9 x 8 + 5, or 19 x 4 + 1, so the scalar tail runs after the
  // vector lanes for either row width.
  dense[699] = kNaN;
  expectSameFloats(run(wide, dense), referenceForward(wide, dense), "wide, every input set");
}

TEST(DenseNetworkTest, LayoutsFollowTheirOwnArithmetic) {
  struct Case {
    const char* name;
    DenseLayer layer;
    std::vector<float> input;
    std::vector<float> want;
  };
  // In the first pair, the double sum runs 1, 2, 100000002, 100000003, 3. In single precision
  // neighbours near 1e8 are 8 apart, so the sum falls to 1e8 at the third step, the next 1 is
  // lost, and the end is 0. In the residual relu case the second output is -5 + 2 + 2 = -1, hence
  // 0; relu before the residual would have given 2.
  const Case cases[] = {
      // 1 + 1e8 + 1 - 1e8 is exact in double but loses the ones in single precision.
      {"output-major sums in double",
       layer(4, 1, {1.0f, 1e8f, 1.0f, -1e8f}, {1.0f}, Activation::linear, false, false),
       {1, 1, 1, 1},
       {3.0f}},
      {"input-major rounds every step",
       layer(4, 1, {1.0f, 1e8f, 1.0f, -1e8f}, {1.0f}, Activation::linear, false, true),
       {1, 1, 1, 1},
       {0.0f}},
      {"input-major skips a zero input against an infinite weight",
       layer(2, 1, {kInf, 2.0f}, {0.5f}, Activation::linear, false, true),
       {0, 1},
       {2.5f}},
      {"output-major multiplies it through",
       layer(2, 1, {kInf, 2.0f}, {0.5f}, Activation::linear, false, false),
       {0, 1},
       {kNaN}},
      {"output-major relu turns NaN into 0",
       layer(1, 1, {1}, {0}, Activation::relu, false, false),
       {kNaN},
       {0.0f}},
      {"input-major relu keeps NaN",
       layer(1, 1, {1}, {0}, Activation::relu, false, true),
       {kNaN},
       {kNaN}},
      {"output-major relu turns negative zero into 0",
       layer(1, 1, {1}, {-0.0f}, Activation::relu, false, false),
       {-0.0f},
       {0.0f}},
      {"input-major relu keeps negative zero, in vector lanes too",
       layer(1, 9, std::vector<float>(9, 1.0f), std::vector<float>(9, -0.0f), Activation::relu,
             false, true),
       {-0.0f},
       std::vector<float>(9, -0.0f)},
      {"residual adds the input before relu",
       layer(2, 2, {1, 0, 0, 1}, {0, -5}, Activation::relu, true, false),
       {1, 2},
       {2.0f, 0.0f}},
      {"residual adds the input after the rows",
       layer(2, 2, {1, 0, 0, 1}, {0, -5}, Activation::linear, true, true),
       {1, 2},
       {2.0f, -1.0f}},
      {"a layer without inputs gives its biases",
       layer(0, 3, {}, {1, 2, 3}, Activation::linear, false, false),
       {},
       {1.0f, 2.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    // Each case runs as a net of one layer, so the expected values are that layer's own output,
    // copied unchanged out of the scratch buffer.
    NeuralNet net({c.layer});
    expectSameFloats(run(net, c.input), c.want, c.name);
  }
}

TEST(DenseNetworkTest, BothLayoutsAgreeOnARandomNet) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    NeuralNet outputMajor = randomNet({304, 256, 256, 52}, false, seed);
    NeuralNet inputMajor = transposed(outputMajor);
    for (const std::uint32_t inputSeed : {10u, 11u}) {
      const std::vector<float> input = featureLikeInput(304, inputSeed);
      const std::vector<float> a = run(outputMajor, input);
      const std::vector<float> b = run(inputMajor, input);
      for (std::size_t k = 0; k < a.size(); ++k) {
        // Output-major rounds once per output and input-major after every added row, so exact
        // equality cannot be asked for. The bound is absolute near zero and relative for large
        // values: 1e-4 at 0, 1e-3 at 9.
        EXPECT_NEAR(a[k], b[k], 1e-4f * (1.0f + std::fabs(a[k])))
            << "seed " << seed << " output " << k;
      }
    }
  }
}

TEST(DenseNetworkTest, ARunReusesItsBuffersAndLeavesTheInputAlone) {
  NeuralNet net = randomNet({20, 30, 4}, false, 5);
  const std::vector<float> first = featureLikeInput(20, 1);
  const std::vector<float> second = featureLikeInput(20, 2);
  const std::vector<float> firstOut = run(net, first);
  // Leaves another input's values in both scratch buffers, so the next run of the first input
  // would differ if a layer read stale contents.
  run(net, second);
  EXPECT_EQ(run(net, first), firstOut);

  // The output may be the input buffer itself.
  std::vector<float> inPlace = first;
  // Works because forward() writes the output only after the last layer has run, from a scratch
  // buffer. Just the first 4 of the 20 values are overwritten.
  net.forward(inPlace, inPlace);
  EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + 4), firstOut);
}

TEST(DenseNetworkTest, ShapeChecksNameTheMismatch) {
  struct Case {
    const char* name;
    // Wrapped in a function so that the constructor throws inside the try block below, not while
    // the table is being set up.
    std::function<void()> build;
    std::string message;
  };
  // Some cases break several rules at once to pin the order of the checks: weights, then biases,
  // then residual dimensions. The second has 7 weights for 6, 1 bias for 2 and a residual 3 -> 2,
  // yet only the weight count is reported.
  const Case cases[] = {
      {"weight count",
       [] {
         layer(3, 2, std::vector<float>(5), {0, 0}, Activation::linear, false, false);
       },
       "layer expects 6 weights, got 5"},
      {"weights before biases",
       [] { layer(3, 2, std::vector<float>(7), {0}, Activation::linear, true, false); },
       "layer expects 6 weights, got 7"},
      {"bias count",
       [] {
         layer(3, 2, std::vector<float>(6), {0, 0, 0}, Activation::linear, true, false);
       },
       "layer expects 2 biases, got 3"},
      {"residual dims",
       [] {
         layer(4, 5, std::vector<float>(20), std::vector<float>(5), Activation::relu, true, true);
       },
       "residual layer needs matching dims, got 4 -> 5"},
      {"no layers", [] { NeuralNet({}); }, "net has no layers"},
      {"chain mismatch",
       [] {
         NeuralNet({layer(10, 12, std::vector<float>(120), std::vector<float>(12), Activation::relu,
                          false, false),
                    layer(10, 3, std::vector<float>(30), std::vector<float>(3), Activation::linear,
                          false, false)});
       },
       "layer 1 input 10 does not match layer 0 output 12"},
  };
  for (const Case& c : cases) {
    try {
      c.build();
      // Reached only when the build did not throw; without it, a dropped check would pass
      // unnoticed.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ModelFormatException& e) {
      EXPECT_EQ(e.message(), c.message) << c.name;
      EXPECT_EQ(std::string(e.what()), "ModelFormatException: " + c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellisar
