// The model files the application ships in assets/models, read the way the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/agreements.h"
#include "game/card.h"
#include "players/dense_network.h"
#include "players/feature_encoders.h"
#include "players/model_bundle.h"

namespace vellisar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes shippedModel(const std::string& name) {
  const auto path = std::filesystem::path(VELLISAR_SOURCE_DIR) / "assets" / "models" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << path;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShippedModelsTest, EveryFileLoadsWithTheShapeItsWrapperChecks) {
  struct Case {
    const char* file;
    std::uint32_t inputs;
    std::uint32_t outputs;
  };
  const Case cases[] = {{"play.bin", kPlayFeatureCount, kPlayOutputCount},
                        {"hand.bin", kHandFeatureCount, kHandOutputCount},
                        {"world.bin", kWorldFeatureCount, kWorldOutputCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = shippedModel(c.file);
    EXPECT_LT(bytes.size(), 4u << 20);
    const NeuralNet net = NeuralNet::fromBytes(bytes);
    EXPECT_EQ(net.inputCount(), c.inputs);
    EXPECT_EQ(net.outputCount(), c.outputs);
    // Relu hidden layers and a linear output, the outputs being logits and scaled points.
    for (std::size_t j = 0; j < net.layers().size(); ++j) {
      const bool last = j + 1 == net.layers().size();
      EXPECT_EQ(net.layers()[j].activation(), last ? Activation::linear : Activation::relu);
    }
  }
  EXPECT_NO_THROW(PlayModel(NeuralNet::fromBytes(shippedModel("play.bin"))));
  EXPECT_NO_THROW(HandModel(NeuralNet::fromBytes(shippedModel("hand.bin"))));
  EXPECT_NO_THROW(WorldModel(NeuralNet::fromBytes(shippedModel("world.bin"))));

  const Bytes hand = shippedModel("hand.bin");
  const Bytes play = shippedModel("play.bin");
  const Bytes world = shippedModel("world.bin");
  ModelBundle bundle = ModelBundle::load(hand, play, world);
  EXPECT_NE(bundle.world(), nullptr);
}

struct HandVerdict {
  double logit = 0;  // of the chance, which saturates near 1 for a strong hand
  double points = 0;

  double chance() const { return 1.0 / (1.0 + std::exp(-logit)); }
};

// The hand net's verdict as the Master's bidding asks for it: the seat as declarer, no hidden
// game, nobody on the barrel, classic agreements.
HandVerdict judge(HandModel& model, const std::vector<Card>& cards, Points contract,
                  Points currentHigh) {
  std::optional<Suit> marriage;
  for (Suit s : kSuits) {
    const bool king = std::ranges::find(cards, Card{s, Rank::king}) != cards.end();
    const bool queen = std::ranges::find(cards, Card{s, Rank::queen}) != cards.end();
    if (king && queen && (!marriage || marriageValue(s) > marriageValue(*marriage))) marriage = s;
  }
  HandFeatures h;
  h.marriageSuit = marriage;
  h.contract = contract;
  h.currentHigh = currentHigh;
  h.hand = cards;
  std::vector<float> features(kHandFeatureCount);
  FeatureWriter writer = FeatureWriter::cleared(features);
  HandEncoder::encode(writer, h);
  const auto out = model.run(features);
  return {out[1], out[0] * 300.0};
}

TEST(ShippedModelsTest, HandNetRanksHandsAndContractsSensibly) {
  HandModel model(NeuralNet::fromBytes(shippedModel("hand.bin")));
  using enum Suit;
  using enum Rank;
  // Both high marriages, three aces and two tens: this hand makes a high contract.
  const std::vector<Card> strong{{hearts, ace}, {hearts, ten},   {hearts, king}, {hearts, queen},
                                 {diamonds, king}, {diamonds, queen}, {spades, ace}, {clubs, ace}};
  // No ace, no ten, no marriage.
  const std::vector<Card> weak{{hearts, nine},   {hearts, jack}, {spades, nine}, {spades, queen},
                               {clubs, jack},    {clubs, king},  {diamonds, nine}};

  const HandVerdict atMinimum = judge(model, strong, 100, 100);
  const HandVerdict weakAtMinimum = judge(model, weak, 100, 0);
  EXPECT_GT(atMinimum.chance(), 0.8);
  EXPECT_LT(weakAtMinimum.chance(), 0.22);
  EXPECT_GT(atMinimum.points, weakAtMinimum.points);

  // The chance falls as the contract climbs, over the whole range the hand can back.
  double previous = atMinimum.logit;
  for (Points contract = 140; contract <= 300; contract += 40) {
    SCOPED_TRACE(contract);
    const double logit = judge(model, strong, contract, contract).logit;
    EXPECT_LT(logit, previous);
    previous = logit;
  }
}

}  // namespace
}  // namespace vellisar
