/*
 * Builds and runs the match of one table. startMatch prepares the table step by step, then, unless
 * the game is online, builds three seats, wraps each so that its decisions are recorded or
 * replayed, and spawns runMatch. Decisions reach the log through the wrappers, and every deal
 * start empties that log and the undo marks. The human seat's questions pass through here on their
 * way to the table. All of it watches stopped_: after stop(), building ends at its next check, the
 * setup's hooks are skipped and new questions wait forever.
 */
#include "app/table_match.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"
#include "game/lcg_random.h"
#include "game/recording_seat_player.h"
#include "game/replaying_seat_player.h"
#include "players/computer_player_factory.h"

namespace vellisar {
namespace {

// The thrower's stack for the game's own exceptions, else where the failure was caught.
std::string stackTraceOf(std::exception_ptr error) {
  // An exception_ptr does not show its type; rethrowing it is how the catch clauses get to sort
  // it.
  try {
    std::rethrow_exception(error);
  } catch (const NamedException& e) {
    return e.stackTrace();
  } catch (...) {
    return currentStackTrace();
  }
}

}  // namespace

TableMatch::TableMatch(MatchTable& table, SettingsStore& settings, Scheduler& scheduler,
                       TableMatchSetup setup)
    : table_(table),
      settings_(settings),
      scheduler_(scheduler),
      setup_(std::move(setup)),
      storedCount_(setup_.storedDecisions.size()),
      resumeCover_(!setup_.storedDecisions.empty()) {}

TableMatch::~TableMatch() { tasks_.cancelAll(); }

Task<void> TableMatch::startMatch() {
  // A game dropped while it loads builds no further.
  co_await sleepFor(scheduler_, Millis(0));
  // stop() can run while any await in this method is suspended, so the flag is checked again after
  // each one before the table is touched.
  if (stopped_) co_return;
  table_.sizeFelt();
  table_.preloadSounds();
  co_await table_.loadCardArt();
  if (stopped_) co_return;
  co_await table_.buildView();
  if (stopped_) co_return;

  // Only a game with neither a snapshot nor stored decisions is fresh. A fresh game forces a log
  // reset from deal 0, while one restored at hand 7 passes 7 and does not force it.
  const bool fresh = !setup_.restoreSnapshot && setup_.storedDecisions.empty();
  const int dealCounterBase = setup_.restoreSnapshot ? setup_.restoreSnapshot->handNo : 0;
  table_.resetGameLog(setup_.online ? std::nullopt : std::optional<int64_t>(setup_.seed),
                      dealCounterBase, setup_.online || fresh);
  presenter_ = &table_.createPresenter(!setup_.online);

  if (!setup_.online) {
    if (aiUsesNeural(setup_.difficulty)) {
      std::unique_ptr<NeuralWorkerClient> client = co_await table_.startNeuralWorker();
      neuralClient_ = std::move(client);
      if (stopped_) co_return;
    }
    buildSeats();
    std::array<SeatPlayer*, 3> seats{};
    // The runner gets the wrappers, not the seats inside them, so no decision can bypass recording
    // or replay. The pointers are plain; wrappers_ is declared before runner_ and so outlives it.
    for (int s = 0; s < 3; ++s) seats[s] = wrappers_[s].get();
    runner_ = std::make_unique<MatchRunner>(
        seats, *presenter_, [this](const MatchSnapshot& snapshot) { onMatchSnapshot(snapshot); },
        setup_.restoreSnapshot, LcgRandom(static_cast<uint64_t>(setup_.seed)), setup_.rules,
        setup_.riggedDeal);
    if (setup_.restoreSnapshot) {
      // The snapshot may hold fewer or more than three scores. At most three are copied and seats
      // without one keep the default, so 120 and -40 fill the first two places only.
      std::array<Points, 3> totals{};
      const auto& scores = setup_.restoreSnapshot->scores;
      std::copy_n(scores.begin(), std::min<size_t>(3, scores.size()), totals.begin());
      presenter_->setRunningTotals(totals);
    }
  }

  table_.applySeatNames();
  table_.refreshSeatPanels();
  table_.listenToSettings();
  // Called before the run is spawned, so a listener can still set its hooks in time for the first
  // deal. An online table has no runner and skips it.
  if (runner_ && runnerReadyListener_) runnerReadyListener_();

  // runMatch has logged the failure already; it ends in the match's own task.
  if (!setup_.online) tasks_.spawn(runMatch(), [](std::exception_ptr) {});
}

void TableMatch::buildSeats() {
  // Every generator derives from this one seed, with 1, 2 and 3 telling the seats apart, so a
  // resumed game starts from the same players. Seed 1000 gives the states 31001, 31002 and 31003.
  const uint64_t seed = static_cast<uint64_t>(setup_.seed);
  const int level = aiLevel(setup_.difficulty);
  human_ = std::make_unique<HumanSeatPlayer>(
      *this, HeuristicPlayer(level, 0, LcgRandom(seatSeed(seed, 1))));
  computers_[0] =
      createComputerPlayer(setup_.difficulty, neuralClient_.get(), seatSeed(seed, 2), 1);
  computers_[1] =
      createComputerPlayer(setup_.difficulty, neuralClient_.get(), seatSeed(seed, 3), 2);
  const std::array<SeatPlayer*, 3> inner{human_.get(), computers_[0].get(), computers_[1].get()};

  DecisionLog& log = initDecisionLog();
  if (setup_.storedDecisions.empty()) {
    for (int s = 0; s < 3; ++s)
      wrappers_[s] = std::make_unique<RecordingSeatPlayer>(*inner[s], log);
    return;
  }
  // Switched on before the run starts, so the replayed moves are not shown at normal pace; the
  // callback given to the cursor switches it off again.
  setFastForward(true);
  cursor_ =
      std::make_unique<ReplayCursor>(setup_.storedDecisions, [this] { setFastForward(false); });
  for (int s = 0; s < 3; ++s) {
    wrappers_[s] = std::make_unique<ReplayingSeatPlayer>(*inner[s], *cursor_, log);
  }
}

Task<void> TableMatch::runMatch() {
  try {
    MatchResult result = co_await runner_->run();
    // Stored before the check, so matchResult() is filled even when the game was stopped, although
    // no end hook runs then.
    result_ = std::move(result);
    if (stopped_) co_return;
    table_.clearSeatHighlight();
    if (setup_.onMatchEnd) setup_.onMatchEnd();
    table_.runEnded();
    if (matchEndListener_) matchEndListener_();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::string text = describeException(error);
    // There are three outcomes. A failure in live play is logged with its trace. One during replay
    // is logged as a plain line if onAborted is missing or the game was stopped; otherwise the
    // hook alone gets the text.
    const bool tellsTheReason = !stopped_ && setup_.onAborted;
    if (!cursor_ || !cursor_->replaying()) {
      debugLog("Match aborted: " + text + "\n" + stackTraceOf(error));
    } else if (!tellsTheReason) {
      // A stored game the engine refuses is an expected outcome, not a fault: no trace.
      debugLog("Match aborted: " + text);
    }
    if (tellsTheReason) setup_.onAborted(text);
    throw;
  }
}

void TableMatch::onMatchSnapshot(const MatchSnapshot& snapshot) {
  // Fast-forward survives a deal start only while stored decisions remain: with 12 stored, it
  // stays on at position 0 and goes off at position 12. Without a cursor it goes off each time.
  if (!cursor_ || cursor_->position() >= storedCount_) setFastForward(false);
  initDecisionLog().clear();
  // Both marks are lengths of the log that was just emptied, so keeping them would let an undo
  // point past its end.
  undoPoint_.reset();
  previousUndoMark_.reset();
  canUndoNotifier_.set(false);
  if (stopped_) return;
  if (setup_.onSnapshot) setup_.onSnapshot(snapshot);
  // A copy: a one-shot hook clears itself while it runs.
  if (const std::function<void()> hook = dealStartHook_) hook();
}

DecisionLog& TableMatch::initDecisionLog() {
  // Created once on first use and afterwards only cleared, never replaced, because the seat
  // wrappers are given a reference to it.
  if (!log_) {
    log_.emplace([this](const DecisionLog& log) {
      if (!stopped_ && setup_.onDecision) setup_.onDecision(log);
    });
  }
  return *log_;
}

void TableMatch::markUndoPoint() {
  // Undo needs two marks in the same deal. With log lengths 3 and then 5, the first call leaves no
  // undo point and remembers 3; the second makes 3 the undo point and remembers 5.
  undoPoint_ = previousUndoMark_;
  previousUndoMark_ = initDecisionLog().size();
  canUndoNotifier_.set(canUndo());
}

void TableMatch::setFastForward(bool on) {
  // Keeps a replay that ends late from changing the flags of a dropped game. For the same reason
  // stop() has to clear the settings' flag before it sets stopped_.
  if (stopped_) return;
  if (presenter_) table_.setPresenterFastForward(on);
  settings_.setFastForward(on);
  resumeCover_.set(on);
}

void TableMatch::stop() {
  if (stopped_) return;
  settings_.setFastForward(false);
  // Set before the worker is disposed, so whatever dispose() wakes already finds the game stopped.
  stopped_ = true;
  // A Master card waiting on the worker then waits like any other question of a stopped game.
  if (neuralClient_) neuralClient_->dispose();
}

Task<void> TableMatch::beforeQuestion() {
  // The future is never completed, so the asking coroutine stays suspended here until its frame is
  // destroyed with the match.
  if (stopped_) co_await never_.future();
}

// Like the other questions, this takes its request by value: the coroutine may suspend before
// passing it on, and the frame then owns it.
Task<AuctionCall> TableMatch::askBid(BidRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askBid(std::move(request));
  co_return answer;
}

Task<bool> TableMatch::askPlayOrGiveUp(DistributionRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askPlayOrGiveUp(std::move(request));
  co_return answer;
}

Task<bool> TableMatch::askPlayDark(HiddenGameRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askPlayDark(std::move(request));
  co_return answer;
}

Task<bool> TableMatch::askUnhide(UnhideRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askUnhide(std::move(request));
  co_return answer;
}

Task<std::vector<CardGift>> TableMatch::askDistribution(DistributionRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askDistribution(std::move(request));
  co_return answer;
}

Task<std::optional<Points>> TableMatch::askFinalContract(RaiseRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askFinalContract(std::move(request));
  co_return answer;
}

Task<CardPlay> TableMatch::requestCardPlay(PlayContext context) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().requestCardPlay(std::move(context));
  co_return answer;
}

Task<bool> TableMatch::askClaim(ClaimRequest request) {
  co_await beforeQuestion();
  auto answer = co_await table_.questions().askClaim(request);
  co_return answer;
}

}  // namespace vellisar
