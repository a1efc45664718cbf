/*
 * Pins down the prompt-panel models through plain values, with no widget drawn. The decision tests
 * build a prompt, turn it into a model, run one of its answers by id and read the reply from the
 * prompt's future. The summary tests feed in round and match results and compare the finished
 * texts row by row. Timed parts run on a virtual clock that moves when a test advances it, so
 * every delay is exact. Text depends on the language loaded at the moment a model is built, so
 * strings have to be loaded first.
 */
#include "table/prompt_panel_models.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/spawn.h"
#include "game/match_state.h"
#include "l10n/app_strings.h"
#include "l10n/locale.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;

// The loaded language is shared state that outlives a test, and some tests here finish with
// Russian loaded. Loading English before each one keeps the expected texts independent of the
// order in which tests run.
class PanelModelTest : public ::testing::Test {
 protected:
  void SetUp() override { AppStrings::load(englishLocale()); }
};

// Keeps the order of the answers, so a comparison against it also fixes which button comes first,
// not just which ones exist.
std::vector<std::string> labels(const DecisionPanelModel& m) {
  std::vector<std::string> out;
  for (const auto& a : m.answers) out.push_back(a.label);
  return out;
}

// Stops at the first matching id. FAIL() needs a function returning void and leaves this helper
// alone: the calling test carries on with the failure recorded.
void tapAnswer(const DecisionPanelModel& m, const std::string& id) {
  for (const auto& a : m.answers)
    if (a.id == id) return a.run();
  FAIL() << "no answer " << id;
}

// Gives a slot that stays empty until the future completes, so a test can tell an open prompt from
// an answered one. When T is itself an optional, the outer level says whether an answer came and
// the inner one is the answer.
template <typename T>
std::shared_ptr<std::optional<T>> watch(Future<T> future) {
  auto out = std::make_shared<std::optional<T>>();
  // The future and the slot go in as parameters, not captures: a coroutine keeps its parameters in
  // its own frame, while captures would die with the temporary lambda as soon as this statement
  // ends. The shared pointer keeps the slot alive for whichever side finishes last.
  spawn([](Future<T> f, std::shared_ptr<std::optional<T>> o) -> Task<void> {
    o->emplace(co_await f);
  }(std::move(future), out));
  return out;
}

TEST_F(PanelModelTest, PanelsShowWhatThePromptAllows) {
  struct Case {
    std::string name;
    std::shared_ptr<Prompt> prompt;
    bool shortScreen;
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    double width;
  };
  // The bid rows differ in few arguments, so each shows one rule. With a high bid of 0 there is no
  // line about it. When the floor of 125 exceeds the 120 the hand backs, the warning line replaces
  // the high-bid line and Declare disappears; the first flag then decides whether Pass remains. In
  // the final-contract row the barrel floor of 120, not the contract of 100, is what the line
  // reports.
  const Case cases[] = {
      {"opener cannot pass",
       std::make_shared<BidPrompt>(false, true, 100, 160, 0),
       false,
       "Declare your contract",
       {},
       {"Declare"},
       300},
      {"a later bidder may pass, sees the high bid",
       std::make_shared<BidPrompt>(false, false, 125, 160, 120),
       false,
       "Declare your contract",
       {"Highest contract: 120"},
       {"Pass", "Declare"},
       300},
      {"hand cannot reach, auto-pass: no button",
       std::make_shared<BidPrompt>(true, false, 125, 120, 120),
       false,
       "Declare your contract",
       {"Your hand cannot back 125."},
       {},
       300},
      {"hand cannot reach, confirming: Pass",
       std::make_shared<BidPrompt>(false, false, 125, 120, 120),
       false,
       "Declare your contract",
       {"Your hand cannot back 125."},
       {"Pass"},
       300},
      {"final contract on the barrel floor",
       std::make_shared<ContractPrompt>(100, 160, 120, true),
       false,
       "Final contract",
       {"On the barrel the contract is at least 120."},
       {"Pass", "OK"},
       300},
      {"play or give up, tall",
       std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{0, 60, 60}),
       false,
       "Play or give up?",
       {},
       {"Give up", "Play"},
       340},
      {"play or give up, short",
       std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{0, 60, 60}),
       true,
       "Play or give up?",
       {},
       {"Give up", "Play"},
       560},
      {"timed undo: one button",
       std::make_shared<UndoPrompt>(1750ms),
       false,
       "",
       {},
       {"Undo"},
       160},
      {"untimed undo", std::make_shared<UndoPrompt>(), false, "", {}, {"Undo", "OK"}, 300},
      {"unhide",
       std::make_shared<UnhidePrompt>(240, 120, false),
       false,
       "",
       {},
       {"Back out", "Stay dark (240)"},
       320},
      {"auction won by another",
       std::make_shared<AuctionResultPrompt>(140, "Ivan", false),
       false,
       "Ivan takes the contract",
       {},
       {"OK"},
       300},
  };
  for (const auto& c : cases) {
    // No seat names are passed, which suits these rows: in both give-up rows the opponents get
    // equal amounts, so no name is needed.
    const auto m = decisionPanelModel(c.prompt, c.shortScreen);
    // Has to be the fatal form, since the following checks dereference the optional.
    ASSERT_TRUE(m) << c.name;
    EXPECT_EQ(m->title, c.title) << c.name;
    EXPECT_EQ(m->lines, c.lines) << c.name;
    EXPECT_EQ(labels(*m), c.buttons) << c.name;
    EXPECT_EQ(m->width, c.width) << c.name;
  }
  // The round-over prompt is shown through its own model, so asking for a decision panel yields an
  // empty optional.
  EXPECT_FALSE(decisionPanelModel(std::make_shared<RoundOverPrompt>(RoundSummary{}), false));
}

// Entry 0 of the costs is giving up and entry 1 is playing on. A declarer change of 0 reads as
// costing nothing, while -140 is worded as a loss of 140 without the sign. The short screen puts
// the boxes side by side; the tall one stacks them.
TEST_F(PanelModelTest, CostBoxesSayWhatGivingUpCosts) {
  const auto free = decisionPanelModel(
      std::make_shared<PlayOrGiveUpPrompt>(120, 0, std::array<Points, 3>{0, 60, 60}), true);
  const auto paid = decisionPanelModel(
      std::make_shared<PlayOrGiveUpPrompt>(140, 0, std::array<Points, 3>{-140, 70, 70}), false);
  EXPECT_EQ(free->costs[0].text, "Costs you nothing. Each opponent gets 60.");
  EXPECT_TRUE(free->costsSideBySide);
  EXPECT_EQ(paid->costs[0].text, "You lose 140. Each opponent gets 70.");
  EXPECT_EQ(paid->costs[1].heading, "If you play it out");
  EXPECT_FALSE(paid->costsSideBySide);
}

// The give-up box says what the deal would really be scored at: the prompt carries what the
// scorer makes of giving up from the match as it stands, and the box names each opponent's
// amount whenever the two differ.
TEST_F(PanelModelTest, TheGiveUpBoxSaysWhatTheScorerWouldGiveEachSeat) {
  const Agreements classic;
  // Moves the barrel down to 380 so that small scores can reach it: a seat at 380 is on it, and a
  // seat at 350 is 30 short.
  const Agreements to500 = classic.copyWith({.winningScore = 500, .barrelThreshold = 380});
  struct Case {
    const char* name;
    Agreements rules;
    SeatPoints scores;
    SeatPoints barrelAttempts;
    bool golden;
    const char* english;
    const char* russian;
  };
  // Seat 0 gives up a contract of 100, which is worth 60 to each opponent before the barrel has
  // its say. From 350 a gain of 60 would make 410, so it is cut at 380 and 30 remains. A seat
  // already at 380 gets nothing, and with two attempts used it loses 120 instead. The golden deal
  // doubles both sides: 100 becomes 200 and 60 becomes 120.
  const Case cases[] = {
      {"nobody on the barrel",
       classic,
       {0, 100, 200},
       {},
       false,
       "You lose 100. Each opponent gets 60.",
       "Вы теряете 100. Каждый соперник получает 60."},
      {"an opponent on the barrel",
       to500,
       {100, 200, 380},
       {},
       false,
       "You lose 100. Anna gets 60. Boris gets nothing.",
       "Вы теряете 100. Анна получает 60. Борис ничего не получает."},
      {"the other opponent on the barrel",
       to500,
       {100, 380, 200},
       {0, 1, 0},
       false,
       "You lose 100. Anna gets nothing. Boris gets 60.",
       "Вы теряете 100. Анна ничего не получает. Борис получает 60."},
      {"an opponent stopped at the barrel",
       to500,
       {0, 350, 0},
       {},
       false,
       "You lose 100. Anna gets 30. Boris gets 60.",
       "Вы теряете 100. Анна получает 30. Борис получает 60."},
      {"the last try on the barrel",
       to500,
       {0, 100, 380},
       {0, 0, 2},
       false,
       "You lose 100. Anna gets 60. Boris loses 120.",
       "Вы теряете 100. Анна получает 60. Борис теряет 120."},
      {"a golden deal",
       classic,
       {0, 100, 200},
       {},
       true,
       "You lose 200. Each opponent gets 120.",
       "Вы теряете 200. Каждый соперник получает 120."},
      {"free, an opponent on the barrel",
       to500.copyWith({.distributionCostsNothing = true}),
       {0, 380, 100},
       {},
       false,
       "Costs you nothing. Anna gets nothing. Boris gets 60.",
       "Вам это ничего не стоит. Анна ничего не получает. Борис получает 60."},
  };
  for (const Case& c : cases) {
    MatchState state;
    state.scores = c.scores;
    state.barrelAttempts = c.barrelAttempts;
    state.goldenRingArmed = c.golden;
    // One prompt serves both languages because it carries amounts, not text. The sentences are
    // made when the model is built, so each language is loaded just before its own call.
    const auto prompt =
        std::make_shared<PlayOrGiveUpPrompt>(100, 0, state.giveUpChanges(c.rules, 0, 100, false));
    AppStrings::load(englishLocale());
    EXPECT_EQ(decisionPanelModel(prompt, false, {"You", "Anna", "Boris"})->costs[0].text, c.english)
        << c.name;
    AppStrings::load(russianLocale());
    EXPECT_EQ(decisionPanelModel(prompt, false, {"Вы", "Анна", "Борис"})->costs[0].text, c.russian)
        << c.name;
  }
}

// Keeping the contract of 100 answers with an empty value, and choosing 115 answers with 115.
// Callers can thus tell "unchanged" from a raise without comparing numbers.
TEST_F(PanelModelTest, FinalContractOkKeepsAtTheContractAndRaisesAbove) {
  for (Points chosen : {Points{100}, Points{115}}) {
    auto prompt = std::make_shared<ContractPrompt>(100, 160);
    auto answer = watch(prompt->answer());
    const auto m = decisionPanelModel(prompt, false);
    // Set after the model was built on purpose: the OK answer has to read the prompt's value when
    // tapped, not a copy taken while building.
    prompt->value().set(chosen);
    tapAnswer(*m, "ok");
    // Nothing is pumped between the tap and this check, so the reply must already have reached the
    // slot when the answer returns. The check also guards the double dereference below.
    ASSERT_TRUE(*answer);
    EXPECT_EQ(**answer, chosen == 100 ? std::nullopt : std::optional<Points>(chosen));
  }
}

TEST_F(PanelModelTest, AnAnswerToAnAnsweredPromptIsIgnored) {
  auto prompt = std::make_shared<BidPrompt>(false, false, 100, 160, 0);
  auto answer = watch(prompt->answer());
  const auto m = decisionPanelModel(prompt, false);
  tapAnswer(*m, "bid");
  // The second answer must neither throw nor replace the first. The stored call stays a bid of
  // 100, the minimum, since no other value was chosen.
  EXPECT_NO_THROW(tapAnswer(*m, "pass"));
  EXPECT_EQ((*answer)->toString(), AuctionCall::bid(100).toString());
}

TEST_F(PanelModelTest, ClaimChipsUseTheLanguagesRankLabels) {
  const auto m = decisionPanelModel(
      std::make_shared<ClaimShownPrompt>(
          "Ivan", std::vector<Card>{{Suit::hearts, Rank::ace}, {Suit::spades, Rank::ten}}),
      false);
  ASSERT_EQ(m->chips.size(), 2u);
  EXPECT_EQ(m->chips[0].label, "A");
  EXPECT_TRUE(m->chips[0].red);
  EXPECT_EQ(m->chips[1].label, "10");
  EXPECT_FALSE(m->chips[1].red);
  // Switching the language affects labels asked for from now on; the chips above hold strings made
  // while English was loaded.
  AppStrings::load(russianLocale());
  EXPECT_EQ(chipRankLabel(Rank::ace), "Т");
}

// A press that the guard did not let through never becomes a tap.
TEST(PromptActionStateTest, TapsCountOnlyForPressesMadeWhileReady) {
  struct Case {
    std::string name;
    Millis pressAt;
    Millis releaseAt;
    int taps;
  };
  // The middle row is the telling one: at 550 ms the guard is open, but the press at 450 ms came
  // 50 ms too early, so the release counts for nothing.
  const Case cases[] = {
      {"inside the first guard", 100ms, 200ms, 0},
      {"pressed at 450, released at 550", 450ms, 550ms, 0},
      {"pressed and released after the guard", 500ms, 520ms, 1},
  };
  for (const auto& c : cases) {
    VirtualScheduler clock;
    int taps = 0;
    PromptActionState state(clock, [&] { ++taps; });
    clock.advance(c.pressAt);
    state.press();
    // The clock advances by a duration, so the press time is subtracted to land on the absolute
    // release time.
    clock.advance(c.releaseAt - c.pressAt);
    state.release();
    EXPECT_EQ(taps, c.taps) << c.name;
    // Release clears the pressed look even when the press was refused or no tap resulted.
    EXPECT_FALSE(state.pressed()) << c.name;
  }
}

// The first tap lands exactly at 500 ms, which already counts as ready. The second pair comes at
// the same instant and is swallowed by the new cool-down, which ends at 1000 ms.
TEST(PromptActionStateTest, ATapClosesTheGuardAgainAndRemovalCancelsIt) {
  VirtualScheduler clock;
  int taps = 0;
  auto state = std::make_unique<PromptActionState>(clock, [&] { ++taps; });
  clock.advance(500ms);
  state->press();
  state->release();
  state->press();
  state->release();
  EXPECT_EQ(taps, 1);
  clock.advance(500ms);
  EXPECT_TRUE(state->ready());
  state->press();
  // Destroyed in the middle of a press, while the clock lives on. A timer left behind would later
  // call into a dead object, hence the check for zero pending entries.
  state.reset();
  EXPECT_EQ(clock.pendingCount(), 0u);
}

// The first step comes at once with the hold, before any time passes. By 250 ms the repeats at 100
// and 200 ms have added two more, and 135 is reached at 600 ms. There the repeat stops by itself,
// so the later holdEnd finds nothing to cancel and must be harmless.
TEST(BidStepperStateTest, HoldingPlusRepeatsEvery100msUpToTheMaximum) {
  VirtualScheduler clock;
  std::vector<Points> seen;
  BidStepperState stepper(clock, 100, 135, 100, [&](Points v) { seen.push_back(v); });
  stepper.holdStart(+1);
  EXPECT_EQ(seen, std::vector<Points>{105});
  clock.advance(250ms);
  EXPECT_EQ(seen, (std::vector<Points>{105, 110, 115}));
  clock.advance(1000ms);
  EXPECT_EQ(seen, (std::vector<Points>{105, 110, 115, 120, 125, 130, 135}));
  EXPECT_FALSE(stepper.canGoUp());
  EXPECT_FALSE(stepper.holding());
  stepper.holdEnd();
  EXPECT_EQ(stepper.current(), 135);
}

TEST(BidStepperStateTest, ButtonsAndBounds) {
  struct Case {
    std::string name;
    Points minimum, maximum, value;
    std::function<void(BidStepperState&)> act;
    Points current;
    bool down, up;
  };
  // A step past a bound lands on the bound even when that is off the grid of 5: 160 + 5 would be
  // 165 and becomes 162. With a floor of 140 over a maximum of 120, neither the jump, the step nor
  // the hold may move the value off 140.
  const Case cases[] = {
      {"one value: all disabled", 120, 120, 120, [](BidStepperState&) {}, 120, false, false},
      {"» goes to the maximum", 100, 160, 100, [](BidStepperState& s) { s.toMaximum(); }, 160, true,
       false},
      {"– stops at the minimum", 100, 160, 105,
       [](BidStepperState& s) {
         s.stepBy(-1);
         s.stepBy(-1);
       },
       100, false, true},
      {"+ near the top clamps", 100, 162, 160, [](BidStepperState& s) { s.stepBy(+1); }, 162, true,
       false},
      {"floor above the backing: the floor, nothing enabled", 140, 120, 140,
       [](BidStepperState& s) {
         s.toMaximum();
         s.stepBy(-1);
         s.holdStart(+1);
       },
       140, false, false},
  };
  for (const auto& c : cases) {
    VirtualScheduler clock;
    BidStepperState s(clock, c.minimum, c.maximum, c.value, [](Points) {});
    c.act(s);
    // Long enough for ten repeats, so a hold that wrongly started on reversed bounds would show up
    // in the value.
    clock.advance(1s);
    EXPECT_EQ(s.current(), c.current) << c.name;
    EXPECT_EQ(s.canGoDown(), c.down) << c.name;
    EXPECT_EQ(s.canGoUp(), c.up) << c.name;
  }
}

// The reversed bounds reach the panel's answer as the floor itself.
TEST_F(PanelModelTest, FinalContractWithAFloorAboveTheBackingAnswersTheFloor) {
  // Contract 120, backing 130, floor 140. The answer is 140 and not empty, because the floor lies
  // above the contract and so counts as a raise.
  auto prompt = std::make_shared<ContractPrompt>(120, 130, 140);
  auto answer = watch(prompt->answer());
  const auto m = decisionPanelModel(prompt, false);
  EXPECT_EQ(m->stepper->minimum, 140);
  EXPECT_EQ(m->stepper->maximum, 130);
  tapAnswer(*m, "ok");
  EXPECT_EQ(**answer, std::optional<Points>(140));
}

TEST_F(PanelModelTest, RoundOverHeadlineByOutcomeAndDeclarer) {
  struct Case {
    std::string name;
    int declarer;
    bool made, distributed;
    std::string icon, headline;
  };
  // Giving up outranks making the contract when both flags are set, in the icon as well as in the
  // headline. Seat 0 is addressed as "you" with its own wording instead of its listed name. An
  // unknown seat gives an empty name, which leaves the leading space in the last headline.
  const Case cases[] = {
      {"given up by seat 2, though made", 2, true, true, "distr", "Ivan gave up the hand"},
      {"you made it", 0, true, false, "complete", "You made the contract"},
      {"seat 1 fell short", 1, false, false, "failed", "Olga fell short"},
      {"you gave up", 0, false, true, "distr", "You gave up the hand"},
      {"a declarer outside the seats has no name", 5, false, false, "failed", " fell short"},
  };
  for (const auto& c : cases) {
    RoundSummary s;
    s.declarerSeat = c.declarer;
    s.madeContract = c.made;
    s.distributed = c.distributed;
    const auto m = roundOverModel(s, {"You", "Olga", "Ivan"});
    EXPECT_EQ(m.icon, c.icon) << c.name;
    EXPECT_EQ(m.headline, c.headline) << c.name;
    for (const auto& row : m.rows) EXPECT_EQ(row.isDeclarer, &row == &m.rows[c.declarer]);
  }
}

TEST_F(PanelModelTest, RoundOverRowsReadEverythingBySeat) {
  RoundSummary s;
  s.declarerSeat = 1;
  s.contract = 120;
  s.goldenDouble = true;
  s.deltas = {0, 120, -240};
  s.scoresAfter = {300, 420, 120};
  s.trickPoints = {62, 40, 18};
  s.marriagePoints = {40, 0, 0};
  // A single event, at index 0, belongs to seat 0; the shorter list leaves seat 2 without a note.
  s.scoreEvents = {ScoreEvent::mountedBarrel};
  const auto m = roundOverModel(s, {"You", "Olga", "Ivan"});
  EXPECT_EQ(m.contractLine, "Contract: 120, doubled");
  ASSERT_EQ(m.rows.size(), 3u);
  EXPECT_EQ(m.rows[0].delta, "0");
  EXPECT_FALSE(m.rows[0].deltaNegative);
  EXPECT_EQ(m.rows[1].delta, "+120");
  EXPECT_EQ(m.rows[2].delta, "-240");
  EXPECT_TRUE(m.rows[2].deltaNegative);
  EXPECT_EQ(m.rows[0].score, "300");
  EXPECT_EQ(m.rows[0].smallLines(false),
            (std::vector<std::string>{"62 + 40 = 102", "On the barrel — capped here"}));
  // Compact rows join the breakdown and the note into one string, so the list has one entry where
  // the full form has two.
  EXPECT_EQ(m.rows[0].smallLines(true),
            std::vector<std::string>{"62 + 40 = 102  ·  On the barrel — capped here"});
  // Marriage points of 0 still appear in the sum as long as the summary holds an entry for the
  // seat.
  EXPECT_EQ(m.rows[1].smallLines(true), std::vector<std::string>{"40 + 0 = 40"});
  EXPECT_FALSE(m.rows[2].note);
}

// An online summary may carry fewer entries than seats: the missing ones show nothing.
TEST_F(PanelModelTest, ShortSummariesNeverIndexPastTheirLists) {
  RoundSummary s;
  s.declarerSeat = 2;
  // The lists stop at different lengths, so each field is tested for its own gap: seat 1 has a
  // delta and a breakdown but no score, and seat 2 has none of them. Three rows are still made.
  s.deltas = {10, -20};
  s.scoresAfter = {10};
  s.trickPoints = {5, 5};
  s.marriagePoints = {0, 0};
  const auto m = roundOverModel(s, {"You"});
  EXPECT_EQ(m.headline, " fell short");
  EXPECT_EQ(m.rows[1].name, "");
  EXPECT_EQ(m.rows[1].delta, "-20");
  EXPECT_EQ(m.rows[1].score, "");
  EXPECT_EQ(m.rows[2].delta, "");
  EXPECT_FALSE(m.rows[2].breakdown);
  EXPECT_TRUE(m.rows[1].smallLines(false).size() == 1);

  MatchSummary match;
  // A winner outside the three seats marks no row and gives a headline with an empty name. Seat 2
  // has no final score and still gets a row, placed after 900 and 500.
  match.winner = 7;
  match.finalScores = {500, 900};
  const auto rows = finalStandings(match, {"You", "Olga"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].seat, 1);
  EXPECT_EQ(rows[2].seat, 2);
  EXPECT_FALSE(rows[2].score);
  for (const auto& r : rows) EXPECT_FALSE(r.isWinner);
  EXPECT_EQ(gameOverHeadline(match, {"You"}), " takes it");
}

TEST_F(PanelModelTest, StandingsSortByScoreKeepingSeatOrderOnTies) {
  MatchSummary match;
  match.winner = 2;
  match.finalScores = {640, 640, 1005};
  const auto rows = finalStandings(match, {"You", "Olga", "Ivan"});
  std::vector<int> seats;
  for (const auto& r : rows) seats.push_back(r.seat);
  // Seats 0 and 1 tie at 640 and keep seat order behind the 1005 of seat 2. Places count from
  // zero, so the second row has place 1.
  EXPECT_EQ(seats, (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(rows[0].isWinner);
  EXPECT_FALSE(rows[1].isWinner);
  EXPECT_EQ(rows[1].place, 1);
  EXPECT_EQ(gameOverHeadline(match, {"You", "Olga", "Ivan"}), "Ivan takes it");
  // Without a winner the headline says that nobody reached the goal. Seat 0 winning needs no name,
  // so an empty list is enough there.
  match.winner.reset();
  EXPECT_EQ(gameOverHeadline(match, {}), "Nobody reached 1000");
  match.winner = 0;
  EXPECT_EQ(gameOverHeadline(match, {}), "You win!");
}

TEST(GameOverLayoutTest, WideWhenAtLeast720OrLandscape) {
  struct Case {
    double w, h;
    bool wide;
  };
  // Either condition suffices: 719 x 700 is wide by shape, 720 x 900 by width alone, and 719 x 800
  // misses both by a little.
  for (const Case& c : {Case{719, 800, false}, Case{719, 700, true}, Case{720, 900, true},
                        Case{700, 600, true}, Case{700, 900, false}})
    EXPECT_EQ(gameOverIsWide(c.w, c.h), c.wide) << c.w << " x " << c.h;
}

TEST(EntranceTest, CurvesEndExactlyAndTheTrophyStaysInBounds) {
  // Compared exactly, not within a tolerance, so that a part comes to rest at its true size rather
  // than a rounding error away from it.
  EXPECT_EQ(easeOutCubic(0), 0.0);
  EXPECT_EQ(easeOutCubic(1), 1.0);
  EXPECT_EQ(elasticOut(0), 0.0);
  EXPECT_EQ(elasticOut(1), 1.0);
  // One minus the cube of 0.5 is 0.875, which lies within 0.02 of 0.89.
  EXPECT_NEAR(easeOutCubic(0.5), 0.89, 0.02);
  double highest = 0;
  // One step per millisecond of the 1400 ms entrance. The trophy is hidden up to t = 0.1 (140 ms)
  // and fully settled from t = 0.55 (770 ms).
  for (int i = 0; i <= 1400; ++i) {
    const double t = i / 1400.0;
    const double scale = trophyScale(t);
    EXPECT_GE(scale, 0.0) << t;
    EXPECT_LE(scale, 1.2) << t;
    highest = std::max(highest, scale);
    if (t >= 0.55) {
      EXPECT_EQ(scale, 1.0) << t;
    }
    if (t <= 0.1) {
      EXPECT_EQ(scale, 0.0) << t;
    }
  }
  // The upper bound of 1.2 would also hold for a curve that merely rises to 1, so the peak is
  // tracked to prove the overshoot.
  EXPECT_GT(highest, 1.0);  // it swings past its target on the way
  // The buttons come last: they have not begun at 0.8 (1120 ms), while the headline is complete by
  // 0.7 (980 ms).
  EXPECT_EQ(entranceProgress(EntrancePart::actions, 0.8), 0.0);
  EXPECT_EQ(entranceProgress(EntrancePart::actions, 1.0), 1.0);
  EXPECT_EQ(entranceProgress(EntrancePart::headline, 0.7), 1.0);
}

// The limit itself is not short: 450 gets the tall layout.
TEST(ShortScreenTest, Below450IsShort) {
  EXPECT_TRUE(isShortScreen(449.9));
  EXPECT_FALSE(isShortScreen(450));
}

}  // namespace
}  // namespace vellisar
