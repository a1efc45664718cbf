/*
 * Parses the bytes of a model file into a NeuralNet. The header words are checked first, then one
 * loop reads each layer's header and body, moving an offset forward only after the bytes it passes
 * are known to exist. A fault in the data throws ModelFormatException before a net is returned.
 */
#include "players/model_file.h"

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "players/dense_network.h"

namespace vellisar {
namespace {

// Reads four bytes, least significant first: 37 52 5A 51 gives 0x515A5237. There is no bounds
// check, so the caller must have made sure that at + 4 does not pass the end. Widening each byte
// before the shift keeps the top one out of a signed int's sign bit.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// The caller must check the room for 4 x count bytes first, which also bounds the allocation by
// the size of the file.
std::vector<float> floatsAt(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t count) {
  std::vector<float> values(count);
  for (std::size_t k = 0; k < count; ++k)
    values[k] = std::bit_cast<float>(wordAt(bytes, at + 4 * k));
  return values;
}

}  // namespace

NeuralNet NeuralNet::fromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kModelHeaderBytes) {
    throw ModelFormatException("model file is too short to be a net");
  }
  // The magic is tested before the version and schema, so a foreign file is called that and not a
  // model of some odd version.
  if (wordAt(bytes, 0) != kModelMagic) throw ModelFormatException("not a QZR7 model file");
  const std::uint32_t version = wordAt(bytes, 4);
  if (version != kModelFormatVersion) {
    throw ModelFormatException("model format " + std::to_string(version) + ", expected " +
                               std::to_string(kModelFormatVersion));
  }
  const std::uint32_t schema = wordAt(bytes, 8);
  if (schema != kModelFeatureSchema) {
    throw ModelFormatException("model was trained against feature schema " +
                               std::to_string(schema) + ", but this build encodes schema " +
                               std::to_string(kModelFeatureSchema));
  }
  // The word at offset 12 is the reserved one and is skipped. The count is bounded before it is
  // used to reserve memory.
  const std::uint32_t layerCount = wordAt(bytes, 16);
  if (layerCount == 0 || layerCount > kMaxModelLayers) {
    throw ModelFormatException("implausible layer count " + std::to_string(layerCount));
  }

  std::vector<DenseLayer> layers;
  layers.reserve(layerCount);
  std::size_t at = kModelHeaderBytes;  // never beyond bytes.size()
  for (std::uint32_t j = 0; j < layerCount; ++j) {
    // Subtracting from the size cannot wrap, because at never passes the end.
    if (bytes.size() - at < kModelLayerHeaderBytes) {
      throw ModelFormatException("model truncated in the header of layer " + std::to_string(j));
    }
    const std::uint32_t inputs = wordAt(bytes, at);
    const std::uint32_t outputs = wordAt(bytes, at + 4);
    const std::uint32_t code = wordAt(bytes, at + 8);
    const std::uint32_t flags = wordAt(bytes, at + 12);
    if (code > 1) throw ModelFormatException("unknown activation code " + std::to_string(code));
    // No net has an empty layer, and the kernels assume at least one of each.
    if (inputs == 0) throw ModelFormatException("layer " + std::to_string(j) + " has no inputs");
    if (outputs == 0) throw ModelFormatException("layer " + std::to_string(j) + " has no outputs");
    at += kModelLayerHeaderBytes;
    // Both products fit in 64 bits for any two 32-bit dimensions; the room left is compared in
    // floats so nothing is multiplied past that.
    const std::uint64_t weightCount = std::uint64_t{inputs} * outputs;
    // A layer of 3 inputs and 2 outputs needs 6 + 2 = 8 floats, or 32 bytes. With 31 bytes left
    // the division rounds down to 7, so a partial last float is refused too.
    if (weightCount + outputs > (bytes.size() - at) / 4) {
      throw ModelFormatException("model truncated in the body of layer " + std::to_string(j));
    }
    std::vector<float> weights = floatsAt(bytes, at, weightCount);
    at += 4 * weightCount;
    std::vector<float> biases = floatsAt(bytes, at, outputs);
    at += 4 * std::size_t{outputs};
    // The code is 0 or 1 by now. Whether a residual layer's dimensions match, or one layer's
    // outputs fit the next one's inputs, is not checked in this loop but left to the types being
    // built.
    layers.emplace_back(inputs, outputs, std::move(weights), std::move(biases),
                        code == 0 ? Activation::linear : Activation::relu,
                        (flags & kResidualFlag) != 0, (flags & kInputMajorFlag) != 0);
  }
  return NeuralNet(std::move(layers));
}

}  // namespace vellisar
