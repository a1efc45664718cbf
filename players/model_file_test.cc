/*
 * Tests the reader of model files against files made by the writer. Helpers build layer records,
 * including ones whose dimensions do not match their data, and turn them into bytes that can be
 * shortened. The tests then cover a round trip, a table of refusals with their exact messages, the
 * places where the format is tolerant, and a sweep over prefixes and single-bit changes of one
 * valid file.
 */
#include "players/model_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "players/dense_network.h"
#include "players/model_writer.h"
#include "players/random_net.h"

namespace vellisar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The weights and biases agree with the dimensions, so a file of such records is complete unless a
// test cuts it. The default code 1 is relu.
ModelLayerRecord record(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t code = 1,
                        std::uint32_t flags = 0) {
  ModelLayerRecord r{inputs, outputs, code, flags, {}, {}};
  r.weights.assign(std::size_t{inputs} * outputs, 0.5f);
  r.biases.assign(outputs, -0.25f);
  return r;
}

// A record whose dimensions claim far more than the file holds.
ModelLayerRecord bare(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t code = 1) {
  return {inputs, outputs, code, 0, {}, {}};
}

Bytes file(const std::vector<ModelLayerRecord>& layers, ModelFileHeader header = {}) {
  return writeModelFile(layers, header);
}

// The drop must not exceed the size, or the subtraction would wrap to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Only the reader's own exception type counts as a refusal; another type escapes and fails the
// test.
std::string refusal(const Bytes& bytes) {
  try {
    NeuralNet::fromBytes(bytes);
  } catch (const ModelFormatException& e) {
    return e.message();
  }
  return "(loaded)";
}

TEST(ModelFileTest, WrittenNetReadsBackTheSame) {
  std::vector<DenseLayer> layers = randomNet({9, 7, 3}, false, 4).layers();
  // The added layer is residual and input-major, so both flag bits have to survive the round trip.
  // Its dimensions are 3 -> 3 because a residual layer needs equal ones, and 3 also continues the
  // net before it.
  layers.push_back(
      DenseLayer(3, 3, std::vector<float>(9, -1.5f), {1, 2, 3}, Activation::linear, true, true));
  const NeuralNet net(std::move(layers));
  const Bytes bytes = writeModelFile(net);
  // The magic is written least significant byte first, which puts its letters in reverse order.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "7RZQ");

  const NeuralNet back = NeuralNet::fromBytes(bytes);
  ASSERT_EQ(back.layers().size(), net.layers().size());
  for (std::size_t j = 0; j < net.layers().size(); ++j) {
    const DenseLayer& a = net.layers()[j];
    const DenseLayer& b = back.layers()[j];
    EXPECT_EQ(b.inputs(), a.inputs());
    EXPECT_EQ(b.outputs(), a.outputs());
    EXPECT_EQ(b.weights(), a.weights());
    EXPECT_EQ(b.biases(), a.biases());
    EXPECT_EQ(b.activation(), a.activation());
    EXPECT_EQ(b.residual(), a.residual());
    EXPECT_EQ(b.inputMajor(), a.inputMajor());
  }
  // Writing the net again must give identical bytes, which also covers the header and the order of
  // the layers.
  EXPECT_EQ(writeModelFile(back), bytes);
}

TEST(ModelFileTest, MalformedFilesAreRefusedWithTheirReason) {
  ModelFileHeader wrongMagic;
  // Stored least significant byte first, this value makes the file begin with QZR7, the plausible
  // mistake of writing the magic as text.
  wrongMagic.magic = 0x3752'5A51;  // the letters in reading order
  ModelFileHeader version2;
  version2.formatVersion = 2;
  ModelFileHeader schema1;
  schema1.featureSchema = 1;
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  // The cuts are counted from the end. A file without layers is 20 bytes, so dropping one leaves
  // 19. Record (2, 1) takes 16 header and 12 body bytes, so dropping 21 leaves 7 bytes of its
  // header, and dropping 4 takes just its bias. The 64-bit case needs 0x7FFFFFFF x 0x80000000 +
  // 0x80000000 = 2^62 floats, whose 2^64 bytes would wrap to 0; the 32-bit case needs 2^32 floats.
  // Rows with two faults fix which one is reported first.
  const Case cases[] = {
      {"empty", {}, "model file is too short to be a net"},
      {"19 bytes", cut(file({}), 1), "model file is too short to be a net"},
      {"magic", file({record(2, 2)}, wrongMagic), "not a QZR7 model file"},
      {"format version", file({record(2, 2)}, version2), "model format 2, expected 1"},
      {"feature schema", file({record(2, 2)}, schema1),
       "model was trained against feature schema 1, but this build encodes schema 2"},
      {"no layers", file({}), "implausible layer count 0"},
      {"65 layers", file(std::vector<ModelLayerRecord>(65, record(2, 2))),
       "implausible layer count 65"},
      {"header alone", cut(file({bare(0, 0)}), 16), "model truncated in the header of layer 0"},
      {"no inputs", file({record(0, 2)}), "layer 0 has no inputs"},
      {"no outputs", file({record(3, 0)}), "layer 0 has no outputs"},
      // The first layer's inputs would be bounded by nothing: no weights to read for them.
      {"no outputs but countless inputs", file({bare(0xFFFFFFFF, 0), record(0, 2, 0)}),
       "layer 0 has no outputs"},
      {"second layer without inputs", file({record(2, 2), record(0, 0)}), "layer 1 has no inputs"},
      {"second header cut", cut(file({record(3, 2), record(2, 1)}), 5 * 4 + 1),
       "model truncated in the header of layer 1"},
      {"activation code before truncation", file({bare(4, 4, 2)}), "unknown activation code 2"},
      {"body one byte short", cut(file({record(3, 2)}), 1),
       "model truncated in the body of layer 0"},
      {"second body cut", cut(file({record(3, 2), record(2, 1)}), 4),
       "model truncated in the body of layer 1"},
      {"largest dimensions", file({bare(0xFFFFFFFF, 0xFFFFFFFF)}),
       "model truncated in the body of layer 0"},
      // Sizes whose byte count wraps to 0 in 64 and in 32 bits.
      {"body size wraps 64 bits", file({bare(0x7FFFFFFF, 0x80000000)}),
       "model truncated in the body of layer 0"},
      {"body size wraps 32 bits", file({bare(0xFFFF, 0x10000)}),
       "model truncated in the body of layer 0"},
      {"residual dims", file({record(4, 5, 1, 3)}),
       "residual layer needs matching dims, got 4 -> 5"},
      {"layers do not chain", file({record(10, 12), record(10, 3)}),
       "layer 1 input 10 does not match layer 0 output 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.bytes), c.message) << c.name;
}

TEST(ModelFileTest, TolerantWhereTheFormatLeavesRoom) {
  ModelFileHeader reserved;
  reserved.reserved = 0xDEADBEEF;
  Bytes trailing = file({record(3, 2)});
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  // 0xFFFFFFFC sets every flag bit except the two with a meaning, so neither property may appear.
  // The next file sets all 32 bits; its residual bit is acceptable because the layer is 2 -> 2.
  const NeuralNet unknownFlags = NeuralNet::fromBytes(file({record(2, 2, 0, 0xFFFFFFFC)}));
  EXPECT_FALSE(unknownFlags.layers()[0].residual());
  EXPECT_FALSE(unknownFlags.layers()[0].inputMajor());
  EXPECT_TRUE(NeuralNet::fromBytes(file({record(2, 2, 0, 0xFFFFFFFF)})).layers()[0].inputMajor());
  EXPECT_EQ(refusal(file({record(3, 2)}, reserved)), "(loaded)");
  EXPECT_EQ(refusal(trailing), "(loaded)");
  // 64 layers is the largest count allowed, the counterpart of the refused 65 in the table above.
  EXPECT_EQ(
      NeuralNet::fromBytes(file(std::vector<ModelLayerRecord>(64, record(2, 2)))).layers().size(),
      64u);
}

// Every prefix and every one-bit change of a valid file loads or is refused; none may crash,
// read past the bytes (each variant sits in a buffer of its own size, so the sanitizer build
// sees an over-read) or throw anything else.
TEST(ModelFileTest, EveryPrefixAndBitFlipLoadsOrIsRefused) {
  std::vector<DenseLayer> layers = randomNet({3, 4, 4, 2}, false, 9).layers();
  // The transposed layer brings an input-major layout into the sweep, and the layer added next a
  // residual one, so changed bytes also reach the code for those.
  layers[1] = transposed(layers[1]);
  layers.push_back(DenseLayer(2, 2, {1, 0, 0, 1}, {0, 0}, Activation::relu, true, false));
  const Bytes valid = writeModelFile(NeuralNet(std::move(layers)));

  std::size_t loaded = 0;
  // Loading alone would not show that the dimensions fit the weights, so each loaded net is also
  // run once. An unexpected exception is recorded as a failure without ending the sweep, and the
  // text in what names the variant.
  auto tryLoad = [&](const Bytes& bytes, const std::string& what) {
    try {
      NeuralNet net = NeuralNet::fromBytes(bytes);
      ++loaded;
      // A loaded net's first layer reads at most what the file holds.
      ASSERT_LE(net.inputCount(), bytes.size()) << what;
      // The buffers take their sizes from the loaded net, since a flipped bit may have changed
      // them.
      std::vector<float> input(net.inputCount(), 0.5f);
      std::vector<float> output(net.outputCount());
      net.forward(input, output);
    } catch (const ModelFormatException&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
    }
  };
  // The full length is left out, so each of these files lacks at least one byte at the end.
  for (std::size_t length = 0; length < valid.size(); ++length) {
    tryLoad(Bytes(valid.begin(), valid.begin() + length), "prefix " + std::to_string(length));
  }
  // The file has 292 bytes: 84 of headers and 52 floats in 208 bytes. Flips in the floats alone
  // give 1664 loadable variants of 2336, above the half demanded at the end.
  for (std::size_t bit = 0; bit < valid.size() * 8; ++bit) {
    Bytes flipped = valid;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    tryLoad(flipped, "bit " + std::to_string(bit));
  }
  // Flips in weights, biases, unused flag bits and the reserved word keep the file loadable.
  EXPECT_GT(loaded, valid.size() * 8 / 2);
}

}  // namespace
}  // namespace vellisar
