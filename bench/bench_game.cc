// The claim check runs before every trick while no claim is in force, so one offer must stay
// cheap: measured here on eight-card endgames with a trump in force and marriages in hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "base/scheduler.h"
#include "game/deal_controller.h"
#include "game/match_runner.h"
#include "game/play_rules.h"
#include "game/shuffle.h"
#include "game/match_presenter.h"
#include "testing/auto_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

// One position for a claim offer: the three hands, the seat that gets the offer, and the trump
// with the seat that declared it.
struct Endgame {
  SeatHands hands;
  int seat;
  std::optional<Suit> trump;
  std::optional<int> trumpDeclarer;
};

// Card points plus 30 for each marriage held, used just to pick the claimant: 25 points in cards
// and two marriages give 85.
int strength(const std::vector<Card>& hand) {
  int p = 0;
  for (Card c : hand) p += c.points();
  return p + 30 * static_cast<int>(marriageSuitsInHand(hand).size());
}

// Eight cards a seat (the whole deck), a trump declared by a random seat, and the claim offered to
// the strongest hand, as the deal controller would after the gifts.
std::vector<Endgame> endgames(int count) {
  // The fixed seed repeats the same positions from run to run, so timings can be compared. Another
  // standard library may shuffle differently and so give another set.
  std::mt19937 rng(8);
  std::vector<Endgame> out;
  // Counts accepted positions, not deals, so a rejected deal is replaced by a new one and the set
  // has the full size.
  while (static_cast<int>(out.size()) < count) {
    auto deck = newDeck();
    std::ranges::shuffle(deck, rng);
    Endgame g;
    // Seat s takes the eight cards from index 8s on: seat 1 gets 8 to 15.
    for (int s = 0; s < 3; ++s) g.hands[s].assign(deck.begin() + 8 * s, deck.begin() + 8 * s + 8);
    // Drops a deal in which no seat holds a marriage. One in any hand is enough; it need not be
    // the claimant's.
    if (std::ranges::none_of(g.hands,
                             [](const auto& h) { return !marriageSuitsInHand(h).empty(); }))
      continue;
    g.seat = 0;
    for (int s = 1; s < 3; ++s) {
      // The strict comparison leaves a tie with the lower seat.
      if (strength(g.hands[s]) > strength(g.hands[g.seat])) g.seat = s;
    }
    // Suit and declarer are drawn without a look at the hands, so the declarer need not hold that
    // marriage.
    g.trump = kSuits[rng() % 4];
    g.trumpDeclarer = static_cast<int>(rng() % 3);
    out.push_back(std::move(g));
  }
  return out;
}

Agreements benchRules() {
  return kClassicAgreements.copyWith({.fourAcesLeadBonus = true, .claimRemainingTricks = true});
}

// Per offer: the median and the worst of the per-position times over the set.
void BM_ClaimOfferEightCards(benchmark::State& state) {
  // Built before the timed loop, so dealing and choosing the positions costs the measurement
  // nothing.
  const auto games = endgames(200);
  const Agreements rules = benchRules();
  // The fastest time seen for each position over all iterations, which keeps interruptions by
  // other processes out of the figures. 1e18 exceeds any real time, so the first measurement
  // replaces it.
  std::vector<double> best(games.size(), 1e18);
  int proved = 0;
  int aborted = 0;
  for (auto _ : state) {
    // Restarted on every pass, so the counters describe one pass over the 200 positions and do not
    // grow with the number of iterations.
    proved = aborted = 0;
    for (size_t i = 0; i < games.size(); ++i) {
      const auto& g = games[i];
      const auto start = std::chrono::steady_clock::now();
      // Constructed inside the timed span: an offer pays for its own solver, and nothing stored in
      // one carries over to the next position.
      PlayRules solver(g.seat, false, rules);
      auto value = solver.claimValue(g.hands, true, g.trump, g.trumpDeclarer);
      benchmark::DoNotOptimize(value);
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
      best[i] = std::min(best[i], us);
      proved += value.has_value();
      aborted += solver.budgetExceeded();
    }
  }
  auto sorted = best;
  std::ranges::sort(sorted);
  // With 200 positions this is index 100, the upper of the two middle values. The sort runs on a
  // copy, after the timing.
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["worst_us"] = sorted.back();
  state.counters["proved"] = proved;
  state.counters["budget_aborts"] = aborted;
  // One iteration makes 200 offers, so the item rate reads as offers per second, not passes per
  // second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(games.size()));
}
BENCHMARK(BM_ClaimOfferEightCards)->Unit(benchmark::kMillisecond);

// The dearest offer there is: a hand that plainly takes every trick, but whose value pass needs
// more positions than the budget allows, so the search runs until the budget stops it.
void BM_ClaimOfferBudgetBound(benchmark::State& state) {
  // Seat 0 has all the hearts but the nine, king and queen among them, and the three other aces.
  // With hearts as trump, one heart lead can draw the nine, and then nothing is left to ruff an
  // aace.
  const SeatHands hands{std::vector<Card>{{Suit::hearts, Rank::ace},
                                          {Suit::hearts, Rank::ten},
                                          {Suit::hearts, Rank::king},
                                          {Suit::hearts, Rank::queen},
                                          {Suit::spades, Rank::ace},
                                          {Suit::clubs, Rank::ace},
                                          {Suit::diamonds, Rank::ace},
                                          {Suit::hearts, Rank::jack}},
                        std::vector<Card>{{Suit::spades, Rank::ten},
                                          {Suit::spades, Rank::king},
                                          {Suit::clubs, Rank::ten},
                                          {Suit::clubs, Rank::king},
                                          {Suit::diamonds, Rank::ten},
                                          {Suit::diamonds, Rank::king},
                                          {Suit::hearts, Rank::nine},
                                          {Suit::spades, Rank::jack}},
                        std::vector<Card>{{Suit::spades, Rank::queen},
                                          {Suit::spades, Rank::nine},
                                          {Suit::clubs, Rank::queen},
                                          {Suit::clubs, Rank::nine},
                                          {Suit::diamonds, Rank::queen},
                                          {Suit::diamonds, Rank::nine},
                                          {Suit::clubs, Rank::jack},
                                          {Suit::diamonds, Rank::jack}}};
  const Agreements rules = benchRules();
  for (auto _ : state) {
    PlayRules solver(0, false, rules);
    auto value = solver.claimValue(hands, true, Suit::hearts, 0);
    benchmark::DoNotOptimize(value);
    // Assigned, not added, so both counters show the last iteration. A value of -1 means that
    // claimValue() returned none.
    state.counters["value"] = value.value_or(-1);
    state.counters["nodes"] = solver.nodesVisited();
  }
}
BENCHMARK(BM_ClaimOfferBudgetBound)->Unit(benchmark::kMicrosecond);

// Whole deals and matches, three seats choosing at random among the legal answers and a presenter
// that returns at once: the engine's own cost, the floor under every search and fast-forward
// replay.
class ImmediatePresenter : public MatchPresenter {
 public:
  // Raised once per dealStarted() call. The match benchmark zeroes it before a match and reads it
  // afterwards to learn how many deals were played.
  int dealsStarted = 0;

  void setRunningTotals(const std::array<Points, 3>&) override {}
  Task<void> dealStarted(const Deal&, int) override {
    ++dealsStarted;
    co_return;
  }
  Task<void> goldenDealAnnounced() override { co_return; }
  Task<void> bidMade(int, AuctionCall) override { co_return; }
  Task<void> auctionWon(int, Points) override { co_return; }
  Task<void> darkGameChosen(int, Points) override { co_return; }
  Task<void> talonShown(std::vector<Card>, bool) override { co_return; }
  Task<void> backedOutOfDark(int, Points, bool) override { co_return; }
  Task<void> talonTaken(int) override { co_return; }
  Task<void> redeal(int) override { co_return; }
  Task<void> gaveUp(int, Points) override { co_return; }
  Task<void> cardGiven(int, int, Card, bool) override { co_return; }
  Task<void> contractRaised(int, Points, Points) override { co_return; }
  Task<void> announceContract(int) override { co_return; }
  Task<void> cardPlayed(int, Card, const Trick&) override { co_return; }
  Task<void> marriageDeclared(int, Suit, Points) override { co_return; }
  Task<void> fourAcesLed(int) override { co_return; }
  Task<void> trickTaken(int, Points) override { co_return; }
  Task<void> remainingTricksClaimed(int, std::vector<Card>) override { co_return; }
  Task<void> dealEnded(DealOutcome) override { co_return; }
  Task<void> dealScored(const HandRecord&) override { co_return; }
  Task<void> matchFinished(const MatchResult&) override { co_return; }
};

// seats() gives out raw pointers into players, so this object has to stay in place and outlive
// every controller or runner that was given them.
struct RandomSeats {
  std::array<testing::AutoSeatPlayer, 3> players{
      testing::AutoSeatPlayer(11), testing::AutoSeatPlayer(12), testing::AutoSeatPlayer(13)};
  std::array<SeatPlayer*, 3> seats() { return {&players[0], &players[1], &players[2]}; }
};

// state.range(0): claim offers off (0) or on (1).
void BM_WholeDeal(benchmark::State& state) {
  Agreements rules;
  rules.claimRemainingTricks = state.range(0) != 0;
  rules.allowHiddenGame = true;
  VirtualScheduler clock;
  ImmediatePresenter presenter;
  RandomSeats seats;
  LcgRandom random(1);
  std::vector<Card> deck = newDeck();
  int deal = 0;
  for (auto _ : state) {
    // Each shuffle starts from the order the last one left, and generator and deck both live
    // outside the loop, so the deals follow one fixed series from seed 1. The shuffle is part of
    // the timed work.
    deck = shuffleCards(deck, random);
    // The first bidder goes round with the deal number: 0, 1, 2, then 0 again. Seats and presenter
    // are passed as plain pointers to objects declared outside the loop, so they stay valid for
    // the whole run.
    DealController controller(DealSetup{.seats = seats.seats(),
                                        .deal = dealFromDeck(deck),
                                        .firstBidder = deal++ % 3,
                                        .presenter = &presenter,
                                        .rules = rules});
    benchmark::DoNotOptimize(testing::runTask(controller.run(), clock));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items are deals");
}
BENCHMARK(BM_WholeDeal)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Plays complete matches, each from the next seed (0, 1, 2 and so on), so the average covers many
// different matches instead of one repeated.
void BM_WholeMatch(benchmark::State& state) {
  Agreements rules;
  rules.allowHiddenGame = true;
  VirtualScheduler clock;
  ImmediatePresenter presenter;
  RandomSeats seats;
  uint64_t seed = 0;
  int64_t deals = 0;
  for (auto _ : state) {
    presenter.dealsStarted = 0;
    MatchRunner runner(seats.seats(), presenter, nullptr, std::nullopt, LcgRandom(seed++), rules);
    benchmark::DoNotOptimize(testing::runTask(runner.run(), clock));
    // Summed over all matches, since presenter.dealsStarted holds only the current one.
    deals += presenter.dealsStarted;
  }
  // The rate is per deal, which allows a comparison with BM_WholeDeal: 100 matches of 12 deals
  // each would report 1200 items and 12 deals per match.
  state.SetItemsProcessed(deals);
  state.counters["deals_per_match"] =
      benchmark::Counter(static_cast<double>(deals) / static_cast<double>(state.iterations()));
  state.SetLabel("items are deals");
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellisar
