/*
 * Drives a CheatsController against a fake table and checks both what it writes into the match and
 * what it tells its listeners. The fixture's tests build their controllers over a FakeTarget that
 * refers to one shared FakeCheatsTable, so an effect can be read from two sides: through the
 * controller's getters, and directly in the match state or the table's counters. Two tests drop
 * the runner before a controller exists. The number parser is tested apart, without a table, since
 * its result depends on the text alone.
 */
#include "table/cheats_controller.h"

#include <gtest/gtest.h>

#include "game/json_fields.h"
#include "table/fake_cheats_target.h"

namespace vellisar {
namespace {

using testing::FakeCheatsTable;
using testing::FakeTarget;

class CheatsControllerTest : public ::testing::Test {
 protected:
  CheatsControllerTest() {
    table_.agreements.barrelThreshold = 880;
    table_.agreements.barrelPenalty = 120;
    table_.setUp();
  }
  // Goes through the runner, so a test that has reset the runner must not call it.
  MatchState& state() { return table_.runner->state(); }

  FakeCheatsTable table_;
};

TEST_F(CheatsControllerTest, AttachesOnCreationAndDetachesOnDispose) {
  {
    CheatsController controller(std::make_unique<FakeTarget>(table_));
    EXPECT_EQ(table_.cheats, &controller);
    int notes = 0;
    controller.addListener([&] { ++notes; });
    // Listeners hear of the dispose once, and the table lets go of its pointer to the controller,
    // which would otherwise dangle when the block ends.
    controller.dispose();
    EXPECT_EQ(table_.cheats, nullptr);
    EXPECT_EQ(notes, 1);  // the dispose itself, for a sheet that shows the controller
    controller.setScore(0, 5);
    controller.dispose();
    EXPECT_EQ(notes, 1);  // no notifications after dispose
  }
  // A controller that was replaced leaves its successor attached.
  CheatsController first(std::make_unique<FakeTarget>(table_));
  CheatsController second(std::make_unique<FakeTarget>(table_));
  first.dispose();
  EXPECT_EQ(table_.cheats, &second);
}

TEST_F(CheatsControllerTest, WritersChangeTheMatchAndCountersStayAtZeroOrAbove) {
  CheatsController controller(std::make_unique<FakeTarget>(table_));
  controller.setScore(1, -250);  // no lower limit
  EXPECT_EQ(state().scores[1], -250);
  EXPECT_EQ(table_.presenterScores[1], -250);
  EXPECT_EQ(controller.scoreOf(1), -250);

  controller.setBolts(0, -1);
  EXPECT_EQ(controller.boltsOf(0), 0);
  // The parser accepts negative numbers and hands back -3; it is setBolts that turns this into 0.
  // The dereference needs text that does parse.
  controller.setBolts(0, *parseCheatsNumber("-3"));
  EXPECT_EQ(controller.boltsOf(0), 0);
  controller.setBolts(0, *parseCheatsNumber("2"));
  EXPECT_EQ(state().boltCounts[0], 2);
  // One setBolts call writes both fields, so the same 2 is expected in each.
  EXPECT_EQ(state().boltsInARow[0], 2);
  controller.setPasses(2, 2);
  controller.setBarrelTries(2, 1);
  EXPECT_EQ(state().distributionCounts[2], 2);
  EXPECT_EQ(state().barrelAttempts[2], 1);

  controller.setBolts(1, 5);
  controller.setPeek(true);
  EXPECT_TRUE(controller.peeking());
  controller.forgetOverrides();
  EXPECT_EQ(controller.boltOverrides(), CheatsController::Overrides{});
  EXPECT_EQ(controller.passOverrides(), CheatsController::Overrides{});
  EXPECT_FALSE(controller.peeking());
  EXPECT_EQ(state().boltCounts[1], 5);  // the match keeps what was written
  EXPECT_EQ(state().distributionCounts[2], 2);
  EXPECT_EQ(state().scores[1], -250);
  // Without an override the match's own count shows.
  state().boltCounts[1] = 3;
  EXPECT_EQ(controller.boltsOf(1), 3);

  // Starts from a count other than zero so that the reset done by setGoldenDealNext can be seen.
  state().handsSinceGoldenCheck = 3;
  controller.setGoldenDealNext(true);
  EXPECT_TRUE(state().goldenRingArmed);
  EXPECT_EQ(state().handsSinceGoldenCheck, 0);
  EXPECT_GT(table_.panelRefreshes, 0);
}

TEST_F(CheatsControllerTest, TheBarrelSwitchSetsTheThresholdOrDropsByThePenalty) {
  CheatsController controller(std::make_unique<FakeTarget>(table_));
  struct Case {
    Points before;
    bool on;
    Points after;
  };
  // What the sheet's switch does with the controller's writers.
  const auto toggle = [&](bool on) {
    const Points threshold = table_.agreements.barrelThreshold;
    if (on) {
      controller.setScore(0, threshold);
    } else if (controller.scoreOf(0) == threshold) {
      controller.setScore(0, threshold - table_.agreements.barrelPenalty);
    }
  };
  // With a threshold of 880 and a penalty of 120: on lifts 300 to 880; off at 880 gives 880 - 120
  // = 760; off at 500 matches neither branch, so the score stays 500.
  const Case cases[] = {{300, true, 880}, {880, false, 760}, {500, false, 500}};
  for (const auto& c : cases) {
    // Written straight into the match, past the controller, so scoreOf has to read the live score
    // and not a remembered one.
    state().scores[0] = c.before;
    toggle(c.on);
    EXPECT_EQ(controller.scoreOf(0), c.after) << c.before;
    EXPECT_EQ(controller.isOnBarrel(0), c.after == 880) << c.before;
  }
}

TEST_F(CheatsControllerTest, EndRoundRunsOnceOnAutopilotAndGivesTheSeatBackAtTheNextDeal) {
  CheatsController controller(std::make_unique<FakeTarget>(table_));
  // The two flags start with different values, so giving the seat back has to restore each one:
  // auction ends false and widow ends true. Clearing both, or leaving both on, would fail below.
  table_.human->auctionAutopilot = false;
  table_.human->widowAutopilot = true;
  controller.endRoundNow(ForcedHandEnding::distributed);
  EXPECT_TRUE(controller.autopilotRunning());
  EXPECT_EQ(table_.runner->pendingForcedEnding(), ForcedHandEnding::distributed);
  EXPECT_TRUE(table_.human->fullAutopilot);
  EXPECT_TRUE(table_.human->auctionAutopilot);
  EXPECT_EQ(table_.fastForwards, 1);
  EXPECT_EQ(table_.automaticAnswers, 1);

  // A second end-round while the first runs is ignored.
  controller.endRoundNow(ForcedHandEnding::madeContract);
  EXPECT_EQ(table_.runner->pendingForcedEnding(), ForcedHandEnding::distributed);
  EXPECT_EQ(table_.fastForwards, 1);
  EXPECT_EQ(table_.automaticAnswers, 1);

  // The next deal is what ends the run: it restores the human's flags and frees the controller to
  // accept another ending, which the last two lines show.
  table_.nextDeal();
  EXPECT_FALSE(controller.autopilotRunning());
  EXPECT_FALSE(table_.human->fullAutopilot);
  EXPECT_FALSE(table_.human->auctionAutopilot);
  EXPECT_TRUE(table_.human->widowAutopilot);
  EXPECT_FALSE(table_.afterRound);  // one-shot
  controller.endRoundNow(ForcedHandEnding::madeContract);
  EXPECT_TRUE(controller.autopilotRunning());
}

TEST_F(CheatsControllerTest, WithoutARunnerOnlyThePeekAndTheRefreshWork) {
  table_.runner.reset();
  CheatsController controller(std::make_unique<FakeTarget>(table_));
  controller.setScore(0, 100);
  controller.setBolts(0, 2);
  controller.endRoundNow(ForcedHandEnding::failedContract);
  // The writers had no match to write to: the getters fall back to 0 and no override is
  // remembered.
  EXPECT_EQ(controller.scoreOf(0), 0);
  EXPECT_EQ(controller.boltsOf(0), 0);
  EXPECT_EQ(controller.boltOverrides(), CheatsController::Overrides{});
  EXPECT_FALSE(controller.autopilotRunning());
  EXPECT_EQ(table_.fastForwards, 0);
  int notes = 0;
  controller.addListener([&] { ++notes; });
  controller.setGoldenDealNext(true);
  controller.setPeek(true);
  // One notification from each of the two calls, even with no match behind them.
  EXPECT_EQ(notes, 2);
  EXPECT_TRUE(table_.revealAll);
}

TEST_F(CheatsControllerTest, ARunnerBuiltLateIsAnnouncedByTheAttachedController) {
  table_.runner.reset();
  CheatsController first(std::make_unique<FakeTarget>(table_));
  CheatsController second(std::make_unique<FakeTarget>(table_));
  first.dispose();
  int firstNotes = 0;
  std::vector<bool> seen;
  first.addListener([&] { ++firstNotes; });
  // Records what hasRunner() says at the moment of the notification. The single true expected
  // below shows both that the runner is already in place when the listener runs and that it runs
  // once.
  second.addListener([&] { seen.push_back(second.hasRunner()); });
  const int refreshes = table_.panelRefreshes;
  table_.buildRunnerLate();
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_EQ(firstNotes, 0);
  EXPECT_EQ(table_.panelRefreshes, refreshes + 1);
  second.dispose();
  EXPECT_FALSE(table_.runnerReady);
}

TEST_F(CheatsControllerTest, ATypedValueThatIsNoWholeNumberChangesNothing) {
  CheatsController controller(std::make_unique<FakeTarget>(table_));
  state().scores[0] = 120;
  int changes = 0;
  const auto toScore = [&](int64_t v) {
    ++changes;
    controller.setScore(0, v);
  };
  // A letter, a number too large for 64 bits, empty text and a gap between digits: none of them
  // runs the callback, which the count of 0 after the loop confirms.
  for (const char* typed : {"x", "123456789012345678901234567890", "", "4 2"}) {
    submitCheatsNumber(typed, std::nullopt, toScore);
    EXPECT_EQ(controller.scoreOf(0), 120) << typed;
  }
  EXPECT_EQ(changes, 0);
  submitCheatsNumber(" -40 ", std::nullopt, toScore);
  EXPECT_EQ(controller.scoreOf(0), -40);
  // A total the scoring could overflow on is kept at the largest the match takes.
  submitCheatsNumber("9223372036854775807", std::nullopt, toScore);
  // The text is a valid int64_t, so the parser passes it on whole; the limit is applied by
  // setScore, and in the same way on the negative side below.
  EXPECT_EQ(controller.scoreOf(0), kMaxStoredMagnitude);
  submitCheatsNumber("-9223372036854775808", std::nullopt, toScore);
  EXPECT_EQ(controller.scoreOf(0), -kMaxStoredMagnitude);
  // A counter's minimum raises what is typed below it.
  submitCheatsNumber("-3", 0, [&](int64_t v) { controller.setBolts(1, v); });
  EXPECT_EQ(controller.boltsOf(1), 0);
  EXPECT_EQ(controller.boltOverrides()[1], 0);
}

TEST(CheatsNumberTest, OnlyWholeNumbersThatFitAreRead) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // The last three rows sit at the edges of int64_t: 9223372036854775807 is the largest value and
  // is read, one more is refused, yet those same digits with a minus sign are the smallest value
  // and are read.
  const Case cases[] = {
      {"2", 2},
      {" -3 ", -3},
      {"+50", 50},
      {"\t880\n", 880},
      {"0", 0},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCheatsNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vellisar
