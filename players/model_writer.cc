/*
 * Writes model files in the layout NeuralNet::fromBytes reads. A net is first turned into plain
 * records by layerRecord, and the record overload then writes the header and the layers in order.
 * Tests can call that overload directly with records or header words the reader has to refuse.
 */
#include "players/model_writer.h"

#include <bit>

namespace vellisar {
namespace {

// Least significant byte first on every platform: 20 becomes 14 00 00 00.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(word >> shift));
}

void putFloats(std::vector<std::uint8_t>& out, const std::vector<float>& values) {
  for (float v : values) putWord(out, std::bit_cast<std::uint32_t>(v));
}

}  // namespace

// The activation is stored as its enum value, so linear must stay 0 and relu 1 to match the codes
// the reader accepts.
ModelLayerRecord layerRecord(const DenseLayer& layer) {
  return {layer.inputs(),
          layer.outputs(),
          static_cast<std::uint32_t>(layer.activation()),
          (layer.residual() ? kResidualFlag : 0) | (layer.inputMajor() ? kInputMajorFlag : 0),
          layer.weights(),
          layer.biases()};
}

// Only the layer count is derived from the arguments; dimensions that disagree with the vectors
// are written unchanged.
std::vector<std::uint8_t> writeModelFile(const std::vector<ModelLayerRecord>& layers,
                                         const ModelFileHeader& header) {
  std::vector<std::uint8_t> out;
  putWord(out, header.magic);
  putWord(out, header.formatVersion);
  putWord(out, header.featureSchema);
  putWord(out, header.reserved);
  putWord(out, static_cast<std::uint32_t>(layers.size()));
  for (const ModelLayerRecord& layer : layers) {
    putWord(out, layer.inputs);
    putWord(out, layer.outputs);
    putWord(out, layer.activationCode);
    putWord(out, layer.flags);
    putFloats(out, layer.weights);
    putFloats(out, layer.biases);
  }
  return out;
}

std::vector<std::uint8_t> writeModelFile(const NeuralNet& net) {
  std::vector<ModelLayerRecord> records;
  records.reserve(net.layers().size());
  for (const DenseLayer& layer : net.layers()) records.push_back(layerRecord(layer));
  return writeModelFile(records);
}

}  // namespace vellisar
