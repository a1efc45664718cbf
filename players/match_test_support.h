#pragma once
#include <array>
#include <cstdint>

#include "base/future.h"
#include "base/scheduler.h"
#include "game/match_runner.h"
#include "testing/recording_presenter.h"
#include "testing/task_runner.h"

namespace vellisar::testing {

// A recording presenter that lets the match wait for the clock once per deal. Seats and a
// presenter that all answer at once resume one another on an ever deeper stack when the
// coroutine hand-over is not a tail call (as under AddressSanitizer), and a whole match then
// overflows it; one real suspension per deal starts every deal on a fresh stack.
class DealYieldingPresenter : public RecordingPresenter {
 public:
  explicit DealYieldingPresenter(Scheduler& clock) : clock_(clock) {}

  Task<void> dealEnded(DealOutcome outcome) override {
    co_await RecordingPresenter::dealEnded(std::move(outcome));
    Completer<void> next;
    clock_.post([next]() mutable { next.complete(); });
    co_await next.future();
  }

 private:
  Scheduler& clock_;
};

// One whole match on virtual time; the engine's own checks of every bid, gift and card fail it on
// a bad answer.
inline MatchResult playWholeMatch(std::array<SeatPlayer*, 3> seats, uint64_t seed,
                                  Agreements rules = {}) {
  VirtualScheduler clock;
  DealYieldingPresenter presenter(clock);
  MatchRunner runner(seats, presenter, nullptr, std::nullopt, LcgRandom(seed), std::move(rules));
  return runTask(runner.run(), clock);
}

}  // namespace vellisar::testing
