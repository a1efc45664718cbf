#pragma once
#include <cstdint>
#include <vector>

#include "players/dense_network.h"
#include "players/model_file.h"

namespace vellisar {

// The header words a model file carries; the layer count is that of the layers written.
struct ModelFileHeader {
  std::uint32_t magic = kModelMagic;
  std::uint32_t formatVersion = kModelFormatVersion;
  std::uint32_t featureSchema = kModelFeatureSchema;
  std::uint32_t reserved = 0;
};

// One layer as it is stored. Nothing is checked here, so files the reader must refuse can be
// written too; weights and biases are written as given, whatever the dimensions say.
struct ModelLayerRecord {
  std::uint32_t inputs = 0;
  std::uint32_t outputs = 0;
  std::uint32_t activationCode = 0;
  std::uint32_t flags = 0;
  std::vector<float> weights;
  std::vector<float> biases;
};

ModelLayerRecord layerRecord(const DenseLayer& layer);

std::vector<std::uint8_t> writeModelFile(const std::vector<ModelLayerRecord>& layers,
                                         const ModelFileHeader& header = {});

// The file NeuralNet::fromBytes reads back into the same net.
std::vector<std::uint8_t> writeModelFile(const NeuralNet& net);

}  // namespace vellisar
