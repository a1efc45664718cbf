/*
 * Plays matches with automatic seats on a virtual clock and checks what MatchRunner leaves behind:
 * its snapshots, history, scores, the cards it dealt and the events it sent to the presenter. Many
 * tests build a Match, whose presenter throws after a chosen number of scored deals, and then
 * compare the collected snapshots and deals. Others build a bare runner with null seats and call
 * deal(), restore() or applyCheatOverrides() directly; such a runner must not be run, since no
 * seat is there to bid or play. Expected shuffles come from a second generator started with the
 * same seed and advanced in step.
 */
#include "game/match_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/scheduler.h"
#include "game/protocol_exception.h"
#include "game/rigged_deal.h"
#include "testing/auto_seat_player.h"
#include "testing/card_text.h"
#include "testing/recording_presenter.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::cards;

// Has a type of its own so that EXPECT_THROW in runScored() accepts only the planned stop; another
// exception, or a match that ends by itself first, fails the test.
struct StopMatch : std::runtime_error {
  StopMatch() : std::runtime_error("stop") {}
};

// Keeps the dealt cards and, when asked, fails the match after some scored deals.
class DealKeepingPresenter : public testing::RecordingPresenter {
 public:
  std::vector<Deal> deals;
  // With -1 the match is never stopped, because `scored` is raised from 0 before it is compared.
  int failAfterScored = -1;
  int scored = 0;

  Task<void> dealStarted(const Deal& deal, int firstBidder) override {
    // The vector holds its own copy, so the cards can still be compared once the runner has gone
    // on to later deals.
    deals.push_back(deal);
    return RecordingPresenter::dealStarted(deal, firstBidder);
  }
  Task<void> dealScored(const HandRecord& record) override {
    // The count rises before the comparison, so a value of 2 throws on the second scored deal. The
    // base presenter is not called for that deal, which therefore leaves no event of its own.
    if (++scored == failAfterScored) throw StopMatch();
    return RecordingPresenter::dealScored(record);
  }
};

// A runner with everything it needs. The runner keeps pointers to the seats and a callback that
// captures `this`, so a Match must stay where it was built. The runner is declared last and so is
// destroyed first, while the clock, presenter and seats still exist.
struct Match {
  VirtualScheduler clock;
  DealKeepingPresenter presenter;
  std::array<testing::AutoSeatPlayer, 3> seats;
  std::vector<MatchSnapshot> snapshots;
  std::unique_ptr<MatchRunner> runner;

  explicit Match(Agreements rules = {}, std::optional<MatchSnapshot> restore = std::nullopt,
                 std::optional<Deal> rigged = std::nullopt, uint64_t seed = 0) {
    runner = std::make_unique<MatchRunner>(
        std::array<SeatPlayer*, 3>{&seats[0], &seats[1], &seats[2]}, presenter,
        [this](const MatchSnapshot& s) { snapshots.push_back(s); }, std::move(restore),
        LcgRandom(seed), std::move(rules), std::move(rigged));
  }

  MatchResult run() { return testing::runTask(runner->run(), clock); }
  // Runs until the presenter stops the match after `deals` scored deals.
  void runScored(int deals) {
    // The presenter's count is not reset here, so on a Match that has already run the number is a
    // total, not a count for this call.
    presenter.failAfterScored = deals;
    EXPECT_THROW(run(), StopMatch);
  }
};

TEST(MatchRunnerTest, AFreshMatchOpensWithSeatZeroAndMovesTheFirstBidderOn) {
  Match m;
  m.runScored(2);
  // The stop comes while the second deal is being scored, before a third deal could start and add
  // a snapshot.
  ASSERT_EQ(m.snapshots.size(), 2u);
  const MatchSnapshot& first = m.snapshots[0];
  EXPECT_EQ(first.firstBidder, 0);
  EXPECT_EQ(first.handNo, 0);
  EXPECT_EQ(first.scores, (std::vector<Points>{0, 0, 0}));
  EXPECT_FALSE(first.goldenRingArmed);
  // The snapshot is taken before the shuffle, so it shows a new deck and a generator still at its
  // seed of 0.
  EXPECT_EQ(first.deck, newDeck());
  EXPECT_EQ(first.rngState, 0);
  EXPECT_TRUE(first.history.empty());
  EXPECT_EQ(m.snapshots[1].firstBidder, 1);
  EXPECT_EQ(m.snapshots[1].handNo, 1);
  EXPECT_EQ(m.snapshots[1].history.size(), 1u);
  EXPECT_EQ(m.presenter.eventsStartingWith("dealStarted"),
            (std::vector<std::string>{"dealStarted 0", "dealStarted 1"}));
  // The presenter's failure ended the run as it was, and no deal is left in progress.
  EXPECT_EQ(m.runner->currentDeal(), nullptr);
  // The second deal is in the history although the presenter threw on being told of it, so the
  // runner must store the record before it calls the presenter.
  EXPECT_EQ(m.runner->history().size(), 2u);
}

TEST(MatchRunnerTest, ARedealKeepsTheFirstBidderAndUsesADealNumber) {
  Agreements rules;
  rules.reshuffleOnFourNinesAfterWidow = true;
  // The plain seats: seat 0 opens at 100 and takes a widow that makes its four nines.
  const Deal fourNines{{cards("AS 10S KS QS AC 9S 9D"), cards("KH QH AH 10H JS 10C JC"),
                        cards("KC QC KD QD AD 10D JD")},
                       cards("9H 9C JH")};
  Match m(rules, std::nullopt, fourNines);
  m.runScored(1);
  // The redealt hand is not scored, so one scored deal needs at least two deal starts. The check
  // is not for equality because further redeals would add more.
  ASSERT_GE(m.snapshots.size(), 2u);
  EXPECT_EQ(m.snapshots[1].firstBidder, 0);
  EXPECT_EQ(m.snapshots[1].handNo, 1);
  EXPECT_TRUE(m.snapshots[1].history.empty());
  // The rigged deal left the deck and the generator alone.
  EXPECT_EQ(m.snapshots[1].deck, newDeck());
  EXPECT_EQ(m.snapshots[1].rngState, 0);
  EXPECT_EQ(m.presenter.deals[0], fourNines);
  EXPECT_EQ(m.presenter.eventsStartingWith("redeal"), std::vector<std::string>{"redeal 0"});
}

TEST(MatchRunnerTest, StopsAfterDealNumber499WithoutAWinner) {
  // The per-seat lists stay empty. Restoring goes entry by entry, so the missing entries leave the
  // new runner's zeros in place.
  MatchSnapshot late;
  late.deck = newDeck();
  // With a limit of 500 deals, numbers 498 and 499 can still be dealt, which gives exactly the two
  // snapshots expected below.
  late.handNo = 498;
  late.firstBidder = 2;
  Match m({}, late);
  // Calls run() and not runScored(), because the match has to end by itself and return a result.
  const MatchResult result = m.run();
  EXPECT_EQ(result.winnerSeat, std::nullopt);
  ASSERT_EQ(m.snapshots.size(), 2u);
  EXPECT_EQ(m.snapshots[0].handNo, 498);
  EXPECT_EQ(m.snapshots[0].firstBidder, 2);
  EXPECT_EQ(m.snapshots[1].handNo, 499);
  EXPECT_EQ(result.history, m.runner->history());
  EXPECT_EQ(result.finalScores,
            (std::vector<Points>(m.runner->scores().begin(), m.runner->scores().end())));
  EXPECT_EQ(m.presenter.events.back(), "matchFinished");
}

TEST(MatchRunnerTest, ARestoredSnapshotDealsTheSameCardsAndGoesOnTheSame) {
  Match original({}, std::nullopt, std::nullopt, 12345);
  original.runScored(5);
  // A redeal only adds snapshots, so five scored deals give at least the four that are indexed
  // below.
  ASSERT_GE(original.snapshots.size(), 4u);

  // The seed differs on purpose: the deals can match only if the snapshot's generator state
  // replaces it.
  Match resumed({}, original.snapshots[2], std::nullopt, 999);
  resumed.runScored(2);
  ASSERT_GE(resumed.snapshots.size(), 2u);
  EXPECT_EQ(resumed.snapshots[0], original.snapshots[2]);
  // This also needs the seats to play the restored deal as they did before, because the next
  // snapshot holds its scores and its record.
  EXPECT_EQ(resumed.snapshots[1], original.snapshots[3]);
  EXPECT_EQ(resumed.presenter.deals[0], original.presenter.deals[2]);
  EXPECT_EQ(resumed.presenter.deals[1], original.presenter.deals[3]);
}

TEST(MatchRunnerTest, DealsTheRiggedDealOnceThenShuffles) {
  const Deal rigged = Deal::fromDeck(newDeck());
  VirtualScheduler clock;
  testing::RecordingPresenter presenter;
  // The seats and the snapshot callback are null, which is enough because only deal() is called.
  MatchRunner runner({}, presenter, nullptr, std::nullopt, LcgRandom(3), {}, rigged);
  EXPECT_EQ(runner.deal(), rigged);
  // The rigged deal used no random number, so the generator still holds its seed of 3.
  EXPECT_EQ(runner.random().state(), 3u);

  LcgRandom reference(3);
  // Starts from a new deck, which shows that the rigged cards did not become the runner's deck.
  const auto shuffled = shuffleCards(newDeck(), reference);
  EXPECT_EQ(runner.deal(), dealFromDeck(shuffled));
  EXPECT_EQ(runner.deck(), shuffled);
  EXPECT_EQ(runner.random().state(), reference.state());
}

// The snapshot of a deal start holds the rigged deal about to be dealt, so that a runner restored
// from it (undo, a resumed game) deals the same cards; a rigged deal given to that runner is the
// newer one and goes first.
TEST(MatchRunnerTest, ASnapshotBeforeARiggedDealDealsItAgain) {
  const Deal rigged = riggedDeal(1);
  Match original({}, std::nullopt, rigged, 77);
  original.runScored(2);
  ASSERT_GE(original.snapshots.size(), 2u);
  ASSERT_EQ(original.presenter.deals[0], rigged);

  // No rigged deal is passed in, so the first deal can only come from the one stored in the
  // snapshot.
  Match restored({}, original.snapshots[0], std::nullopt, 77);
  restored.runScored(2);
  EXPECT_EQ(restored.presenter.deals, original.presenter.deals);
  EXPECT_EQ(restored.snapshots, original.snapshots);

  const Deal newer = riggedDeal(2);
  Match redealt({}, original.snapshots[0], newer, 77);
  redealt.runScored(1);
  ASSERT_FALSE(redealt.presenter.deals.empty());
  EXPECT_EQ(redealt.presenter.deals[0], newer);
  // The next deal shuffles as the first match did after its rigged deal.
  Match next({}, original.snapshots[1], std::nullopt, 77);
  next.runScored(1);
  EXPECT_EQ(next.presenter.deals[0], original.presenter.deals[1]);
}

TEST(MatchRunnerTest, After100RejectedShufflesThe101stIsDealtUntested) {
  Agreements rules;
  // No shuffle meets this minimum, so each one that is tested is rejected.
  rules.minHandPointsBeforeReshuffle = 1000;
  testing::RecordingPresenter presenter;
  MatchRunner runner({}, presenter, nullptr, std::nullopt, LcgRandom(7), rules);
  LcgRandom reference(7);
  std::vector<Card> deck = newDeck();
  // Each attempt shuffles the order the last one left, not a new deck, and the generator runs on.
  // After 100 rejections the 101st order is the one dealt, so both the cards and the generator
  // state must match 101 steps.
  for (int i = 0; i < 101; ++i) deck = shuffleCards(deck, reference);
  EXPECT_EQ(runner.deal(), dealFromDeck(deck));
  EXPECT_EQ(runner.random().state(), reference.state());
}

TEST(MatchRunnerTest, RestoresEntryByEntryAndRefusesABrokenDeck) {
  testing::RecordingPresenter presenter;
  MatchRunner runner({}, presenter, nullptr, std::nullopt, LcgRandom(0), {});
  MatchSnapshot s;
  // Only the low 32 bits count: 5 × 2^32 + 17 restores as 17.
  s.rngState = (int64_t{5} << 32) + 17;
  s.deck = newDeck();
  // Makes the stored deck differ from the one the runner starts with, so that the check sees
  // whether it was really restored.
  std::swap(s.deck[0], s.deck[23]);
  // One entry more than there are seats; the fourth is dropped.
  s.scores = {100, 200, 300, 400};
  // One entry only: seat 0 takes the 2, while seats 1 and 2 keep the 1 and 1 set on the runner
  // below, which gives {2, 1, 1}.
  s.barrelAttempts = {2};
  s.barrelFalls = {1, 1};  // not one per seat: zero falls
  s.distributionCounts = {1, 2, 3};
  s.boltCounts = {0, 1, 2};
  s.boltsInARow = {2, 1, 0};
  HandRecord earlier;
  earlier.declarerSeat = 1;
  earlier.contract = 105;
  s.history = {earlier};
  s.goldenRingArmed = true;
  s.handsSinceGoldenCheck = 2;
  s.anyMadeOrderSinceGoldenCheck = true;
  // Values other than zero show the difference between the two rules: falls of the wrong length
  // are cleared, while missing attempts are kept.
  runner.state().barrelFalls = {3, 3, 3};
  runner.state().barrelAttempts = {0, 1, 1};
  runner.restore(s);
  EXPECT_EQ(runner.random().state(), 17u);
  EXPECT_EQ(runner.deck(), s.deck);
  const MatchState& state = runner.state();
  EXPECT_EQ(state.scores, (SeatPoints{100, 200, 300}));
  EXPECT_EQ(state.barrelAttempts, (SeatPoints{2, 1, 1}));
  EXPECT_EQ(state.barrelFalls, (SeatPoints{0, 0, 0}));
  EXPECT_EQ(state.distributionCounts, (SeatPoints{1, 2, 3}));
  EXPECT_EQ(state.boltCounts, (SeatPoints{0, 1, 2}));
  EXPECT_EQ(state.boltsInARow, (SeatPoints{2, 1, 0}));
  EXPECT_EQ(runner.history(), s.history);
  EXPECT_TRUE(state.goldenRingArmed);
  EXPECT_EQ(state.handsSinceGoldenCheck, 2);
  EXPECT_TRUE(state.anyMadeOrderSinceGoldenCheck);

  MatchSnapshot shortDeck = s;
  shortDeck.deck.pop_back();
  EXPECT_THROW(runner.restore(shortDeck), ProtocolException);
  MatchSnapshot twice = s;
  // Still 24 cards, but one is there twice and another is gone, so a check of the length alone
  // would not catch it.
  twice.deck[1] = twice.deck[0];
  EXPECT_THROW(runner.restore(twice), ProtocolException);
}

TEST(MatchRunnerTest, AStoredFirstBidderOutsideTheSeatsFailsTheRun) {
  MatchSnapshot s;
  s.deck = newDeck();
  s.firstBidder = 3;
  Match m({}, s);
  EXPECT_THROW(m.run(), ProtocolException);
  // The refusal comes before the first snapshot is handed out, so a caller that saves snapshots
  // never gets one from this run.
  EXPECT_TRUE(m.snapshots.empty());
}

TEST(MatchRunnerTest, ScoresEachDealIntoTheHistory) {
  Match m;
  // Seat 0 opens and declares; forced as made before its first trick, it scores the contract
  // and the others, with no trick taken, take a bolt each.
  m.runner->setForcedEnding(ForcedHandEnding::madeContract);
  EXPECT_EQ(m.runner->pendingForcedEnding(), ForcedHandEnding::madeContract);
  m.runScored(1);
  // The request was used up by that deal and does not carry over to the next.
  EXPECT_EQ(m.runner->pendingForcedEnding(), std::nullopt);
  ASSERT_EQ(m.runner->history().size(), 1u);
  const HandRecord& r = m.runner->history()[0];
  EXPECT_EQ(r.declarerSeat, 0);
  EXPECT_EQ(r.contract, 100);
  EXPECT_TRUE(r.madeContract);
  EXPECT_FALSE(r.distributed);
  EXPECT_FALSE(r.goldenDouble);
  EXPECT_EQ(r.scoresAfter, (std::vector<Points>{100, 0, 0}));
  EXPECT_EQ(r.tookBolt, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(r.scoreEvents, std::vector<ScoreEvent>(3, ScoreEvent::none));
  EXPECT_EQ(r.barrelAttemptsAfter, (std::vector<Points>{0, 0, 0}));
  EXPECT_EQ(m.runner->state().boltCounts, (SeatPoints{0, 1, 1}));
  EXPECT_TRUE(m.presenter.eventsStartingWith("trickTaken").empty());
}

// Asks the runner to end the deal as failed when it is asked for its first card, as the developer
// panel does between two steps of a deal.
class FailingOnFirstCard : public testing::AutoSeatPlayer {
 public:
  MatchRunner* runner = nullptr;
  Task<CardPlay> play(PlayContext context) override {
    // currentDeal() is null between deals. Once the deal carries a forced ending, later calls
    // leave it alone, so the request is made once per deal.
    if (runner->currentDeal() && !runner->currentDeal()->forcedEnding) {
      runner->setForcedEnding(ForcedHandEnding::failedContract);
    }
    // A card is still played, so the trick under way can be completed.
    return AutoSeatPlayer::play(std::move(context));
  }
};

TEST(MatchRunnerTest, AForcedEndingDuringADealReachesItsController) {
  Match m;
  FailingOnFirstCard declarer;
  // Replaces the fixture's runner to put the special player in seat 0. It has no snapshot
  // callback, so m.snapshots stays empty.
  m.runner =
      std::make_unique<MatchRunner>(std::array<SeatPlayer*, 3>{&declarer, &m.seats[1], &m.seats[2]},
                                    m.presenter, nullptr, std::nullopt, LcgRandom(0), Agreements{});
  // The runner's address is known only once it is built, and play() uses it without a null check,
  // so it must be set before the run.
  declarer.runner = m.runner.get();
  m.runScored(1);
  EXPECT_EQ(m.runner->pendingForcedEnding(), std::nullopt);
  // The request came during the first trick. That trick is finished and counted, and the deal ends
  // before a second.
  EXPECT_EQ(m.presenter.eventsStartingWith("trickTaken").size(), 1u);
  const HandRecord& r = m.runner->history().at(0);
  EXPECT_FALSE(r.madeContract);
  EXPECT_EQ(r.scoresAfter[0], -100);
}

TEST(MatchRunnerTest, AGivenUpDealIsScoredAsADistribution) {
  Match m;
  m.runner->setForcedEnding(ForcedHandEnding::distributed);
  m.runScored(1);
  const HandRecord& r = m.runner->history().at(0);
  EXPECT_TRUE(r.distributed);
  EXPECT_FALSE(r.madeContract);
  // The declarer loses the contract of 100 and each of the others gains 60; the distribution is
  // counted against seat 0 alone.
  EXPECT_EQ(r.scoresAfter, (std::vector<Points>{-100, 60, 60}));
  EXPECT_EQ(m.runner->state().distributionCounts, (SeatPoints{1, 0, 0}));
}

// Waits for the event loop at every deal start, as the table's dealing animation does, so a long
// match does not run on one ever deeper stack where tail calls are not made (sanitizer builds).
class PacedPresenter : public testing::RecordingPresenter {
 public:
  explicit PacedPresenter(Scheduler& clock) : clock_(clock) {}
  // This is a coroutine that uses `deal` after the wait, so the caller's deal must live until the
  // task is done.
  Task<void> dealStarted(const Deal& deal, int firstBidder) override {
    co_await sleepFor(clock_, Millis(1));
    co_await RecordingPresenter::dealStarted(deal, firstBidder);
  }

 private:
  Scheduler& clock_;
};

TEST(MatchRunnerTest, AMatchOfRandomSeatsPlaysToItsEnd) {
  VirtualScheduler clock;
  PacedPresenter presenter(clock);
  std::array<testing::AutoSeatPlayer, 3> seats{
      testing::AutoSeatPlayer(1), testing::AutoSeatPlayer(2), testing::AutoSeatPlayer(3)};
  Agreements rules;
  rules.allowHiddenGame = true;
  rules.allowUnhide = true;
  rules.claimRemainingTricks = true;
  rules.goldenRingEnabled = true;
  // Counts the deal starts and is also the next number expected: the callback compares before it
  // increments, so deals must be numbered 0, 1, 2 and on without a gap, redeals included.
  int snapshots = 0;
  MatchRunner runner(
      {&seats[0], &seats[1], &seats[2]}, presenter,
      [&](const MatchSnapshot& s) { EXPECT_EQ(s.handNo, snapshots++); }, std::nullopt,
      LcgRandom(2024), rules);
  const MatchResult result = testing::runTask(runner.run(), clock);
  ASSERT_FALSE(result.history.empty());
  EXPECT_EQ(result.finalScores, result.history.back().scoresAfter);
  if (result.winnerSeat) {
    EXPECT_GE(result.finalScores[*result.winnerSeat], rules.winningScore);
  } else {
    // Without a winner, the match must have used up its whole allowance of deals.
    EXPECT_EQ(snapshots, kMaxDealsPerMatch);
  }
  EXPECT_EQ(presenter.eventsStartingWith("dealScored").size(), result.history.size());
}

TEST(MatchRunnerTest, CheatOverridesReplaceWhatIsGivenAndKeepTheRest) {
  testing::RecordingPresenter presenter;
  MatchRunner runner({}, presenter, nullptr, std::nullopt, LcgRandom(0), {});
  // A reference to the runner's own state, so the checks below see each change without fetching it
  // again.
  MatchState& state = runner.state();
  state.scores = {100, 200, 300};
  state.boltCounts = {1, 1, 1};
  state.boltsInARow = {1, 0, 1};
  state.handsSinceGoldenCheck = 4;
  const SeatPoints* scoresBefore = &state.scores;

  CheatOverrides overrides;
  overrides.scores = std::vector<int64_t>{100, 880, 300};
  overrides.boltCounts = std::vector<int64_t>{2};                   // short: only seat 0
  overrides.distributionCounts = std::vector<int64_t>{0, 1, 2, 3};  // long: the fourth ignored
  overrides.goldenRingArmed = true;
  runner.applyCheatOverrides(overrides);
  EXPECT_EQ(&runner.state().scores, scoresBefore);  // the runner keeps its own lists
  EXPECT_EQ(state.scores, (SeatPoints{100, 880, 300}));
  EXPECT_EQ(state.boltCounts, (SeatPoints{2, 1, 1}));
  EXPECT_EQ(state.boltsInARow, (SeatPoints{1, 0, 1}));
  EXPECT_EQ(state.distributionCounts, (SeatPoints{0, 1, 2}));
  EXPECT_TRUE(state.goldenRingArmed);
  EXPECT_EQ(state.handsSinceGoldenCheck, 4);  // not given: kept

  CheatOverrides flags;
  // False and 0 are values that were given, not missing ones, so they must replace true and 4.
  flags.goldenRingArmed = false;
  flags.handsSinceGoldenCheck = 0;
  runner.applyCheatOverrides(flags);
  EXPECT_FALSE(state.goldenRingArmed);
  EXPECT_EQ(state.handsSinceGoldenCheck, 0);
  EXPECT_EQ(state.scores, (SeatPoints{100, 880, 300}));
}

}  // namespace
}  // namespace vellisar
