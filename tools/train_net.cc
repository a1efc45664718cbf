// Trains one of the Master level's nets on the examples of make_training_data and writes it as a
// model file the game reads (relu hidden layers, a linear last layer, input-major weights so that
// the game's forward pass skips the many zero features).
//
//   train_net --kind hand|play|world --data DIR [--data DIR...] --out FILE [--hidden 192,96]
//             [--epochs 10] [--batch 512] [--lr 0.002] [--seed 1] [--threads 4] [--holdout 20]
//             [--init MODEL] [--weight-decay 0] [--calibrate-made on|off]
//             [--calibrate-weights examples|tenths]
//
// --init starts from the weights of a model file (its layer widths replace --hidden); with
// --epochs 0 the model is only measured, on every example when --holdout is 1, and no file is
// written. --calibrate-made on fits a scale and offset of the made chance's logit to the
// validation examples after training and folds them into the last layer (hand and world nets);
// with --epochs 0 and --init it only does that, so a net can be calibrated on fresh deals played
// by its own files. --calibrate-weights tenths makes every tenth of the uncalibrated chance weigh
// alike in that fit, so that the few middling chances count as much as the many near 0 and 1.
//
// Reads every DIR/KIND-*.vtd of every DIR given. The examples of every deal whose number is a
// multiple of --holdout are held out for validation; the epoch with the lowest validation loss is
// the one written. Minibatch Adam (with decoupled weight decay on the weights, not the biases, when
// --weight-decay is above 0) with a cosine learning-rate decay; the gradient of each batch is
// shared out over the threads. Losses: squared error on the values (points / 300), logistic loss on
// the made flag, and for the play net the cross-entropy of a softmax over the legal move codes.
#include <algorithm>
#include <array>
#include <barrier>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "players/dense_network.h"
#include "players/model_bundle.h"
#include "players/model_writer.h"
#include "tools/training_data.h"

namespace vellisar {
namespace {

constexpr const char* kUsage =
    "usage: train_net --kind hand|play|world --data DIR [--data DIR...] --out FILE\n"
    "                 [--hidden W1,W2,...]\n"
    "                 [--epochs N] [--batch N] [--lr X] [--seed N] [--threads N] [--holdout N]\n"
    "                 [--init MODEL] [--weight-decay X] [--calibrate-made on|off]\n"
    "                 [--calibrate-weights examples|tenths]\n";

enum class Kind { hand, play, world };

// Squared errors of values on the scale of points / 300 are small next to a logistic loss; this
// weight gives both gradients a similar size.
constexpr double kValueWeight = 4.0;
constexpr int kMoveCodes = 48;

struct Options {
  Kind kind = Kind::hand;
  std::vector<std::string> data;
  std::string out;
  std::vector<std::uint32_t> hidden{192, 96};
  int epochs = 10;
  int batch = 512;
  double lr = 0.002;
  std::uint32_t seed = 1;
  int threads = 4;
  std::uint32_t holdout = 20;
  std::string init;
  double weightDecay = 0;
  bool calibrate = false;
  bool calibrateByTenths = false;
};

const char* kindName(Kind k) {
  switch (k) {
    case Kind::hand:
      return "hand";
    case Kind::play:
      return "play";
    case Kind::world:
      return "world";
  }
  return "";
}

std::uint32_t outputCount(Kind k) {
  switch (k) {
    case Kind::hand:
      return kHandOutputCount;
    case Kind::play:
      return kPlayOutputCount;
    case Kind::world:
      return kWorldOutputCount;
  }
  return 0;
}

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The tenth of predicted chance that the calibration report and the weighted fit share; a chance
// that is not a number counts in the lowest tenth rather than indexing anywhere.
int tenthOf(double p) { return p >= 0 ? std::min(9, static_cast<int>(p * 10)) : 0; }

// log(1 + e^x) without overflow.
double softplus(double x) { return x > 30 ? x : std::log1p(std::exp(x)); }

// Weights are input-major, as written to the file: the weight from input i to output o is at
// i x outputs + o.
struct Layer {
  std::uint32_t inputs = 0;
  std::uint32_t outputs = 0;
  std::vector<float> weights;
  std::vector<float> biases;
  bool relu = true;
};

struct Net {
  std::vector<Layer> layers;

  std::size_t parameterCount() const {
    std::size_t n = 0;
    for (const Layer& l : layers) n += l.weights.size() + l.biases.size();
    return n;
  }
};

// One thread's buffers for a forward and backward pass.
struct Workspace {
  std::vector<std::vector<float>> activations;  // per layer: its outputs after the activation
  std::vector<std::vector<float>> deltas;       // per layer: the loss gradient of its sums
  std::vector<float> gradient;                  // all parameters, in Net order
  std::vector<std::size_t> offsets;             // where each layer's parameters start in it
  double loss = 0;

  explicit Workspace(const Net& net) : gradient(net.parameterCount()) {
    std::size_t at = 0;
    for (const Layer& l : net.layers) {
      activations.emplace_back(l.outputs);
      deltas.emplace_back(l.outputs);
      offsets.push_back(at);
      at += l.weights.size() + l.biases.size();
    }
  }
};

void forward(const Net& net, const training::ExampleSet& set, std::size_t e, Workspace& w) {
  for (std::size_t j = 0; j < net.layers.size(); ++j) {
    const Layer& l = net.layers[j];
    std::vector<float>& out = w.activations[j];
    std::copy(l.biases.begin(), l.biases.end(), out.begin());
    auto addRow = [&](std::size_t i, float x) {
      const float* row = l.weights.data() + i * l.outputs;
      for (std::uint32_t o = 0; o < l.outputs; ++o) out[o] += x * row[o];
    };
    if (j == 0) {
      for (std::size_t k = set.rowStart[e]; k < set.rowStart[e + 1]; ++k)
        addRow(set.positions[k], set.values[k]);
    } else {
      const std::vector<float>& in = w.activations[j - 1];
      for (std::uint32_t i = 0; i < l.inputs; ++i) {
        if (in[i] != 0.0f) addRow(i, in[i]);
      }
    }
    if (l.relu) {
      for (float& v : out) v = std::max(v, 0.0f);
    }
  }
}

// The loss of the last layer's outputs and its gradient, into the last delta.
double outputLoss(Kind kind, const float* y, const training::ExampleSet& set, std::size_t e,
                  float* d) {
  const float* t = set.targetsOf(e);
  double loss = 0;
  auto value = [&](int j, double target) {
    const double diff = y[j] - target;
    loss += kValueWeight * diff * diff;
    d[j] = static_cast<float>(2 * kValueWeight * diff);
  };
  auto made = [&](int j, double target) {
    loss += softplus(y[j]) - target * y[j];
    d[j] = static_cast<float>(logistic(y[j]) - target);
  };
  switch (kind) {
    case Kind::hand:
      value(0, t[0]);
      made(1, t[1]);
      break;
    case Kind::world:
      for (int j = 0; j < 3; ++j) value(j, t[j]);
      made(3, t[3]);
      break;
    case Kind::play: {
      const std::uint64_t legal = set.legal[e];
      double top = -1e30;
      for (int c = 0; c < kMoveCodes; ++c) {
        if (legal >> c & 1) top = std::max(top, double{y[c]});
      }
      double sum = 0;
      for (int c = 0; c < kMoveCodes; ++c) {
        if (legal >> c & 1) sum += std::exp(y[c] - top);
      }
      const int label = static_cast<int>(t[0]);
      for (std::uint32_t c = 0; c < kPlayOutputCount; ++c) {
        const bool isLegal = c < kMoveCodes && (legal >> c & 1);
        const double p = isLegal ? std::exp(y[c] - top) / sum : 0.0;
        d[c] = static_cast<float>(p - (static_cast<int>(c) == label ? 1.0 : 0.0));
        if (static_cast<int>(c) == label) loss += -std::log(std::max(p, 1e-12));
      }
      break;
    }
  }
  return loss;
}

void backward(const Net& net, const training::ExampleSet& set, std::size_t e, Workspace& w) {
  for (std::size_t j = net.layers.size(); j-- > 0;) {
    const Layer& l = net.layers[j];
    const std::vector<float>& delta = w.deltas[j];
    float* gw = w.gradient.data() + w.offsets[j];
    float* gb = gw + l.weights.size();
    for (std::uint32_t o = 0; o < l.outputs; ++o) gb[o] += delta[o];
    auto addRow = [&](std::size_t i, float x) {
      float* row = gw + i * l.outputs;
      for (std::uint32_t o = 0; o < l.outputs; ++o) row[o] += x * delta[o];
    };
    if (j == 0) {
      for (std::size_t k = set.rowStart[e]; k < set.rowStart[e + 1]; ++k)
        addRow(set.positions[k], set.values[k]);
      continue;
    }
    const std::vector<float>& in = w.activations[j - 1];
    std::vector<float>& below = w.deltas[j - 1];
    for (std::uint32_t i = 0; i < l.inputs; ++i) {
      // Relu below: no gradient through an output that was cut to 0.
      if (in[i] == 0.0f) {
        below[i] = 0.0f;
        continue;
      }
      addRow(i, in[i]);
      const float* row = l.weights.data() + i * l.outputs;
      float s = 0;
      for (std::uint32_t o = 0; o < l.outputs; ++o) s += row[o] * delta[o];
      below[i] = s;
    }
  }
}

Net initialNet(const Options& options, const training::ExampleSet& set, std::mt19937& rng) {
  std::vector<std::uint32_t> widths{set.featureCount};
  widths.insert(widths.end(), options.hidden.begin(), options.hidden.end());
  widths.push_back(outputCount(options.kind));
  // A feature that is never set in the data would keep its random first-layer row, and would
  // shift the net arbitrarily the first time the game does set it.
  std::vector<bool> seen(set.featureCount);
  for (std::uint16_t p : set.positions) seen[p] = true;

  Net net;
  for (std::size_t j = 0; j + 1 < widths.size(); ++j) {
    Layer l;
    l.inputs = widths[j];
    l.outputs = widths[j + 1];
    l.relu = j + 2 < widths.size();
    const double scale = l.relu ? std::sqrt(2.0 / l.inputs) : 0.5 / std::sqrt(double(l.inputs));
    std::normal_distribution<float> normal(0.0f, static_cast<float>(scale));
    l.weights.resize(std::size_t{l.inputs} * l.outputs);
    for (std::uint32_t i = 0; i < l.inputs; ++i) {
      for (std::uint32_t o = 0; o < l.outputs; ++o) {
        const bool live = j != 0 || seen[i];
        // The play net's outputs beyond the move codes are never read.
        const bool unused = options.kind == Kind::play && !l.relu && o >= kMoveCodes;
        l.weights[std::size_t{i} * l.outputs + o] = live && !unused ? normal(rng) : 0.0f;
      }
    }
    l.biases.assign(l.outputs, 0.0f);
    net.layers.push_back(std::move(l));
  }
  return net;
}

// Validation figures, accumulated over examples.
struct Metrics {
  double loss = 0;
  double count = 0;
  // The made flag (hand and world nets).
  double logLoss = 0, correct = 0, brier = 0;
  std::array<double, 10> binCount{}, binPredicted{}, binMade{};
  // Values in points: all outputs, and those of seats other than the declarer (world net).
  double valueError = 0, valueCount = 0, otherError = 0, otherCount = 0;
  // Play net.
  double top1 = 0, uniformTop1 = 0;
};

// The world layout's relative declarer seat (positions 160-162), so value errors can be split.
int relativeDeclarer(const training::ExampleSet& set, std::size_t e) {
  for (std::size_t k = set.rowStart[e]; k < set.rowStart[e + 1]; ++k) {
    if (set.positions[k] >= 160 && set.positions[k] <= 162) return set.positions[k] - 160;
  }
  return -1;
}

void measure(Kind kind, const float* y, const training::ExampleSet& set, std::size_t e, double loss,
             Metrics& m) {
  const float* t = set.targetsOf(e);
  m.loss += loss;
  m.count += 1;
  auto made = [&](int j, double target) {
    const double p = logistic(y[j]);
    m.logLoss += softplus(y[j]) - target * y[j];
    m.correct += (p >= 0.5) == (target > 0.5);
    m.brier += (p - target) * (p - target);
    const int bin = tenthOf(p);
    m.binCount[bin] += 1;
    m.binPredicted[bin] += p;
    m.binMade[bin] += target;
  };
  switch (kind) {
    case Kind::hand:
      m.valueError += std::abs(y[0] - t[0]) * 300;
      m.valueCount += 1;
      made(1, t[1]);
      break;
    case Kind::world: {
      const int declarer = relativeDeclarer(set, e);
      for (int j = 0; j < 3; ++j) {
        const double err = std::abs(y[j] - t[j]) * 300;
        m.valueError += err;
        m.valueCount += 1;
        if (j != declarer) {
          m.otherError += err;
          m.otherCount += 1;
        }
      }
      made(3, t[3]);
      break;
    }
    case Kind::play: {
      const std::uint64_t legal = set.legal[e];
      int best = -1;
      for (int c = 0; c < kMoveCodes; ++c) {
        if ((legal >> c & 1) && (best < 0 || y[c] > y[best])) best = c;
      }
      m.top1 += best == static_cast<int>(t[0]);
      m.uniformTop1 += 1.0 / std::max(1, std::popcount(legal));
      break;
    }
  }
}

std::string report(Kind kind, const Metrics& m) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(4);
  s << "loss " << m.loss / m.count;
  if (kind == Kind::play) {
    s << " top1 " << m.top1 / m.count << " (uniform " << m.uniformTop1 / m.count << ")";
    return s.str();
  }
  s << " made: logloss " << m.logLoss / m.count << " accuracy " << m.correct / m.count << " brier "
    << m.brier / m.count;
  s.precision(2);
  s << " | points MAE " << m.valueError / m.valueCount;
  if (kind == Kind::world) s << " (non-declarer seats " << m.otherError / m.otherCount << ")";
  return s.str();
}

std::string calibration(const Metrics& m) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(3);
  s << "calibration (bin: count, mean chance, made share):";
  for (int b = 0; b < 10; ++b) {
    if (m.binCount[b] == 0) continue;
    s << "\n  " << b / 10.0 << "-" << (b + 1) / 10.0 << ": " << static_cast<long>(m.binCount[b])
      << ", " << m.binPredicted[b] / m.binCount[b] << ", " << m.binMade[b] / m.binCount[b];
  }
  return s.str();
}

Metrics evaluate(const Options& options, const Net& net, const training::ExampleSet& set,
                 const std::vector<std::size_t>& examples) {
  const int threads = options.threads;
  std::vector<Metrics> parts(threads);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      Workspace w(net);
      for (std::size_t n = k; n < examples.size(); n += threads) {
        const std::size_t e = examples[n];
        forward(net, set, e, w);
        const float* y = w.activations.back().data();
        const double loss = outputLoss(options.kind, y, set, e, w.deltas.back().data());
        measure(options.kind, y, set, e, loss, parts[k]);
      }
    });
  }
  for (auto& t : pool) t.join();
  Metrics all;
  for (const Metrics& p : parts) {
    all.loss += p.loss;
    all.count += p.count;
    all.logLoss += p.logLoss;
    all.correct += p.correct;
    all.brier += p.brier;
    all.valueError += p.valueError;
    all.valueCount += p.valueCount;
    all.otherError += p.otherError;
    all.otherCount += p.otherCount;
    all.top1 += p.top1;
    all.uniformTop1 += p.uniformTop1;
    for (int b = 0; b < 10; ++b) {
      all.binCount[b] += p.binCount[b];
      all.binPredicted[b] += p.binPredicted[b];
      all.binMade[b] += p.binMade[b];
    }
  }
  return all;
}

struct Adam {
  std::vector<float> m, v;
  long step = 0;
  explicit Adam(std::size_t n) : m(n), v(n) {}
};

// One epoch of minibatches over the training examples. Each thread computes the gradient of its
// share of a batch; then each thread adds up and applies one slice of the parameters.
double trainEpoch(const Options& options, Net& net, const training::ExampleSet& set,
                  const std::vector<std::size_t>& order, Adam& adam, long totalSteps) {
  const int threads = options.threads;
  const std::size_t batches = (order.size() + options.batch - 1) / options.batch;
  const std::size_t parameters = net.parameterCount();
  std::vector<Workspace> spaces;
  for (int k = 0; k < threads; ++k) spaces.emplace_back(net);
  std::vector<float*> weights;
  std::vector<std::size_t> sizes;
  for (Layer& l : net.layers) {
    weights.push_back(l.weights.data());
    sizes.push_back(l.weights.size());
    weights.push_back(l.biases.data());
    sizes.push_back(l.biases.size());
  }
  // Parameter p lives in block b at p - start[b].
  std::vector<std::size_t> start{0};
  for (std::size_t s : sizes) start.push_back(start.back() + s);

  std::barrier sync(threads);
  const long firstStep = adam.step;
  auto work = [&](int k) {
    Workspace& w = spaces[k];
    for (std::size_t b = 0; b < batches; ++b) {
      const std::size_t from = b * options.batch;
      const std::size_t to = std::min(order.size(), from + options.batch);
      std::fill(w.gradient.begin(), w.gradient.end(), 0.0f);
      for (std::size_t n = from + k; n < to; n += threads) {
        const std::size_t e = order[n];
        forward(net, set, e, w);
        w.loss +=
            outputLoss(options.kind, w.activations.back().data(), set, e, w.deltas.back().data());
        backward(net, set, e, w);
      }
      sync.arrive_and_wait();

      const long step = firstStep + static_cast<long>(b) + 1;
      const double progress = std::min(1.0, static_cast<double>(step) / totalSteps);
      const double warm = std::min(1.0, step / 200.0);
      const double lr =
          options.lr * warm * (0.02 + 0.98 * 0.5 * (1 + std::cos(std::numbers::pi * progress)));
      const double beta1 = 0.9, beta2 = 0.999;
      const double c1 = 1 - std::pow(beta1, static_cast<double>(step));
      const double c2 = 1 - std::pow(beta2, static_cast<double>(step));
      const double scale = 1.0 / static_cast<double>(to - from);
      const std::size_t sliceFrom = parameters * k / threads;
      const std::size_t sliceTo = parameters * (k + 1) / threads;
      std::size_t block = static_cast<std::size_t>(
          std::upper_bound(start.begin(), start.end(), sliceFrom) - start.begin() - 1);
      for (std::size_t p = sliceFrom; p < sliceTo; ++p) {
        while (p >= start[block + 1]) ++block;
        double g = 0;
        for (const Workspace& s : spaces) g += s.gradient[p];
        g *= scale;
        adam.m[p] = static_cast<float>(beta1 * adam.m[p] + (1 - beta1) * g);
        adam.v[p] = static_cast<float>(beta2 * adam.v[p] + (1 - beta2) * g * g);
        float& x = weights[block][p - start[block]];
        double update = lr * (adam.m[p] / c1) / (std::sqrt(adam.v[p] / c2) + 1e-8);
        // Blocks alternate weights and biases; only weights decay.
        if (block % 2 == 0) update += lr * options.weightDecay * x;
        x -= static_cast<float>(update);
      }
      sync.arrive_and_wait();
    }
  };
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) pool.emplace_back(work, k);
  for (auto& t : pool) t.join();
  adam.step += static_cast<long>(batches);
  double loss = 0;
  for (const Workspace& w : spaces) loss += w.loss;
  return loss / static_cast<double>(order.size());
}

// Fits a scale and an offset of the made logit (hand output 1, world output 3) to the given
// examples by Newton's method on the logistic loss, and folds them into the last layer, so that
// the file stays an ordinary net. Returns the two numbers.
std::pair<double, double> calibrateMade(const Options& options, Net& net,
                                        const training::ExampleSet& set,
                                        const std::vector<std::size_t>& examples) {
  const std::uint32_t j = options.kind == Kind::hand ? 1 : 3;
  std::vector<double> z, t;
  {
    Workspace w(net);
    for (std::size_t e : examples) {
      forward(net, set, e, w);
      z.push_back(w.activations.back()[j]);
      t.push_back(set.targetsOf(e)[j]);
    }
  }
  std::vector<double> weight(z.size(), 1.0);
  if (options.calibrateByTenths) {
    std::vector<int> tenth(z.size());
    std::array<std::size_t, 10> counts{};
    for (std::size_t k = 0; k < z.size(); ++k) ++counts[tenth[k] = tenthOf(logistic(z[k]))];
    for (std::size_t k = 0; k < z.size(); ++k) {
      weight[k] = static_cast<double>(z.size()) / (10.0 * static_cast<double>(counts[tenth[k]]));
    }
  }
  double a = 1, b = 0;
  for (int step = 0; step < 50; ++step) {
    // Gradient and Hessian of the summed loss in (a, b).
    double ga = 0, gb = 0, haa = 0, hab = 0, hbb = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
      const double p = logistic(a * z[k] + b);
      const double r = weight[k] * (p - t[k]), c = weight[k] * p * (1 - p);
      ga += r * z[k];
      gb += r;
      haa += c * z[k] * z[k];
      hab += c * z[k];
      hbb += c;
    }
    const double det = haa * hbb - hab * hab;
    if (!(det > 0)) break;
    const double da = (hbb * ga - hab * gb) / det, db = (haa * gb - hab * ga) / det;
    a -= da;
    b -= db;
    if (std::abs(da) < 1e-9 && std::abs(db) < 1e-9) break;
  }
  Layer& last = net.layers.back();
  for (std::uint32_t i = 0; i < last.inputs; ++i) {
    float& weight = last.weights[std::size_t{i} * last.outputs + j];
    weight = static_cast<float>(a * weight);
  }
  last.biases[j] = static_cast<float>(a * last.biases[j] + b);
  return {a, b};
}

// The trainer's form of a model file written by this program (input-major, relu hidden layers).
Net netOfFile(const std::string& path, const training::ExampleSet& set, Kind kind) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.eof() && !in) throw std::runtime_error("cannot read " + path);
  const NeuralNet file = NeuralNet::fromBytes(bytes);
  Net net;
  for (std::size_t j = 0; j < file.layers().size(); ++j) {
    const DenseLayer& d = file.layers()[j];
    const bool last = j + 1 == file.layers().size();
    if (!d.inputMajor() || d.residual() ||
        d.activation() != (last ? Activation::linear : Activation::relu)) {
      throw std::runtime_error(path + ": not a layout this trainer writes");
    }
    net.layers.push_back({d.inputs(), d.outputs(), d.weights(), d.biases(), !last});
  }
  if (net.layers.front().inputs != set.featureCount ||
      net.layers.back().outputs != outputCount(kind))
    throw std::runtime_error(path + ": does not fit the examples");
  return net;
}

NeuralNet toNeuralNet(const Net& net) {
  std::vector<DenseLayer> layers;
  for (const Layer& l : net.layers) {
    layers.emplace_back(l.inputs, l.outputs, l.weights, l.biases,
                        l.relu ? Activation::relu : Activation::linear, false, true);
  }
  return NeuralNet(std::move(layers));
}

// Reads the written file back through the game's loader and model wrapper and compares its
// outputs with the trainer's on validation examples; returns the largest difference.
double checkWrittenFile(const Options& options, const Net& net, const training::ExampleSet& set,
                        const std::vector<std::size_t>& examples) {
  std::ifstream in(options.out, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  NeuralNet loaded = NeuralNet::fromBytes(bytes);
  std::optional<PlayModel> play;
  std::optional<HandModel> hand;
  std::optional<WorldModel> world;
  switch (options.kind) {
    case Kind::play:
      play.emplace(std::move(loaded));
      break;
    case Kind::hand:
      hand.emplace(std::move(loaded));
      break;
    case Kind::world:
      world.emplace(std::move(loaded));
      break;
  }
  Workspace w(net);
  std::vector<float> features(set.featureCount);
  std::array<float, kWorldOutputCount> worldOut{};
  double worst = 0;
  const std::uint32_t outputs = outputCount(options.kind);
  for (std::size_t n = 0; n < std::min<std::size_t>(examples.size(), 2000); ++n) {
    const std::size_t e = examples[n];
    set.denseFeatures(e, features);
    std::span<const float> game;
    if (play) {
      game = play->run(features);
    } else if (hand) {
      game = hand->run(features);
    } else {
      world->net().forward(features, worldOut);
      game = worldOut;
    }
    forward(net, set, e, w);
    for (std::uint32_t o = 0; o < outputs; ++o)
      worst = std::max(worst, double{std::abs(game[o] - w.activations.back()[o])});
  }
  return worst;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const std::string value = argv[i + 1];
    try {
      if (arg == "--kind") {
        if (value == "hand") {
          o.kind = Kind::hand;
        } else if (value == "play") {
          o.kind = Kind::play;
        } else if (value == "world") {
          o.kind = Kind::world;
        } else {
          return std::nullopt;
        }
      } else if (arg == "--data") {
        o.data.push_back(value);
      } else if (arg == "--out") {
        o.out = value;
      } else if (arg == "--hidden") {
        o.hidden.clear();
        std::istringstream in(value);
        std::string width;
        while (std::getline(in, width, ',')) o.hidden.push_back(std::stoul(width));
      } else if (arg == "--epochs") {
        o.epochs = std::stoi(value);
      } else if (arg == "--batch") {
        o.batch = std::stoi(value);
      } else if (arg == "--lr") {
        o.lr = std::stod(value);
      } else if (arg == "--seed") {
        o.seed = static_cast<std::uint32_t>(std::stoul(value));
      } else if (arg == "--threads") {
        o.threads = std::stoi(value);
      } else if (arg == "--holdout") {
        o.holdout = static_cast<std::uint32_t>(std::stoul(value));
      } else if (arg == "--init") {
        o.init = value;
      } else if (arg == "--weight-decay") {
        o.weightDecay = std::stod(value);
      } else if (arg == "--calibrate-made") {
        if (value != "on" && value != "off") return std::nullopt;
        o.calibrate = value == "on";
      } else if (arg == "--calibrate-weights") {
        if (value != "examples" && value != "tenths") return std::nullopt;
        o.calibrateByTenths = value == "tenths";
      } else {
        return std::nullopt;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  const bool fromInit = o.epochs == 0 && !o.init.empty();
  const bool measureOnly = fromInit && !o.calibrate;
  if (argc % 2 == 0 || o.data.empty() || (o.out.empty() && !measureOnly) ||
      (o.epochs < 1 && !fromInit) || o.batch < 1 || o.threads < 1 || o.holdout < 1 ||
      !(o.weightDecay >= 0) || (o.holdout < 2 && !fromInit) ||
      (o.calibrate && o.kind == Kind::play)) {
    return std::nullopt;
  }
  return o;
}

int run(int argc, char** argv) {
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) {
    std::cerr << kUsage;
    return 2;
  }
  const Options& options = *parsed;
  training::ExampleSet set;
  std::vector<std::string> files;
  const std::string prefix = std::string(kindName(options.kind)) + "-";
  for (const std::string& dir : options.data) {
    const std::size_t before = files.size();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(".vtd"))
        files.push_back(entry.path().string());
    }
    if (files.size() == before) {
      std::cerr << "no " << prefix << "*.vtd files in " << dir << "\n";
      return 1;
    }
    std::sort(files.begin() + static_cast<std::ptrdiff_t>(before), files.end());
  }
  for (const std::string& f : files) training::readExamples(f, set);

  std::vector<std::size_t> train, validation;
  for (std::size_t e = 0; e < set.size(); ++e)
    (set.groups[e] % options.holdout == 0 ? validation : train).push_back(e);
  std::cout << kindName(options.kind) << ": " << files.size() << " files, " << set.size()
            << " examples (" << train.size() << " training, " << validation.size()
            << " validation)\n";

  std::mt19937 rng(options.seed);
  Net net = options.init.empty() ? initialNet(options, set, rng)
                                 : netOfFile(options.init, set, options.kind);
  std::cout << "net " << set.featureCount;
  for (const Layer& l : net.layers) std::cout << " -> " << l.outputs;
  std::cout << ", " << net.parameterCount() << " parameters\n" << std::flush;

  if (options.epochs == 0) {
    const Metrics m = evaluate(options, net, set, validation);
    std::cout << options.init << ": " << report(options.kind, m) << "\n";
    if (options.kind != Kind::play) std::cout << calibration(m) << "\n";
    if (!options.calibrate) return 0;
  }

  Adam adam(net.parameterCount());
  const long stepsPerEpoch = static_cast<long>((train.size() + options.batch - 1) / options.batch);
  Net best = net;
  double bestLoss = INFINITY;
  Metrics bestMetrics;
  int bestEpoch = 0;
  for (int epoch = 1; epoch <= options.epochs; ++epoch) {
    std::shuffle(train.begin(), train.end(), rng);
    const double trainLoss =
        trainEpoch(options, net, set, train, adam, stepsPerEpoch * options.epochs);
    const Metrics m = evaluate(options, net, set, validation);
    std::cout << "epoch " << epoch << " training loss " << trainLoss << " | validation "
              << report(options.kind, m) << "\n"
              << std::flush;
    if (m.loss / m.count < bestLoss) {
      bestLoss = m.loss / m.count;
      best = net;
      bestMetrics = m;
      bestEpoch = epoch;
    }
  }

  if (options.calibrate) {
    const auto [a, b] = calibrateMade(options, best, set, validation);
    bestMetrics = evaluate(options, best, set, validation);
    std::cout << "made logit x " << a << " + " << b << " (fitted on the validation examples)\n";
  }
  const std::vector<std::uint8_t> bytes = writeModelFile(toNeuralNet(best));
  {
    std::ofstream out(options.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "cannot write " << options.out << "\n";
      return 1;
    }
  }
  std::cout << (options.epochs == 0 ? "calibrated" : "best epoch " + std::to_string(bestEpoch))
            << ": " << report(options.kind, bestMetrics) << "\n";
  if (options.kind != Kind::play) std::cout << calibration(bestMetrics) << "\n";
  const double difference = checkWrittenFile(options, best, set, validation);
  std::cout << "wrote " << options.out << " (" << bytes.size()
            << " bytes); the game's forward pass differs from the trainer's by at most "
            << difference << "\n";
  return 0;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) {
  try {
    return vellisar::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "train_net: " << e.what() << "\n";
    return 1;
  }
}
