#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/errors.h"

namespace vellisar {

// Every refusal of a model file or of a network's shape. Nothing is partly loaded.
class ModelFormatException : public NamedException {
 public:
  explicit ModelFormatException(std::string message)
      : NamedException("ModelFormatException", std::move(message)) {}
};

// A model file is a header of five little-endian 32-bit words (magic, format version, feature
// schema, reserved, layer count) followed by the layers back to back. Each layer is four words
// (inputs, outputs, activation code, flags), then inputs x outputs weights in the layer's layout,
// then outputs biases, all little-endian single-precision floats. Bytes after the last layer are
// ignored. NeuralNet::fromBytes reads it; writeModelFile writes it.

// "QZR7" with Q as the most significant byte, so a file starts with the character 7.
inline constexpr std::uint32_t kModelMagic = 0x515A5237;
inline constexpr std::uint32_t kModelFormatVersion = 1;
// The input layouts of the feature encoders the nets were trained against.
inline constexpr std::uint32_t kModelFeatureSchema = 2;
inline constexpr std::size_t kModelHeaderBytes = 20;
inline constexpr std::size_t kModelLayerHeaderBytes = 16;
inline constexpr std::uint32_t kMaxModelLayers = 64;
// Layer flag bits; the others are ignored.
inline constexpr std::uint32_t kResidualFlag = 1;
inline constexpr std::uint32_t kInputMajorFlag = 2;

}  // namespace vellisar
