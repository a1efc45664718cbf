/*
 * Small hand-made histories check how bolts, scores and barrel tries become the figures and badges
 * of the seat panels. Two builders make the records and agreements, and a field they don't set
 * keeps its default. The tests climb from the bolt count to the combined figures, where history,
 * presenter, runner and cheats supply or override the values.
 */
#include "table/seat_figures.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

HandRecord bolts(std::vector<bool> tookBolt, std::vector<ScoreEvent> events = {},
                 bool golden = false) {
  HandRecord r;
  r.tookBolt = std::move(tookBolt);
  r.scoreEvents = std::move(events);
  r.goldenDouble = golden;
  return r;
}

Agreements rules(bool total, bool inARow, int64_t limit = 3, bool doubleGolden = false) {
  Agreements a;
  a.boltsTotalPenalty = total;
  a.boltsInARowPenalty = inARow;
  a.zeroWinsInARowLimit = limit;
  a.doubleBoltsInGolden = doubleGolden;
  return a;
}

TEST(SeatFigures, BoltsTowardThePenalty) {
  const bool T = true, F = false;
  const auto P = ScoreEvent::boltPenalty, N = ScoreEvent::none;
  struct Case {
    const char* what;
    Agreements agreements;
    std::vector<HandRecord> history;
    std::vector<int64_t> expected;
  };
  // Seat 0 traced: three straight bolts reach the limit of 3 and leave 0; bolt, gap, bolt is a run
  // of 1 but a total of 2, so both penalties together give 2; a doubled golden bolt plus a plain
  // one is 2 + 1 = 3, kept visible by a limit of 5. In the last case the third record has a
  // penalty but no bolt entry, and seat 0 keeps its 2.
  const Case cases[] = {
      {"no penalty: the totals", rules(F, F), {bolts({T, F, F}), bolts({T, T, F})}, {2, 1, 0}},
      {"in a row: three in a row start again",
       rules(F, T),
       {bolts({T, F, F}), bolts({T, F, F}), bolts({T, F, F})},
       {0, 0, 0}},
      {"in a row: a deal without a bolt ends the run",
       rules(F, T),
       {bolts({T, T, F}), bolts({F, T, F}), bolts({T, F, F})},
       {1, 0, 0}},
      {"total: the limit starts again, gaps do not",
       rules(T, F),
       {bolts({T, T, F}), bolts({F, T, F}), bolts({T, F, F}), bolts({F, F, T})},
       {2, 2, 1}},
      {"total: a recorded penalty starts again",
       rules(T, F, 5),
       {bolts({T, F, F}), bolts({T, F, F}, {P, N, N})},
       {0, 0, 0}},
      {"golden bolts weigh two when doubled",
       rules(T, F, 5, true),
       {bolts({T, F, F}, {}, true), bolts({T, F, F})},
       {3, 0, 0}},
      {"golden bolts weigh one otherwise", rules(T, F, 5), {bolts({T, F, F}, {}, true)}, {1, 0, 0}},
      {"both: the larger",
       rules(T, T, 5),
       {bolts({T, F, F}), bolts({F, F, F}), bolts({T, F, F})},
       {2, 0, 0}},
      {"short lists count nothing for missing seats",
       rules(T, T),
       {bolts({T}), bolts({T, T}, {}), bolts({}, {P})},
       {2, 1, 0}},
  };
  for (const Case& c : cases) {
    // Plain counts, one per bolt even in a golden deal: the doubled case passes in 2 and expects
    // 3, so the extra weight has to come from the history.
    std::vector<int64_t> totals(3, 0);
    for (const HandRecord& r : c.history) {
      for (size_t j = 0; j < r.tookBolt.size() && j < 3; ++j) totals[j] += r.tookBolt[j] ? 1 : 0;
    }
    EXPECT_EQ(countBoltsTowardPenalty(c.history, totals, c.agreements), c.expected) << c.what;
  }
}

TEST(SeatFigures, RowsFromTheHistory) {
  HandRecord first = bolts({true, false, true});
  first.distributed = true;
  first.declarerSeat = 1;
  HandRecord last = bolts({true});
  // Two entries for three seats: seat 2 falls back to 0 tries, and seat 1 reports its 2 although
  // 100 points leave it off the barrel.
  last.barrelAttemptsAfter = {0, 2};
  const std::vector<HandRecord> history{first, last};
  const std::vector<int64_t> scores{880, 100, -40};
  auto rows = buildSeatScoreRows(history, rules(false, false), scores);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (SeatScoreRow{880, 2, 2, 0, true, 0}));
  EXPECT_EQ(rows[1], (SeatScoreRow{100, 0, 0, 1, false, 2}));
  EXPECT_EQ(rows[2], (SeatScoreRow{-40, 1, 1, 0, false, 0}));
  EXPECT_EQ(buildSeatScoreRows({}, rules(true, false), scores)[1].barrelTries, 0);
}

TEST(SeatFigures, BadgesInTheirOrder) {
  using B = std::vector<StatusBadge>;
  EXPECT_EQ(buildSeatBadges(2, 1, true, 3, true, Suit::hearts),
            (B{{"bolt", 2}, {"distr", 1}, {"cask", 3}, {"golden", {}}, {"hearts", {}}}));
  // A cask with 0 tries has no count, and tries without the barrel give no cask.
  EXPECT_EQ(buildSeatBadges(0, 0, true, 0, false, {}), (B{{"cask", {}}}));
  EXPECT_TRUE(buildSeatBadges(0, 0, false, 2, false, {}).empty());
}

TEST(SeatFigures, SourcesOfThePanelFigures) {
  const std::vector<HandRecord> history{bolts({true, true, false}), bolts({true, false, false})};
  PresenterFigures presenter{{10, 20, 880}, {5, 6, 7}, true, Suit::clubs, 2};
  std::array<SeatFigureOverrides, 3> none{};
  const Agreements both = rules(true, true, 5);

  auto noRunner = computeSeatFigures(history, both, presenter, std::nullopt, none);
  EXPECT_EQ(noRunner[0], (SeatFigures{10, 5, 2, 0, false, 0, true, std::nullopt}));
  EXPECT_EQ(noRunner[2], (SeatFigures{880, 7, 0, 0, true, 0, true, Suit::clubs}));

  const RunnerBoltCounters runner{{4, 1, 0}, {1, 3, 0}};
  struct Case {
    Agreements agreements;
    int64_t seat0, seat1;
  };
  // The agreements pick the counter: totals give 4 and 1, runs give 1 and 3, both give the larger
  // of each pair, and with no penalty the history's 2 and 1 are used instead.
  const Case cases[] = {{rules(true, false), 4, 1},
                        {rules(false, true), 1, 3},
                        {both, 4, 3},
                        {rules(false, false), 2, 1}};
  for (const Case& c : cases) {
    auto f = computeSeatFigures(history, c.agreements, presenter, runner, none);
    EXPECT_EQ(f[0].bolts, c.seat0);
    EXPECT_EQ(f[1].bolts, c.seat1);
  }

  // An override beats the runner for its own seat: seat 1 shows 9 instead of 3, while seat 0 keeps
  // 4.
  std::array<SeatFigureOverrides, 3> cheats{};
  cheats[1] = {9, 8, 7};
  auto f = computeSeatFigures(history, both, presenter, runner, cheats);
  EXPECT_EQ(f[1].bolts, 9);
  EXPECT_EQ(f[1].distributions, 8);
  EXPECT_EQ(f[1].barrelTries, 7);
  EXPECT_EQ(f[0].bolts, 4);
}

}  // namespace
}  // namespace vellisar
