/*
 * Times the neural player from the bottom up: one network pass beside the same pass through
 * OpenBLAS, single moves and whole random playouts on a rollout state, then a complete search.
 * Networks, deals and move choices come from fixed seeds, and they are prepared before the timed
 * loops. The play widths and the world widths serve both the forward benchmarks and the search, so
 * a change in the cost of a pass can be followed up into the cost of a search.
 */
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/card_belief.h"
#include "game/decision_requests.h"
#include "game/lcg_random.h"
#include "players/dense_network.h"
#include "players/model_bundle.h"
#include "players/model_writer.h"
#include "players/neural_search.h"
#include "players/random_net.h"
#include "players/rollout_state.h"

namespace vellisar {
namespace {

// The reference sizes of the three nets: inputs, two hidden layers, outputs.
const std::vector<std::uint32_t> kPlayWidths = {304, 256, 256, 52};
const std::vector<std::uint32_t> kHandWidths = {130, 128, 128, 2};
const std::vector<std::uint32_t> kWorldWidths = {197, 256, 256, 4};

void BM_Forward(benchmark::State& state, const std::vector<std::uint32_t>& widths,
                bool inputMajor) {
  // Seeds 1 and 2 are also those of BM_BlasForward, so both benchmarks multiply the same weights
  // and input.
  NeuralNet net = randomNet(widths, inputMajor, 1);
  const std::vector<float> input = featureLikeInput(widths.front(), 2);
  std::vector<float> output(widths.back());
  for (auto _ : state) {
    net.forward(input, output);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
}

// The yardstick: the same layers through single-threaded OpenBLAS, bias and relu included.
void BM_BlasForward(benchmark::State& state, const std::vector<std::uint32_t>& widths,
                    bool inputMajor) {
  // This setting holds for the whole process and stays in force after the benchmark ends.
  openblas_set_num_threads(1);
  NeuralNet net = randomNet(widths, inputMajor, 1);
  const std::vector<float> input = featureLikeInput(widths.front(), 2);
  const std::uint32_t widest = *std::max_element(widths.begin(), widths.end());
  // Each buffer serves in turn as input and output of different layers, so both get the widest
  // size: 304 for the play net, although its later layers use 256 and 52.
  std::vector<float> a(widest), b(widest);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), a.begin());
    for (const DenseLayer& layer : net.layers()) {
      const int m = static_cast<int>(layer.inputs());
      const int n = static_cast<int>(layer.outputs());
      // sgemv adds its product to what b already holds, because the second factor is 1.0. Loading
      // the biases first therefore adds them without a separate pass.
      std::copy(layer.biases().begin(), layer.biases().end(), b.begin());
      if (inputMajor) {
        // Here the weights are m rows of n, one row per input, so the product needs the transpose:
        // 304 rows of 256 in the first play layer. The other branch has 256 rows of 304 and needs
        // none.
        cblas_sgemv(CblasRowMajor, CblasTrans, m, n, 1.0f, layer.weights().data(), n, a.data(), 1,
                    1.0f, b.data(), 1);
      } else {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, n, m, 1.0f, layer.weights().data(), m, a.data(), 1,
                    1.0f, b.data(), 1);
      }
      if (layer.activation() == Activation::relu) {
        for (int o = 0; o < n; ++o) b[o] = std::max(b[o], 0.0f);
      }
      // The output becomes the next layer's input by exchanging the buffers, not by copying. After
      // the last layer the result is therefore in a.
      std::swap(a, b);
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
}

// Each pair runs the same net and weight layout through both implementations, so their times stand
// next to each other in the report.
BENCHMARK_CAPTURE(BM_Forward, play_output_major, kPlayWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, play_output_major, kPlayWidths, false);
BENCHMARK_CAPTURE(BM_Forward, play_input_major, kPlayWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, play_input_major, kPlayWidths, true);
BENCHMARK_CAPTURE(BM_Forward, hand_output_major, kHandWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, hand_output_major, kHandWidths, false);
BENCHMARK_CAPTURE(BM_Forward, hand_input_major, kHandWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, hand_input_major, kHandWidths, true);
BENCHMARK_CAPTURE(BM_Forward, world_output_major, kWorldWidths, false);
BENCHMARK_CAPTURE(BM_BlasForward, world_output_major, kWorldWidths, false);
BENCHMARK_CAPTURE(BM_Forward, world_input_major, kWorldWidths, true);
BENCHMARK_CAPTURE(BM_BlasForward, world_input_major, kWorldWidths, true);

// Positions met in play: 64 seeded deals, each stopped after a random number of moves, with the
// move to try there.
struct RolloutCase {
  RolloutState position;
  int move;
};

std::vector<RolloutCase> rolloutCases() {
  LcgRandom rng(20260713);
  std::vector<RolloutCase> cases;
  for (int deal = 0; deal < 64; ++deal) {
    std::vector<int> deck(24);
    for (int i = 0; i < 24; ++i) deck[i] = i;
    // Fisher-Yates shuffle: position i swaps with one from 0 to i, itself included.
    for (int i = 23; i > 0; --i) std::swap(deck[i], deck[rng.next() % (i + 1)]);
    RolloutState p;
    // A card code splits into suit (code / 6) and rank bit (code % 6), and eight cards in a row go
    // to one seat. Code 15 at i = 10 sets bit 3, value 8, in hands[1][2].
    for (int i = 0; i < 24; ++i) p.hands[i / 8][deck[i] / 6] |= 1 << (deck[i] % 6);
    p.rules = {false, false, true, true};
    p.contract = 120;
    // At most 23 of the 24 moves are made, so a legal move remains to be drawn below.
    const int stop = rng.next() % 24;
    for (int m = 0; m < stop; ++m) {
      const MoveList moves = p.legalMoves();
      p.apply(moves[rng.next() % moves.size]);
    }
    const MoveList moves = p.legalMoves();
    cases.push_back({p, moves[rng.next() % moves.size]});
  }
  return cases;
}

void BM_RolloutApplyUndo(benchmark::State& state) {
  std::vector<RolloutCase> cases = rolloutCases();
  std::size_t i = 0;
  for (auto _ : state) {
    RolloutCase& c = cases[i];
    const MoveUndo u = c.position.apply(c.move);
    benchmark::DoNotOptimize(u);
    // Puts the position back, so a case is the same each time the cycle of 64 returns to it.
    c.position.undo(u);
    benchmark::ClobberMemory();
    i = (i + 1) % cases.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RolloutApplyUndo);

// Whole random rollouts, apply only, as a playout of the search would run them: from the first
// lead of a fresh deal (24 moves), and from the positions above (a random point of a deal).
std::vector<RolloutState> freshDeals() {
  LcgRandom rng(20261216);
  std::vector<RolloutState> deals;
  for (int deal = 0; deal < 64; ++deal) {
    std::vector<int> deck(24);
    for (int i = 0; i < 24; ++i) deck[i] = i;
    for (int i = 23; i > 0; --i) std::swap(deck[i], deck[rng.next() % (i + 1)]);
    RolloutState p;
    for (int i = 0; i < 24; ++i) p.hands[i / 8][deck[i] / 6] |= 1 << (deck[i] % 6);
    // Flags and trump vary with the deal number: deal 5 gets false, false, true, true and trump 1.
    // Every fifth deal, 13 of the 64, starts with a trump.
    p.rules = {deal % 2 == 0, deal % 3 == 0, deal % 4 != 0, true};
    p.contract = 120;
    p.trump = deal % 5 == 0 ? deal % 4 : kNone;
    deals.push_back(p);
  }
  return deals;
}

void playOut(std::vector<RolloutState> starts, benchmark::State& state) {
  LcgRandom rng(5);
  std::size_t i = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    // Works on a copy, since the moves are not undone and the start is needed again. The copy is
    // part of the measured time.
    RolloutState p = starts[i];
    while (!p.isOver()) {
      const MoveList legal = p.legalMoves();
      // The generator runs on between playouts, so a start that comes round again can be played
      // differently.
      p.apply(legal[rng.next() % legal.size]);
      ++moves;
    }
    benchmark::DoNotOptimize(p);
    i = (i + 1) % starts.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["moves_per_rollout"] =
      benchmark::Counter(static_cast<double>(moves) / static_cast<double>(state.iterations()));
  state.SetLabel("items are rollouts");
}

void BM_RolloutFromFirstLead(benchmark::State& state) { playOut(freshDeals(), state); }
BENCHMARK(BM_RolloutFromFirstLead);

// Keeps just the positions and drops the moves chosen for them. With 0 to 23 moves already made,
// these playouts are shorter on average than those from a first lead.
void BM_RolloutFromMidDeal(benchmark::State& state) {
  std::vector<RolloutState> starts;
  for (const RolloutCase& c : rolloutCases()) starts.push_back(c.position);
  playOut(std::move(starts), state);
}
BENCHMARK(BM_RolloutFromMidDeal);

// Seat 0 about to lead with `handSize` cards of a seeded deal; it knows only its own hand.
PlayContext searchQuestion(int handSize) {
  LcgRandom rng(7);
  std::vector<int> deck(24);
  for (int i = 0; i < 24; ++i) deck[i] = i;
  for (int i = 23; i > 0; --i) std::swap(deck[i], deck[rng.next() % (i + 1)]);
  auto belief = std::make_shared<CardBelief>(CardBelief::forSeat(0));
  std::vector<Card> hand;
  for (int k = 0; k < 24; ++k) {
    const Card c = Card::fromCode(deck[k]);
    const int seat = k / 8;
    // The last cards of each seat count as played: with handSize 6 those at places 6 and 7, six
    // cards in all.
    const bool played = k % 8 >= handSize;
    if (seat == 0 && !played) {
      hand.push_back(c);
      belief->markKnown(0, rankOrder(c.rank), suitIndex(c.suit));
    } else if (played) {
      // A played card leaves the pool and the unseen count. One still held by seat 1 or 2 takes
      // neither branch and so stays in the pool as unknown.
      belief->pool[suitIndex(c.suit)] &= ~(1 << rankOrder(c.rank));
      --belief->unseen;
    }
  }
  belief->total = {handSize, handSize, handSize};
  PlayContext c;
  c.seat = 0;
  c.hand = shareCards(hand);
  // On the lead there is no suit to follow, so the whole hand is legal.
  c.legalCards = hand;
  c.belief = belief;
  c.contract = 120;
  c.declarerSeat = 1;
  c.unseenPool = belief->pool;
  return c;
}

// One whole search of 48 worlds as the worker runs it, with the budget out of the way so that
// every world is searched: play and world nets of the reference size.
void BM_Search(benchmark::State& state) {
  const int handSize = static_cast<int>(state.range(0));
  const bool inputMajor = state.range(1) != 0;
  const auto play = writeModelFile(randomNet(kPlayWidths, inputMajor, 1));
  const auto hand = writeModelFile(randomNet(kHandWidths, inputMajor, 2));
  const auto world = writeModelFile(randomNet(kWorldWidths, inputMajor, 3));
  // The hand net goes first and the play net second, unlike the order in which they are built
  // above.
  ModelBundle bundle = ModelBundle::load(hand, play, std::span<const std::uint8_t>(world));
  WorldNetEstimator leaves(*bundle.world());
  LcgRandom rng(20260713);
  NeuralSearch search(bundle, leaves, rng);
  const PlayContext context = searchQuestion(handSize);
  const SearchSettings settings{std::chrono::hours(1), 48, 3, 9};
  for (auto _ : state) {
    const SearchResult r = search.search(context, settings);
    benchmark::DoNotOptimize(r.move);
  }
}
// Six runs: hands of 8, 6 and 4 cards, each with both weight layouts.
BENCHMARK(BM_Search)
    ->ArgNames({"cards", "input_major"})
    ->ArgsProduct({{8, 6, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
