/*
 * Plays one deal with automatic seats, saves it, and resumes it from the saved game in whole, cut
 * short or spoiled. `HeadlessMatch` links the parts: answers enter the log, the log's listener
 * saves the game, and a resumed match feeds the saved decisions back through one cursor shared by
 * three replaying seats. `ResumeTest` makes the recording afresh for each test. The tests then
 * compare events, log and store, and check when a failed run may remove the saved game.
 */
#include "game/replaying_seat_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/debug_log.h"
#include "base/scheduler.h"
#include "game/match_runner.h"
#include "game/recording_seat_player.h"
#include "game/saved_match.h"
#include "testing/auto_seat_player.h"
#include "testing/fake_saved_match_store.h"
#include "testing/recording_presenter.h"
#include "testing/scripted_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using Json = nlohmann::ordered_json;

// A type of its own, so that a planned stop is not mistaken for a real failure of the run.
struct StopAfterFirstDeal : std::runtime_error {
  StopAfterFirstDeal() : std::runtime_error("stop") {}
};

// Ends the match when the first deal has been scored, keeping its record.
class FirstDealPresenter : public testing::RecordingPresenter {
 public:
  std::optional<HandRecord> scored;
  // The record is kept before the throw, which is the only way out of the run here.
  Task<void> dealScored(const HandRecord& record) override {
    scored = record;
    throw StopAfterFirstDeal();
  }
};

// A single-player match wired as the table wires it, without the table: the log's listener
// and every deal start save the game; with a saved game it resumes through a replay cursor.
struct HeadlessMatch {
  VirtualScheduler clock;
  FirstDealPresenter presenter;
  testing::FakeSavedMatchStore& store;
  SavedMatch game;  // seed, rules and difficulty of the match
  DecisionLog log;
  std::optional<MatchSnapshot> lastSnapshot;
  // Null in a fresh match or when no decisions were saved. Declared after the log and before the
  // wrappers and runner, so those that refer to it are destroyed first.
  std::unique_ptr<ReplayCursor> cursor;
  std::array<std::unique_ptr<SeatPlayer>, 3> wrappers;
  std::unique_ptr<MatchRunner> runner;
  int finishedCalls = 0;
  std::function<void()> onFinished;

  HeadlessMatch(testing::FakeSavedMatchStore& savedGames, std::array<SeatPlayer*, 3> live,
                const std::optional<SavedMatch>& resume)
      : store(savedGames) {
    game.matchSeed = resume ? resume->matchSeed : 1000;
    game.rules = resume ? resume->rules : Agreements{};
    game.difficulty = resume ? resume->difficulty : AiDifficulty::hard;
    // Every logged answer saves the game at once, so the store also follows a deal broken off
    // halfway.
    log.setListener([this](const DecisionLog&) { save(); });
    if (resume && !resume->decisions.empty()) {
      cursor = std::make_unique<ReplayCursor>(resume->decisions, [this] {
        ++finishedCalls;
        if (onFinished) onFinished();
      });
    }
    for (int s = 0; s < 3; ++s) {
      if (cursor) {
        wrappers[s] = std::make_unique<ReplayingSeatPlayer>(*live[s], *cursor, log);
      } else {
        wrappers[s] = std::make_unique<RecordingSeatPlayer>(*live[s], log);
      }
    }
    runner = std::make_unique<MatchRunner>(
        std::array<SeatPlayer*, 3>{wrappers[0].get(), wrappers[1].get(), wrappers[2].get()},
        presenter,
        [this](const MatchSnapshot& snapshot) {
          // The log is emptied before the new snapshot is saved; otherwise the old deal's
          // decisions would be stored with the start of the next one.
          log.clear();
          lastSnapshot = snapshot;
          save();
        },
        resume ? std::optional(resume->match) : std::nullopt, LcgRandom(game.matchSeed),
        game.rules);
  }

  void save() {
    // Until the first deal start has delivered a snapshot there is no match state to save.
    if (!lastSnapshot) return;
    SavedMatch saved = game;
    saved.match = *lastSnapshot;
    saved.decisions = log.entries();
    storeSavedMatchText(store, saved.toJson());
  }

  // Runs the match to the end of its first deal; a failure of the run is rethrown.
  void runFirstDeal() { EXPECT_THROW(testing::runTask(runner->run(), clock), StopAfterFirstDeal); }

  SavedMatch loadSaved() {
    auto saved = testing::runTask(loadSavedMatch(store), clock);
    EXPECT_TRUE(saved);
    return saved.value_or(SavedMatch{});
  }
};

struct AutoSeats {
  std::array<testing::AutoSeatPlayer, 3> seats{
      testing::AutoSeatPlayer(1), testing::AutoSeatPlayer(2), testing::AutoSeatPlayer(3)};
  // The pointers lead into this object, so it must outlive the match that uses them.
  std::array<SeatPlayer*, 3> pointers() { return {&seats[0], &seats[1], &seats[2]}; }
  int questions() const {
    return seats[0].questions() + seats[1].questions() + seats[2].questions();
  }
};

class ResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugLogEcho(false);
    AutoSeats seats;
    HeadlessMatch first(store, seats.pointers(), std::nullopt);
    first.runFirstDeal();
    recorded = first.loadSaved();
    scored = *first.presenter.scored;
    events = first.presenter.events;
    // The tests below cut or overwrite entries, so a recording that is nearly empty must stop them
    // here.
    ASSERT_GT(recorded.decisions.size(), 10u) << toJsonText(recorded.toJson()["decisions"]);
  }
  void TearDown() override { setDebugLogEcho(true); }

  testing::FakeSavedMatchStore store;
  SavedMatch recorded;  // the saved game at the end of the first deal
  HandRecord scored;
  std::vector<std::string> events;
};

TEST_F(ResumeTest, AResumedDealReplaysExactlyWithoutAskingTheSeats) {
  AutoSeats live;
  HeadlessMatch resumed(store, live.pointers(), recorded);
  resumed.runFirstDeal();
  EXPECT_EQ(live.questions(), 0);
  EXPECT_EQ(resumed.presenter.events, events);
  EXPECT_EQ(resumed.presenter.scored, scored);
  EXPECT_EQ(resumed.log.entries(), recorded.decisions);
  // Replayed answers are logged and saved again, so the resumed run must leave the same saved game
  // behind.
  EXPECT_EQ(resumed.loadSaved(), recorded);
}

TEST_F(ResumeTest, LiveSeatsAreAskedOnlyOnceTheStoredDecisionsRunOut) {
  SavedMatch cut = recorded;
  // Leaves exactly two questions for the live seats.
  cut.decisions.resize(cut.decisions.size() - 2);
  AutoSeats live;
  HeadlessMatch resumed(store, live.pointers(), cut);
  // Stays -1 if the callback is never called. The expected 0 shows that it runs before the first
  // live question is put.
  int askedBeforeFinish = -1;
  resumed.onFinished = [&] { askedBeforeFinish = live.questions(); };
  resumed.runFirstDeal();
  EXPECT_EQ(askedBeforeFinish, 0);
  EXPECT_EQ(resumed.finishedCalls, 1);
  EXPECT_EQ(live.questions(), 2);
  const auto log = resumed.log.entries();
  ASSERT_EQ(log.size(), recorded.decisions.size());
  // Only the replayed part is compared entry by entry; for the live answers the count is enough.
  EXPECT_TRUE(std::equal(cut.decisions.begin(), cut.decisions.end(), log.begin()));
}

TEST_F(ResumeTest, AnUnreplayableSavedGameAbortsTheRunAndIsCleared) {
  struct Case {
    const char* name;
    std::function<void(std::vector<Decision>&)> spoil;
    std::string error;  // how the error text starts
  };
  const Case cases[] = {
      {"another kind first",
       [](auto& d) {
         // The deal opens with a bid, so the very first question meets the wrong kind.
         d[0] = {DecisionKind::hiddenGame, Json(false)};
       },
       "ReplayDivergence: the log expected DecisionKind.hiddenGame, the engine asked "
       "DecisionKind.bid"},
      {"card code 24",
       [](auto& d) {
         auto play = std::find_if(d.begin(), d.end(),
                                  [](const Decision& x) { return x.kind == DecisionKind::play; });
         // Card codes run from 0 to 23, which makes 24 the first one out of range.
         play->value = Json::parse("[24,null]");
       },
       "ProtocolException: card index out of range: 24"},
      // Taken as the contract, it would overflow the scoring of a failed golden deal.
      {"a raise beyond any contract",
       [](auto& d) {
         auto raise = std::find_if(d.begin(), d.end(),
                                   [](const Decision& x) { return x.kind == DecisionKind::raise; });
         ASSERT_NE(raise, d.end());
         // The number fits a signed 64-bit integer, so it is the range check in decoding that has
         // to refuse it.
         raise->value = Json(6000000000000000000);
       },
       "ProtocolException: value out of range: 6000000000000000000"},
      // The second card of the deal repeats the first, which lies on the table already.
      {"a card the seat does not hold",
       [](auto& d) {
         std::vector<Decision*> plays;
         for (auto& x : d) {
           if (x.kind == DecisionKind::play) plays.push_back(&x);
         }
         // The entry has the right kind and decodes well, so it passes cursor and decoder and is
         // refused only when the card is played.
         plays[1]->value = plays[0]->value;
       },
       "illegal card "},
  };
  for (const auto& c : cases) {
    SavedMatch spoiled = recorded;
    c.spoil(spoiled.decisions);
    // Puts the spoiled game in the store, so that the discard below has something to remove.
    storeSavedMatchText(store, spoiled.toJson());
    AutoSeats live;
    HeadlessMatch resumed(store, live.pointers(), spoiled);
    std::string error;
    try {
      testing::runTask(resumed.runner->run(), resumed.clock);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Finding the text at position 0 means the error starts with it; the rest of the message is
    // left open.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(live.questions(), 0) << c.name;

    // Capturing starts after the run, so the single line expected below comes from the discard.
    DebugLogCapture lines;
    // The cursor never ran out, so the failure is blamed on the stored decisions and the game is
    // removed.
    EXPECT_TRUE(discardUnreplayableSavedMatch(store, resumed.cursor.get(), error)) << c.name;
    EXPECT_EQ(store.text, std::nullopt) << c.name;
    EXPECT_EQ(lines.lines(),
              std::vector<std::string>{"Discarding unreplayable game state: " + error})
        << c.name;
  }
}

TEST_F(ResumeTest, AFailureAfterTheReplayKeepsTheSavedGame) {
  SavedMatch cut = recorded;
  cut.decisions.pop_back();
  // These seats are given no answers, so the one question left after the replay fails with a
  // `StateError`.
  std::array<testing::ScriptedSeatPlayer, 3> live{testing::ScriptedSeatPlayer(0),
                                                  testing::ScriptedSeatPlayer(1),
                                                  testing::ScriptedSeatPlayer(2)};
  HeadlessMatch resumed(store, {&live[0], &live[1], &live[2]}, cut);
  EXPECT_THROW(testing::runTask(resumed.runner->run(), resumed.clock), StateError);
  // The cursor had already finished when the seat failed, so the stored decisions are not to blame
  // and the saved game stays.
  EXPECT_EQ(resumed.finishedCalls, 1);
  EXPECT_FALSE(discardUnreplayableSavedMatch(store, resumed.cursor.get(), "live seat failed"));
  EXPECT_EQ(resumed.loadSaved().decisions, cut.decisions);
  // A fresh game has no cursor, and its failures never remove the saved game either.
  EXPECT_FALSE(discardUnreplayableSavedMatch(store, nullptr, "failed"));
  EXPECT_TRUE(store.text);
}

}  // namespace
}  // namespace vellisar
