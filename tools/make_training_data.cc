// Plays seeded headless deals between computer seats (Hard heuristic seats, or Master seats over
// the model files of a previous round) and writes the training examples of the Master level's
// three nets, encoded by the game's own encoders (tools/training_data.h has the file layout;
// tools/README.md the way the files are used).
//
//   make_training_data --out DIR [--deals N] [--first D] [--seed S] [--world-share X]
//       [--rules R] [--players hard|master|mixed] [--assets DIR] [--forced-share X]
//       [--explore N]
//
// Deal d, for d from D to D + N - 1, is fixed by S and d alone (with Hard seats; Master seats
// search on the real clock), so shards of one seed with disjoint deal ranges can run side by side
// and add up to the same data as one long run. Each deal draws its rules (the rule space: classic,
// a preset or a random edit of one; or the rules given) and its match position (scores, barrel,
// golden deal), then is played up to seven times from the same cards: once with a normal auction,
// and with the forced share each once with each seat made declarer at its lowest bid (so weak
// hands are played out too, not only the hands that win auctions) and once more with each seat as
// declarer discarding two random cards (kept hands the planner would never keep, which the hand
// net is still asked about). Which forced play-outs run is drawn before the deal is played:
// keeping or dropping examples by how the contract went would teach the nets wrong chances.
// Exploration play-outs (--explore N, N of them a deal) have one seat play a random legal card
// at a random point of the first 15 cards and teach the world net only the positions after it:
// the search values every candidate card, so its leaves lie after cards good play never chooses.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "game/auction.h"
#include "game/deal_controller.h"
#include "game/lcg_random.h"
#include "game/shuffle.h"
#include "platform/asset_store.h"
#include "players/feature_encoders.h"
#include "players/heuristic_player.h"
#include "players/model_bundle.h"
#include "players/neural_player.h"
#include "players/neural_search.h"
#include "players/neural_worker.h"
#include "testing/glib_task_runner.h"
#include "testing/recording_presenter.h"
#include "testing/task_runner.h"
#include "tools/rule_space.h"
#include "tools/training_data.h"

namespace vellisar {
namespace {

constexpr const char* kUsage =
    "usage: make_training_data --out DIR [--deals N] [--first D] [--seed S] [--world-share X]\n"
    "    [--rules space|PRESET|edit:N|JSON] [--players hard|master|mixed] [--assets DIR]\n"
    "    [--forced-share X] [--explore N]\n"
    "  players: who plays the deals (master reads DIR/models, default assets; mixed seats Masters\n"
    "    and Hard seats side by side)\n"
    "  forced-share: the chance each forced play-out is played (default 0.4)\n"
    "  explore: play-outs a deal with one random card, taught to the world net only (default 0)\n";

// Hand targets: the declarer's points / 300, made (0 or 1).
constexpr std::uint32_t kHandTargets = 2;
// World targets: the values of seats s, s + 1, s + 2 / 300, then made (0 or 1).
constexpr std::uint32_t kWorldTargets = 4;
// Play target: the chosen move code.
constexpr std::uint32_t kPlayTargets = 1;

// How many contracts each hand is labelled with, from one play-out.
constexpr int kContractsPerHand = 4;
// Shares of the card decisions kept: consecutive positions of one deal say much the same.
constexpr double kDefaultWorldShare = 0.3;
constexpr double kPlayShare = 0.2;
// The search's leaves lie at most three moves below a root with ten or more cards left.
constexpr int kFewestWorldCards = 7;
// The last card an exploration may replace: the last one played from such a root.
constexpr int kLastExploredCard = 14;

struct Outputs {
  training::ExampleWriter hand;
  training::ExampleWriter play;
  training::ExampleWriter world;
  double worldShare = kDefaultWorldShare;
  double forcedShare = 0.4;
  std::optional<Agreements> fixedRules;  // none: the rule space
  int explorations = 0;                  // exploration play-outs a deal
  NeuralWorkerClient* master = nullptr;  // set: Master seats play the deals
  bool mixed = false;                    // with master: some seats of each play-out stay Hard
};

// How one play-out of a deal is run.
struct RunPlan {
  std::optional<int> forcedDeclarer;  // none: the seats bid as they like
  bool randomGifts = false;
  std::array<bool, 3> masterSeats{true, true, true};  // with Outputs::master
  std::optional<int> exploredCard;  // set: the number of the card (from 0) played at random
};

// A world position waiting for the end of its deal to learn its values.
struct PendingWorld {
  std::vector<float> features;
  int seat = 0;
};

SuitMasks masksOf(const std::vector<Card>& cards) {
  SuitMasks masks{};
  for (const Card& c : cards) masks[suitIndex(c.suit)] |= 1 << rankOrder(c.rank);
  return masks;
}

// The complete position as the search would build it, with the true hands instead of sampled
// ones.
RolloutState positionOf(const PlayContext& context, const std::array<std::vector<Card>, 3>& hands) {
  RolloutState state;
  for (int s = 0; s < 3; ++s) state.hands[s] = masksOf(hands[s]);
  state.rules = SimRules::fromAgreements(context.rules);
  state.contract = static_cast<int>(context.contract);
  state.declarer = context.declarerSeat;
  for (int s = 0; s < 3; ++s) {
    state.trickPoints[s] = static_cast<int>(context.trickPoints[s]);
    state.marriagePoints[s] = static_cast<int>(context.marriagePoints[s]);
  }
  for (const TrickPlay& p : context.trick.plays) state.trickCards[p.seat] = p.card.code();
  state.leader = context.trick.leader;
  state.tricksDone = 8 - static_cast<int>(context.hand->size());
  state.trump = context.trick.trump ? suitIndex(*context.trick.trump) : kNone;
  state.trumpDeclarer = context.trumpDeclarerSeat.value_or(kNone);
  return state;
}

// One seat of a play-out: a Hard heuristic player whose card decisions are recorded, with the
// auction and the give-up question overridden when the plan forces a declarer.
// With a Master seat behind it, the seat's decisions are the Master's; the play examples are still
// labelled with the Hard heuristic's card.
class RecordingSeat : public SeatPlayer {
 public:
  RecordingSeat(int seat, HeuristicPlayer& inner, SeatPlayer* master, const RunPlan& plan,
                std::mt19937_64& random, std::vector<PendingWorld>& worlds, Outputs& out,
                std::uint32_t group)
      : seat_(seat),
        inner_(inner),
        master_(master),
        plan_(plan),
        random_(random),
        worlds_(worlds),
        out_(out),
        group_(group) {}

  void setController(const DealController* controller) { controller_ = controller; }
  const std::vector<CardGift>& gifts() const { return gifts_; }

  Task<AuctionCall> bid(BidRequest request) override {
    if (!plan_.forcedDeclarer) {
      if (!master_) co_return inner_.chooseBid(request);
      const AuctionCall call = co_await master_->bid(std::move(request));
      co_return call;
    }
    // The forced declarer opens at its lowest legal bid; everybody else passes.
    if (*plan_.forcedDeclarer != seat_ || request.currentHigh != 0)
      co_return AuctionCall::passCall();
    const auto lowest =
        AuctionRules(request.rules).minimumLegalBid(*request.hand, 0, request.onBarrel[seat_]);
    co_return lowest ? AuctionCall::bid(*lowest) : AuctionCall::passCall();
  }
  Task<bool> distribute(DistributionRequest request) override {
    if (plan_.forcedDeclarer) co_return false;
    if (master_) {
      const bool givesUp = co_await master_->distribute(std::move(request));
      co_return givesUp;
    }
    const bool givesUp = inner_.widowPlan(request).giveUp;
    co_return givesUp;
  }
  Task<bool> hiddenGame(HiddenGameRequest request) override {
    if (plan_.forcedDeclarer) co_return false;
    if (master_) {
      const bool hidden = co_await master_->hiddenGame(std::move(request));
      co_return hidden;
    }
    co_return inner_.chooseHiddenGame(request);
  }
  Task<bool> unhide(UnhideRequest request) override {
    if (master_) {
      const bool unhides = co_await master_->unhide(std::move(request));
      co_return unhides;
    }
    co_return inner_.chooseUnhide(request);
  }
  Task<std::vector<CardGift>> discard(DistributionRequest request) override {
    if (plan_.randomGifts) {
      std::vector<Card> cards = *request.hand;
      std::shuffle(cards.begin(), cards.end(), random_);
      gifts_ = {CardGift{cards[0], (seat_ + 1) % 3}, CardGift{cards[1], (seat_ + 2) % 3}};
    } else if (master_) {
      std::vector<CardGift> gifts = co_await master_->discard(std::move(request));
      gifts_ = std::move(gifts);
    } else {
      gifts_ = inner_.chooseGifts(request);
    }
    co_return gifts_;
  }
  Task<std::optional<Points>> raise(RaiseRequest request) override {
    // After random gifts the planner's plan is for other cards.
    if (plan_.randomGifts) co_return std::nullopt;
    if (master_) {
      const std::optional<Points> raised = co_await master_->raise(std::move(request));
      co_return raised;
    }
    co_return inner_.chooseRaise(request);
  }
  Task<CardPlay> play(PlayContext context) override {
    if (plan_.exploredCard) {
      const int played = cardsPlayed();
      if (played > *plan_.exploredCard) recordWorld(context);
      const std::vector<int> codes =
          played == *plan_.exploredCard ? legalMoveCodes(context) : std::vector<int>{};
      if (!codes.empty()) {
        const int code =
            codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(random_)];
        if (const std::optional<CardPlay> random = decodeMoveCode(code, context)) co_return *random;
      }
      if (!master_) co_return inner_.choosePlay(context);
      const CardPlay chosen = co_await master_->play(std::move(context));
      co_return chosen;
    }
    const CardPlay teacher = inner_.choosePlay(context);
    if (!master_) {
      record(context, teacher);
      co_return teacher;
    }
    PlayContext asked = context;
    const CardPlay chosen = co_await master_->play(std::move(asked));
    record(context, teacher);
    co_return chosen;
  }

 private:
  int cardsPlayed() const {
    const auto& hands = controller_->hands();
    return 24 - static_cast<int>(hands[0].size() + hands[1].size() + hands[2].size());
  }

  void recordWorld(const PlayContext& context) {
    std::uniform_real_distribution<double> share(0.0, 1.0);
    if (24 - cardsPlayed() >= kFewestWorldCards && share(random_) < out_.worldShare) {
      const RolloutState position = positionOf(context, controller_->hands());
      PendingWorld pending{std::vector<float>(kWorldFeatureCount), seat_};
      FeatureWriter writer = FeatureWriter::cleared(pending.features);
      WorldEncoder::encode(writer, seat_, position);
      worlds_.push_back(std::move(pending));
    }
  }

  void record(const PlayContext& context, const CardPlay& teacher) {
    recordWorld(context);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    if (share(random_) < kPlayShare) {
      const std::vector<int> codes = legalMoveCodes(context);
      std::uint64_t legal = 0;
      std::optional<int> label;
      for (int code : codes) {
        legal |= std::uint64_t{1} << code;
        if (code % 24 == teacher.card.code()) label = code;
      }
      if (!label) return;
      std::vector<float> features(kPlayFeatureCount);
      FeatureWriter writer = FeatureWriter::cleared(features);
      PlayEncoder::encode(writer, context);
      const float target = static_cast<float>(*label);
      out_.play.write(group_, features, std::span<const float>(&target, 1), legal);
    }
  }

  int seat_;
  HeuristicPlayer& inner_;
  SeatPlayer* master_;
  const RunPlan& plan_;
  std::mt19937_64& random_;
  std::vector<PendingWorld>& worlds_;
  Outputs& out_;
  std::uint32_t group_;
  const DealController* controller_ = nullptr;
  std::vector<CardGift> gifts_;
};

struct DealFrame {
  std::uint32_t group = 0;
  Agreements rules;
  training::DealPosition position;
};

// Labels one hand with the points its declarer took, for several contracts.
void writeHandExamples(const DealFrame& frame, int declarer, const std::vector<Card>& cards,
                       bool beforeWidow, Points taken, std::mt19937_64& random, Outputs& out) {
  const Agreements& rules = frame.rules;
  // A seat on the barrel plays no contract below the barrel's minimum.
  const Points lowest = frame.position.onBarrel[declarer]
                            ? std::max(rules.minBid, rules.barrelMinimumContract())
                            : rules.minBid;
  const Points ceiling = std::max(lowest, contractCeiling(rules, cards));
  const auto steps = static_cast<int>((ceiling - lowest) / rules.bidIncrement);
  std::uniform_int_distribution<int> step(0, steps);
  std::vector<float> features(kHandFeatureCount);
  auto write = [&](Points contract, Points high, bool hidden) {
    HandFeatures h;
    h.marriageSuit = highestMarriage(cards);
    h.contract = contract;
    h.currentHigh = high;
    h.declarerSeat = declarer;
    h.goldenDeal = frame.position.goldenDeal;
    h.onBarrel = frame.position.onBarrel;
    h.hand = cards;
    h.hiddenGame = hidden;
    h.rules = rules;
    h.runningScores = frame.position.scores;
    h.seat = declarer;
    FeatureWriter writer = FeatureWriter::cleared(features);
    HandEncoder::encode(writer, h);
    const std::array<float, kHandTargets> targets{static_cast<float>(taken) / 300.0f,
                                                  taken >= contract ? 1.0f : 0.0f};
    out.hand.write(frame.group, features, targets);
  };
  for (int k = 0; k < kContractsPerHand; ++k) {
    const Points contract = lowest + step(random) * rules.bidIncrement;
    // Before the widow the bidder is asked under whatever bid stands; after it, high = contract.
    Points high = contract;
    if (beforeWidow) {
      std::uniform_int_distribution<int> standing(-4, 8);
      const int s = standing(random);
      high = s < 0 ? 0 : lowest + s * rules.bidIncrement;
    }
    write(contract, high, false);
  }
  // The hidden game: before the widow at its fixed contract over the auction's bid, after it (the
  // unhide question) from that contract upwards.
  std::uniform_int_distribution<int> under(0, 3);
  if (beforeWidow) {
    write(kHiddenGameContract, rules.minBid + under(random) * rules.bidIncrement, true);
  } else {
    const Points c = std::max(kHiddenGameContract, lowest + step(random) * rules.bidIncrement);
    write(c, c, true);
  }
}

// Plays one deal under the plan and writes what it teaches.
void playOut(const Deal& deal, const DealFrame& frame, int firstBidder, const RunPlan& plan,
             std::uint64_t seed, std::mt19937_64& random, Outputs& out) {
  std::array<HeuristicPlayer, 3> inner{HeuristicPlayer(2, 0, LcgRandom(seatSeed(seed, 1))),
                                       HeuristicPlayer(2, 1, LcgRandom(seatSeed(seed, 2))),
                                       HeuristicPlayer(2, 2, LcgRandom(seatSeed(seed, 3)))};
  // As the factory builds a Master seat: the generator from the seed's low 32 bits.
  std::array<std::unique_ptr<MasterPlayer>, 3> masters;
  if (out.master) {
    for (int s = 0; s < 3; ++s) {
      if (!plan.masterSeats[s]) continue;
      masters[s] = std::make_unique<MasterPlayer>(
          *out.master, LcgRandom(static_cast<std::uint32_t>(seatSeed(seed, s + 1))));
    }
  }
  std::vector<PendingWorld> worlds;
  std::array<RecordingSeat, 3> seats{
      RecordingSeat(0, inner[0], masters[0].get(), plan, random, worlds, out, frame.group),
      RecordingSeat(1, inner[1], masters[1].get(), plan, random, worlds, out, frame.group),
      RecordingSeat(2, inner[2], masters[2].get(), plan, random, worlds, out, frame.group)};

  testing::RecordingPresenter presenter;
  DealSetup setup;
  setup.seats = {&seats[0], &seats[1], &seats[2]};
  setup.deal = deal;
  setup.distributionCounts = frame.position.distributionCounts;
  setup.firstBidder = plan.forcedDeclarer.value_or(firstBidder);
  setup.goldenDeal = frame.position.goldenDeal;
  setup.presenter = &presenter;
  setup.onBarrel = frame.position.onBarrel;
  setup.rules = frame.rules;
  setup.runningScores = frame.position.scores;
  DealController controller(setup);
  for (auto& s : seats) s.setController(&controller);
  DealOutcome outcome;
  if (out.master) {
    outcome = testing::runTaskOnMainContext(controller.run(), std::chrono::minutes(10));
  } else {
    VirtualScheduler clock;
    outcome = testing::runTask(controller.run(), clock);
  }
  if (!outcome.points) return;  // redealt or given up: nothing was played

  const int declarer = outcome.declarerSeat;
  std::array<Points, 3> taken{};
  for (int s = 0; s < 3; ++s)
    taken[s] = outcome.points->trickPoints[s] + outcome.points->marriagePoints[s];
  const bool made = taken[declarer] >= outcome.contract;

  for (const PendingWorld& w : worlds) {
    std::array<float, kWorldTargets> targets{};
    for (int j = 0; j < 3; ++j) {
      const int t = (w.seat + j) % 3;
      // The search's terminal values: the declarer's contract won or lost, the others' points.
      const Points value = t == declarer ? (made ? outcome.contract : -outcome.contract) : taken[t];
      targets[j] = static_cast<float>(value) / 300.0f;
    }
    targets[3] = made ? 1.0f : 0.0f;
    out.world.write(frame.group, w.features, targets);
  }
  // A random card says nothing about how good the declarer's hand was.
  if (plan.exploredCard) return;

  std::vector<Card> ten = deal.hands[declarer];
  ten.insert(ten.end(), deal.widow.begin(), deal.widow.end());
  std::vector<Card> kept;
  for (const Card& c : ten) {
    const auto& gifts = seats[declarer].gifts();
    if (std::none_of(gifts.begin(), gifts.end(), [&](const CardGift& g) { return g.card == c; }))
      kept.push_back(c);
  }
  if (kept.size() != 8) return;
  // The hand net judges hands for Master declarers only.
  if (out.master && !plan.masterSeats[declarer]) return;
  // After random gifts the seven cards were not what the declarer went on to play.
  if (!plan.randomGifts)
    writeHandExamples(frame, declarer, deal.hands[declarer], true, taken[declarer], random, out);
  writeHandExamples(frame, declarer, kept, false, taken[declarer], random, out);
}

void makeDeal(std::uint64_t seed, std::uint64_t d, Outputs& out) {
  const std::uint64_t dealSeed = seed * 1000003u + d;
  std::mt19937_64 random(dealSeed);
  LcgRandom deckRandom(dealSeed * 2654435761u);
  DealFrame frame;
  frame.group = static_cast<std::uint32_t>(d);
  frame.rules = out.fixedRules ? *out.fixedRules : training::drawDealRules(random);
  frame.position = training::drawDealPosition(frame.rules, random);
  std::vector<Card> deck = newDeck();
  Deal deal;
  for (int tries = 0; tries < 100; ++tries) {
    deck = shuffleCards(deck, deckRandom);
    deal = Deal::fromDeck(deck);
    if (isAcceptableDeal(deal, frame.rules)) break;
  }
  const int firstBidder = static_cast<int>(d % 3);
  // Which forced play-outs run is drawn first, so the draw does not depend on how deals go.
  std::array<bool, 6> forced{};
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (bool& f : forced) f = share(random) < out.forcedShare;
  // Mixed tables: the normal play-out seats Masters on one of the seven non-empty sets of seats;
  // a forced declarer is always a Master, each defender one by even chance, so that the nets
  // learn how a Master's contracts go against both kinds of defence.
  std::array<RunPlan, 7> plans{};
  for (int s = 0; s < 3; ++s) {
    plans[1 + s].forcedDeclarer = s;
    plans[4 + s].forcedDeclarer = s;
    plans[4 + s].randomGifts = true;
  }
  if (out.mixed) {
    const int mask = std::uniform_int_distribution<int>(1, 7)(random);
    for (int s = 0; s < 3; ++s) plans[0].masterSeats[s] = (mask >> s & 1) != 0;
    for (std::size_t k = 1; k < plans.size(); ++k) {
      for (int s = 0; s < 3; ++s)
        plans[k].masterSeats[s] = s == *plans[k].forcedDeclarer || share(random) < 0.5;
    }
  }

  // Drawn only when asked for, so that runs without explorations keep their data.
  std::vector<RunPlan> explorations(static_cast<std::size_t>(out.explorations));
  for (RunPlan& plan : explorations) {
    plan.exploredCard = std::uniform_int_distribution<int>(0, kLastExploredCard)(random);
    if (out.mixed) {
      const int mask = std::uniform_int_distribution<int>(1, 7)(random);
      for (int s = 0; s < 3; ++s) plan.masterSeats[s] = (mask >> s & 1) != 0;
    }
  }

  playOut(deal, frame, firstBidder, plans[0], dealSeed, random, out);
  for (int s = 0; s < 3; ++s) {
    if (forced[s]) playOut(deal, frame, firstBidder, plans[1 + s], dealSeed + 1 + s, random, out);
  }
  for (int s = 0; s < 3; ++s) {
    if (forced[3 + s])
      playOut(deal, frame, firstBidder, plans[4 + s], dealSeed + 4 + s, random, out);
  }
  for (std::size_t k = 0; k < explorations.size(); ++k)
    playOut(deal, frame, firstBidder, explorations[k], dealSeed + 7 + k, random, out);
}

std::optional<std::uint64_t> parseCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 18) {
    return std::nullopt;
  }
  return std::stoull(text);
}

int run(int argc, char** argv) {
  std::string dir;
  std::uint64_t deals = 1000, first = 0, seed = 1;
  double worldShare = kDefaultWorldShare, forcedShare = 0.4;
  std::optional<Agreements> fixedRules;
  bool master = false, mixed = false;
  int explorations = 0;
  std::string assets = "assets";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const std::string value = argv[i + 1];
    if (arg == "--out") {
      dir = value;
      continue;
    }
    if (arg == "--assets") {
      assets = value;
      continue;
    }
    if (arg == "--players") {
      if (value != "hard" && value != "master" && value != "mixed") {
        std::cerr << "bad players: " << value << "\n" << kUsage;
        return 2;
      }
      master = value != "hard";
      mixed = value == "mixed";
      continue;
    }
    if (arg == "--rules") {
      if (value == "space") {
        fixedRules.reset();
        continue;
      }
      fixedRules = training::rulesFromArgument(value);
      if (!fixedRules) {
        std::cerr << "bad rules: " << value << "\n" << kUsage;
        return 2;
      }
      continue;
    }
    if (arg == "--world-share" || arg == "--forced-share") {
      char* end = nullptr;
      const double x = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(x >= 0 && x <= 1)) {
        std::cerr << "bad share: " << value << "\n" << kUsage;
        return 2;
      }
      (arg == "--world-share" ? worldShare : forcedShare) = x;
      continue;
    }
    const auto n = parseCount(value);
    if (!n) {
      std::cerr << "bad number: " << value << "\n" << kUsage;
      return 2;
    }
    if (arg == "--deals") {
      deals = *n;
    } else if (arg == "--first") {
      first = *n;
    } else if (arg == "--seed") {
      seed = *n;
    } else if (arg == "--explore" && *n <= 8) {
      explorations = static_cast<int>(*n);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (dir.empty() || argc % 2 == 0) {
    std::cerr << kUsage;
    return 2;
  }
  std::filesystem::create_directories(dir);
  const std::string suffix = "-s" + std::to_string(seed) + "-d" + std::to_string(first) + ".vtd";
  Outputs out{training::ExampleWriter(dir + "/hand" + suffix, kHandFeatureCount, kHandTargets),
              training::ExampleWriter(dir + "/play" + suffix, kPlayFeatureCount, kPlayTargets),
              training::ExampleWriter(dir + "/world" + suffix, kWorldFeatureCount, kWorldTargets),
              worldShare,
              forcedShare,
              fixedRules};
  out.explorations = explorations;
  std::unique_ptr<NeuralWorkerClient> client;
  const AssetStore store(assets);
  GlibScheduler clock;
  if (master) {
    client = testing::runTaskOnMainContext(startNeuralWorker(
        clock, [&store](const std::string& path) { return loadModelAsset(store, path); }));
    if (!client) {
      std::cerr << "the Master seats need models/play.bin and models/hand.bin under " << assets
                << "\n";
      return 1;
    }
    out.master = client.get();
    out.mixed = mixed;
  }
  int failures = 0;
  for (std::uint64_t d = first; d < first + deals; ++d) {
    try {
      makeDeal(seed, d, out);
    } catch (const std::exception& e) {
      std::cerr << "deal " << d << ": " << e.what() << "\n";
      ++failures;
    }
  }
  if (client) {
    client->dispose();
    client->waitForWorkerExit(std::chrono::seconds(10));
  }
  std::cout << "deals " << deals << " hand " << out.hand.count() << " play " << out.play.count()
            << " world " << out.world.count() << " failed " << failures << "\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vellisar

int main(int argc, char** argv) { return vellisar::run(argc, argv); }
