#pragma once
// The developer panel's view of a table game, for tests: a real runner that is never run, a real
// human seat, and counts of what the controller asked for.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "players/heuristic_player.h"
#include "table/cheats_controller.h"
#include "testing/recording_presenter.h"
#include "testing/scripted_seat_player.h"

namespace vellisar::testing {

struct FakeCheatsTable {
  testing::RecordingPresenter presenter;
  testing::ScriptedHumanQuestions questions;
  std::unique_ptr<MatchRunner> runner;
  std::unique_ptr<HumanSeatPlayer> human;
  Agreements agreements;
  bool revealAll = false;
  std::array<Points, 3> presenterScores{};
  int panelRefreshes = 0;
  int fastForwards = 0;
  int automaticAnswers = 0;
  std::function<void()> afterRound;
  std::function<void()> runnerReady;
  CheatsController* cheats = nullptr;

  void setUp() {
    runner = std::make_unique<MatchRunner>(std::array<SeatPlayer*, 3>{}, presenter, nullptr,
                                           std::nullopt, LcgRandom(1), agreements);
    human = std::make_unique<HumanSeatPlayer>(questions, HeuristicPlayer(1, 0, LcgRandom(31)));
  }
  // The match's runner built late, as a loading table builds it.
  void buildRunnerLate() {
    setUp();
    if (auto hook = runnerReady) hook();
  }
  // The runner's deal start, which calls the hook as the table match does.
  void nextDeal() {
    if (auto hook = afterRound) hook();
  }
};

class FakeTarget : public CheatsTarget {
 public:
  explicit FakeTarget(FakeCheatsTable& t) : t_(t) {}
  MatchRunner* runner() override { return t_.runner.get(); }
  HumanSeatPlayer* humanSeat() override { return t_.human.get(); }
  const Agreements& agreements() const override { return t_.agreements; }
  std::vector<std::string> seatNames() const override { return {"You", "Anna", "Boris"}; }
  bool revealAll() const override { return t_.revealAll; }
  void setRevealAll(bool on) override { t_.revealAll = on; }
  void setPresenterScore(int seat, Points value) override { t_.presenterScores[seat] = value; }
  void refreshSeatPanels() override { ++t_.panelRefreshes; }
  void startFastForward() override { ++t_.fastForwards; }
  bool answerPendingAutomatically() override {
    ++t_.automaticAnswers;
    return true;
  }
  void setAfterRoundHook(std::function<void()> hook) override { t_.afterRound = std::move(hook); }
  void setRunnerReadyHook(std::function<void()> hook) override { t_.runnerReady = std::move(hook); }
  CheatsController*& cheatsSlot() override { return t_.cheats; }

 private:
  FakeCheatsTable& t_;
};

}  // namespace vellisar::testing
