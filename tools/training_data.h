#pragma once
// The example files shared by make_training_data and train_net.
//
// A file starts with the magic "VTD1", the feature count and the target count (unsigned 32-bit,
// little-endian like everything else). Then records follow to the end of the file:
//   uint32 group      the deal the example came from; validation is split by it, so examples of
//                     one deal never sit on both sides
//   uint16 nonzeros   n, then n uint16 feature positions and n float values
//   float targets[target count]
//   uint64 legal      bit c set for every legal move code c (play examples; 0 for the others)
// Features are stored sparse because the encoders write mostly zeros.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellisar::training {

inline constexpr char kMagic[4] = {'V', 'T', 'D', '1'};

class ExampleWriter {
 public:
  ExampleWriter(const std::string& path, std::uint32_t featureCount, std::uint32_t targetCount)
      : file_(std::fopen(path.c_str(), "wb")), featureCount_(featureCount),
        targetCount_(targetCount) {
    if (!file_) throw std::runtime_error("cannot write " + path);
    std::fwrite(kMagic, 1, 4, file_);
    put(featureCount);
    put(targetCount);
  }
  ExampleWriter(const ExampleWriter&) = delete;
  ExampleWriter& operator=(const ExampleWriter&) = delete;
  ~ExampleWriter() {
    if (file_) std::fclose(file_);
  }

  void write(std::uint32_t group, std::span<const float> features, std::span<const float> targets,
             std::uint64_t legal = 0) {
    if (features.size() != featureCount_ || targets.size() != targetCount_)
      throw std::logic_error("example does not fit the file's layout");
    positions_.clear();
    values_.clear();
    for (std::size_t i = 0; i < features.size(); ++i) {
      if (features[i] == 0.0f) continue;
      positions_.push_back(static_cast<std::uint16_t>(i));
      values_.push_back(features[i]);
    }
    put(group);
    put(static_cast<std::uint16_t>(positions_.size()));
    std::fwrite(positions_.data(), sizeof(std::uint16_t), positions_.size(), file_);
    std::fwrite(values_.data(), sizeof(float), values_.size(), file_);
    std::fwrite(targets.data(), sizeof(float), targets.size(), file_);
    put(legal);
    ++count_;
  }

  std::size_t count() const { return count_; }

 private:
  template <typename T>
  void put(T value) {
    std::fwrite(&value, sizeof value, 1, file_);
  }

  std::FILE* file_;
  std::uint32_t featureCount_;
  std::uint32_t targetCount_;
  std::vector<std::uint16_t> positions_;
  std::vector<float> values_;
  std::size_t count_ = 0;
};

// Examples in memory, features in compressed rows.
struct ExampleSet {
  std::uint32_t featureCount = 0;
  std::uint32_t targetCount = 0;
  std::vector<std::uint32_t> groups;
  std::vector<std::size_t> rowStart{0};  // one more entry than examples
  std::vector<std::uint16_t> positions;
  std::vector<float> values;
  std::vector<float> targets;  // targetCount per example
  std::vector<std::uint64_t> legal;

  std::size_t size() const { return groups.size(); }
  const float* targetsOf(std::size_t e) const { return targets.data() + e * targetCount; }
  void denseFeatures(std::size_t e, std::span<float> out) const {
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t k = rowStart[e]; k < rowStart[e + 1]; ++k) out[positions[k]] = values[k];
  }
};

// Appends the examples of one file; throws on a file of another layout or a cut record.
inline void readExamples(const std::string& path, ExampleSet& set) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + path);
  std::vector<unsigned char> bytes;
  unsigned char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);

  std::size_t at = 0;
  auto take = [&](void* out, std::size_t size) {
    if (at + size > bytes.size()) throw std::runtime_error(path + ": cut short");
    std::memcpy(out, bytes.data() + at, size);
    at += size;
  };
  char magic[4];
  take(magic, 4);
  if (std::memcmp(magic, kMagic, 4) != 0) throw std::runtime_error(path + ": not an example file");
  std::uint32_t features = 0, targets = 0;
  take(&features, 4);
  take(&targets, 4);
  if (set.size() == 0 && set.featureCount == 0) {
    set.featureCount = features;
    set.targetCount = targets;
  } else if (features != set.featureCount || targets != set.targetCount) {
    throw std::runtime_error(path + ": layout differs from the other files");
  }
  std::vector<float> t(targets);
  while (at < bytes.size()) {
    std::uint32_t group = 0;
    std::uint16_t nonzeros = 0;
    take(&group, 4);
    take(&nonzeros, 2);
    const std::size_t base = set.positions.size();
    set.positions.resize(base + nonzeros);
    set.values.resize(base + nonzeros);
    take(set.positions.data() + base, 2u * nonzeros);
    take(set.values.data() + base, 4u * nonzeros);
    for (std::size_t k = base; k < base + nonzeros; ++k) {
      if (set.positions[k] >= features) throw std::runtime_error(path + ": feature out of range");
    }
    take(t.data(), 4u * targets);
    std::uint64_t legal = 0;
    take(&legal, 8);
    set.groups.push_back(group);
    set.rowStart.push_back(set.positions.size());
    set.targets.insert(set.targets.end(), t.begin(), t.end());
    set.legal.push_back(legal);
  }
}

}  // namespace vellisar::training
