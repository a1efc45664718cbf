/*
 * Tests which shapes the three models accept, the order in which a bundle's files are refused, and
 * the reuse of the output buffer. Small random nets stand in for trained ones, and refusal turns
 * the outcome of a load into text, so that whole messages can be compared in tables.
 */
#include "players/model_bundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "players/model_writer.h"
#include "players/random_net.h"

namespace vellisar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The shape checks see the first layer's inputs and the last layer's outputs, so the hidden layer
// of 8 has no effect on them.
Bytes netFile(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t seed = 1) {
  return writeModelFile(randomNet({inputs, 8, outputs}, false, seed));
}

// Exceptions of another type are not caught here and fail the test. The text for success matches
// no expected message, so a wrongly accepted net shows up as a mismatch.
std::string refusal(const std::function<void()>& build) {
  try {
    build();
  } catch (const ModelFormatException& e) {
    return e.message();
  }
  return "(accepted)";
}

TEST(ModelBundleTest, EachModelChecksItsShapeInputsFirst) {
  struct Case {
    const char* name;
    std::function<void()> build;
    std::string message;
  };
  // The input cases miss the feature count by a few, such as 300 for 304, and the output cases
  // have the right inputs, since a wrong input count would be reported first. The case with 300
  // inputs and 51 outputs is wrong in both and pins that order.
  const Case cases[] = {
      {"play inputs",
       [] {
         PlayModel(randomNet({300, 52}, false, 1));
       },
       "play net takes 300 inputs, but the encoder produces 304"},
      {"play inputs before outputs",
       [] {
         PlayModel(randomNet({300, 51}, false, 1));
       },
       "play net takes 300 inputs, but the encoder produces 304"},
      {"play outputs",
       [] {
         PlayModel(randomNet({304, 48}, false, 1));
       },
       "play net has 48 outputs, expected 52"},
      {"hand inputs",
       [] {
         HandModel(randomNet({131, 2}, false, 1));
       },
       "hand net takes 131 inputs, but the encoder produces 130"},
      {"hand outputs",
       [] {
         HandModel(randomNet({130, 3}, false, 1));
       },
       "hand net has 3 outputs, expected 2"},
      {"world inputs",
       [] {
         WorldModel(randomNet({196, 4}, false, 1));
       },
       "world net takes 196 inputs, but the encoder produces 197"},
      {"world outputs",
       [] {
         WorldModel(randomNet({197, 3}, false, 1));
       },
       "world net has 3 outputs, expected 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.build), c.message) << c.name;
}

TEST(ModelBundleTest, LoadReportsTheFirstBadFileInPlayHandWorldOrder) {
  const Bytes play = netFile(304, 52);
  const Bytes hand = netFile(130, 2);
  const Bytes world = netFile(197, 4);
  const Bytes garbage = {1, 2, 3};
  const Bytes wrongHand = netFile(130, 3);
  struct Case {
    const char* name;
    Bytes hand;
    Bytes play;
    std::optional<Bytes> world;
    std::string message;
  };
  // In the first row both hand and play are bad, and the message must be the one for play. The
  // last row passes the valid hand file as the world file, so its 130 inputs are refused where 197
  // are needed.
  const Case cases[] = {
      {"both bad", wrongHand, garbage, world, "model file is too short to be a net"},
      {"hand bad", wrongHand, play, world, "hand net has 3 outputs, expected 2"},
      {"world bad", hand, play, hand, "world net takes 130 inputs, but the encoder produces 197"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal([&] {
                std::optional<std::span<const std::uint8_t>> w;
                // The span views the bytes owned by the table row, which outlives the call to
                // load.
                if (c.world) w = *c.world;
                ModelBundle::load(c.hand, c.play, w);
              }),
              c.message)
        << c.name;
  }
  EXPECT_EQ(ModelBundle::load(hand, play, std::nullopt).world(), nullptr);
  EXPECT_NE(ModelBundle::load(hand, play, world).world(), nullptr);
}

TEST(ModelBundleTest, RunFillsTheModelsOwnBufferFromTheNet) {
  const Bytes playBytes = netFile(304, 52, 3);
  ModelBundle bundle = ModelBundle::load(netFile(130, 2), playBytes, std::nullopt);
  // A second net parsed from the same bytes gives the expected outputs independently of the
  // model's buffer.
  NeuralNet reference = NeuralNet::fromBytes(playBytes);

  const std::vector<float> first = featureLikeInput(304, 1);
  const std::vector<float> second = featureLikeInput(304, 2);
  std::vector<float> want(52);
  const std::span<const float> out = bundle.play().run(first);
  ASSERT_EQ(out.size(), 52u);
  reference.forward(first, want);
  // std::span has no equality operator, so the values are copied into a vector for the comparison.
  EXPECT_EQ(std::vector<float>(out.begin(), out.end()), want);

  const std::span<const float> again = bundle.play().run(second);
  EXPECT_EQ(again.data(), out.data());
  reference.forward(second, want);
  // This reads through out, the span of the first run, and expects the second result: the old span
  // now shows the new values.
  EXPECT_EQ(std::vector<float>(out.begin(), out.end()), want);

  EXPECT_EQ(bundle.hand().run(featureLikeInput(130, 3)).size(), 2u);
}

}  // namespace
}  // namespace vellisar
