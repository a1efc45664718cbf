#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/match_table.h"
#include "app/table_match.h"
#include "app/table_screen_state.h"
#include "base/future.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "players/heuristic_player.h"
#include "testing/recording_presenter.h"

namespace vellisar::testing {

// The player at a fake table: a heuristic player answers every question, after `delay` of
// virtual time, and holds its answer while `holdWhen` says so until release().
class FakeHumanQuestions : public HumanSeatQuestions {
 public:
  explicit FakeHumanQuestions(Scheduler& scheduler) : scheduler_(scheduler) {}

  // Every question in the order asked, by its name.
  std::vector<std::string> asked;
  std::function<bool()> holdWhen;
  Millis delay{0};
  // When set, the next question fails with it.
  std::optional<std::string> failWith;
  // Runs at every question, before it is answered.
  std::function<void()> onAsk;
  // The match's undo mark, taken first at every question as the real table does.
  std::function<void()> markUndo;
  // Questions whose coroutine frames are alive; shared, so a test can look after the table is gone.
  std::shared_ptr<int> liveQuestions = std::make_shared<int>(0);

  bool holding() const { return held_.has_value(); }
  void release() {
    Completer<void> held = std::move(*held_);
    held_.reset();
    held.complete();
  }

  Task<AuctionCall> askBid(BidRequest r) override { return reply("askBid", player_.bid(r)); }
  Task<bool> askPlayOrGiveUp(DistributionRequest r) override {
    return reply("askPlayOrGiveUp", player_.distribute(r));
  }
  Task<bool> askPlayDark(HiddenGameRequest r) override {
    return reply("askPlayDark", player_.hiddenGame(r));
  }
  Task<bool> askUnhide(UnhideRequest r) override { return reply("askUnhide", player_.unhide(r)); }
  Task<std::vector<CardGift>> askDistribution(DistributionRequest r) override {
    return reply("askDistribution", player_.discard(r));
  }
  Task<std::optional<Points>> askFinalContract(RaiseRequest r) override {
    return reply("askFinalContract", player_.raise(r));
  }
  Task<CardPlay> requestCardPlay(PlayContext c) override {
    return reply("requestCardPlay", player_.play(c));
  }
  Task<bool> askClaim(ClaimRequest r) override { return reply("askClaim", player_.claim(r)); }

 private:
  template <typename T>
  Task<T> reply(std::string name, Task<T> decide) {
    struct Live {
      std::shared_ptr<int> count;
      explicit Live(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
      ~Live() { --*count; }
    } live(liveQuestions);
    asked.push_back(name);
    if (markUndo) markUndo();
    if (onAsk) onAsk();
    if (failWith) throw StateError(*std::exchange(failWith, std::nullopt));
    if (delay.count() > 0) co_await sleepFor(scheduler_, delay);
    if (holdWhen && holdWhen()) {
      held_.emplace();
      const Future<void> wait = held_->future();
      co_await wait;
    }
    auto answer = co_await decide;
    co_return answer;
  }

  Scheduler& scheduler_;
  HeuristicPlayer player_{1, 0, LcgRandom(7)};
  std::optional<Completer<void>> held_;
};

// A table that lists its build steps and shows the deal on a recording presenter, whose events
// also carry the fast-forward switches ("fastForward on").
class FakeMatchTable : public MatchTable {
 public:
  explicit FakeMatchTable(Scheduler& scheduler) : human(scheduler) {}

  std::vector<std::string> steps;
  RecordingPresenter presenter;
  FakeHumanQuestions human;
  // Runs at applySeatNames: the seats and the runner exist, the run has not started.
  std::function<void()> onSeatNames;
  // Starts the neural worker when set; without it no worker runs.
  std::function<Task<std::unique_ptr<NeuralWorkerClient>>()> neuralWorker;

  void sizeFelt() override { steps.push_back("sizeFelt"); }
  void preloadSounds() override { steps.push_back("preloadSounds"); }
  Task<void> loadCardArt() override {
    steps.push_back("loadCardArt");
    co_return;
  }
  Task<void> buildView() override {
    steps.push_back("buildView");
    co_return;
  }
  void resetGameLog(std::optional<int64_t> key, int base, bool forced) override {
    steps.push_back("resetGameLog " + (key ? std::to_string(*key) : std::string("fresh")) + " " +
                    std::to_string(base) + (forced ? " forced" : ""));
  }
  MatchPresenter& createPresenter(bool local) override {
    steps.push_back(local ? "createPresenter local" : "createPresenter online");
    return presenter;
  }
  void setPresenterFastForward(bool on) override {
    presenter.events.push_back(on ? "fastForward on" : "fastForward off");
  }
  void applySeatNames() override {
    steps.push_back("applySeatNames");
    if (onSeatNames) onSeatNames();
  }
  void refreshSeatPanels() override { steps.push_back("refreshSeatPanels"); }
  void listenToSettings() override { steps.push_back("listenToSettings"); }
  void clearSeatHighlight() override { steps.push_back("clearSeatHighlight"); }
  void runEnded() override { steps.push_back("runEnded"); }
  HumanSeatQuestions& questions() override { return human; }
  Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker() override {
    steps.push_back("startNeuralWorker");
    if (!neuralWorker) co_return nullptr;
    std::unique_ptr<NeuralWorkerClient> client = co_await neuralWorker();
    co_return client;
  }
};

// A table game as the engine would mount it: its loading step starts at once.
class FakeTableGame : public TableScreenGame {
 public:
  FakeTableGame(SettingsStore& settings, Scheduler& scheduler, TableMatchSetup setup)
      : table(scheduler), match_(table, settings, scheduler, std::move(setup)) {
    table.human.markUndo = [this] { match_.markUndoPoint(); };
    loading_.spawn(match_.startMatch());
  }
  TableMatch& match() override { return match_; }

  FakeMatchTable table;

 private:
  TableMatch match_;
  TaskScope loading_;
};

}  // namespace vellisar::testing
