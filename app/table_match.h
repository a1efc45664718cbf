#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/match_table.h"
#include "app/settings_store.h"
#include "base/future.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/ai_difficulty.h"
#include "game/card.h"
#include "game/decision_log.h"
#include "game/hand_record.h"
#include "game/human_seat_questions.h"
#include "game/match_runner.h"
#include "game/match_state.h"
#include "game/replay_cursor.h"
#include "players/human_seat_player.h"
#include "players/neural_worker.h"

namespace vellisar {

// What the screen hands to a new table game. Every field has a default, so designated
// initialisers may leave any out.
struct TableMatchSetup {
  bool online = false;
  int64_t seed = 0;
  Agreements rules{};
  AiDifficulty difficulty = AiDifficulty::normal;
  // The deal start to continue from (resume or undo).
  std::optional<MatchSnapshot> restoreSnapshot{};
  // Decisions of that deal to replay before play goes on live.
  std::vector<Decision> storedDecisions{};
  std::optional<Deal> riggedDeal{};

  // At every deal start, after the decision log was emptied.
  std::function<void(const MatchSnapshot&)> onSnapshot{};
  // When the match has ended.
  std::function<void()> onMatchEnd{};
  // After every change of the decision log.
  std::function<void(const DecisionLog&)> onDecision{};
  // When the run failed, after its "Match aborted: " line, with the error's text.
  std::function<void(const std::string& error)> onAborted{};
};

// The match of one table game: builds the table through its MatchTable, the seats, their
// recording or replaying wrappers and the runner, runs the match and keeps the undo marks, which
// the table's questions take (a question answered ahead or at once takes none). It stands
// between the human seat and the table's prompts, so a stopped game asks nothing. Dropping a game:
// stop() at once, destroy it later from outside its frames; destruction ends the run and destroys
// its frames.
class TableMatch : public HumanSeatQuestions {
 public:
  TableMatch(MatchTable& table, SettingsStore& settings, Scheduler& scheduler,
             TableMatchSetup setup);
  TableMatch(const TableMatch&) = delete;
  TableMatch& operator=(const TableMatch&) = delete;
  ~TableMatch() override;

  // Builds the table and the match and starts the run without awaiting it: the game's loading
  // step. The game must outlive the task.
  Task<void> startMatch();
  // Runs the match to its end. A failure is logged once as "Match aborted: " with its stack
  // trace and passed on.
  Task<void> runMatch();
  // The runner's snapshot hook, at every deal start.
  void onMatchSnapshot(const MatchSnapshot& snapshot);
  DecisionLog& initDecisionLog();

  // The previous undo mark becomes the undo point, the log's length the previous undo mark.
  void markUndoPoint();
  bool canUndo() const { return undoPoint_.has_value() && settings_.undoEnabled(); }
  std::optional<size_t> undoPoint() const { return undoPoint_; }
  const Observable<bool>& canUndoNotifier() const { return canUndoNotifier_; }

  // The presenter's flag, the settings' run-time flag and the resume cover, which is up from the
  // start when there are decisions to replay.
  void setFastForward(bool on);
  const Observable<bool>& resumeCover() const { return resumeCover_; }

  // The game was dropped: no question reaches the table any more and none is answered, no hook
  // runs and fast-forward stays off.
  void stop();
  bool stopped() const { return stopped_; }

  // The developer panel's hooks: at every deal start, and after the match-end hook.
  void setDealStartHook(std::function<void()> hook) { dealStartHook_ = std::move(hook); }
  void setMatchEndListener(std::function<void()> hook) { matchEndListener_ = std::move(hook); }
  // Once the runner has been built and the seat panels show it; a game dropped before never
  // calls it.
  void setRunnerReadyListener(std::function<void()> hook) {
    runnerReadyListener_ = std::move(hook);
  }

  const TableMatchSetup& setup() const { return setup_; }
  HumanSeatPlayer* humanSeat() { return human_.get(); }
  SeatPlayer* computerSeat(int seat) { return computers_[seat - 1].get(); }
  NeuralWorkerClient* neuralClient() { return neuralClient_.get(); }
  MatchRunner* runner() { return runner_.get(); }
  const MatchRunner* runner() const { return runner_.get(); }
  const ReplayCursor* replayCursor() const { return cursor_.get(); }
  const std::optional<MatchResult>& matchResult() const { return result_; }

  Task<AuctionCall> askBid(BidRequest request) override;
  Task<bool> askPlayOrGiveUp(DistributionRequest request) override;
  Task<bool> askPlayDark(HiddenGameRequest request) override;
  Task<bool> askUnhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> askDistribution(DistributionRequest request) override;
  Task<std::optional<Points>> askFinalContract(RaiseRequest request) override;
  Task<CardPlay> requestCardPlay(PlayContext context) override;
  Task<bool> askClaim(ClaimRequest request) override;

 private:
  // Waits for good once the game is stopped.
  Task<void> beforeQuestion();
  void buildSeats();

  MatchTable& table_;
  SettingsStore& settings_;
  Scheduler& scheduler_;
  TableMatchSetup setup_;
  size_t storedCount_ = 0;

  std::optional<DecisionLog> log_;
  std::unique_ptr<ReplayCursor> cursor_;
  std::unique_ptr<NeuralWorkerClient> neuralClient_;
  std::unique_ptr<HumanSeatPlayer> human_;
  std::array<std::unique_ptr<SeatPlayer>, 2> computers_;
  std::array<std::unique_ptr<SeatPlayer>, 3> wrappers_;
  MatchPresenter* presenter_ = nullptr;
  std::unique_ptr<MatchRunner> runner_;
  std::optional<MatchResult> result_;

  std::optional<size_t> undoPoint_;
  std::optional<size_t> previousUndoMark_;
  Observable<bool> canUndoNotifier_{false};
  Observable<bool> resumeCover_;
  std::function<void()> dealStartHook_;
  std::function<void()> matchEndListener_;
  std::function<void()> runnerReadyListener_;
  bool stopped_ = false;
  // Never completed: what a stopped game's questions wait for.
  Completer<void> never_;

  // Last, so the run's frames go before anything they use.
  TaskScope tasks_;
};

}  // namespace vellisar
