/*
 * Checks the scorer on hand-worked deals, then the match state that takes over its results. The
 * scoring tests are tables: each case adjusts default Agreements and a small input, and a shared
 * helper builds the scorer and runs it. Totals and events are compared for each case, with an
 * optional extra check for counters and flags. The match state tests instead drive one state
 * through a sequence of calls, where each step depends on the ones before.
 */
#include "game/deal_scorer.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/match_state.h"

namespace vellisar {
namespace {

using E = ScoreEvent;

TEST(DealScorerTest, RoundsHalvesDownSymmetricAboutZero) {
  struct Case {
    int64_t step;
    int64_t value;
    int64_t rounded;
  };
  // With step 5 the half is the integer 2, so 102 goes down and 103 goes up. The last two cases
  // show that steps 1 and 0 leave the value alone.
  const Case cases[] = {{5, 102, 100},   {5, 103, 105},   {10, 105, 100}, {10, 106, 110},
                        {5, -103, -105}, {5, -102, -100}, {1, 7, 7},      {0, 7, 7}};
  for (const auto& c : cases) {
    Agreements rules;
    rules.roundToNearest = c.step;
    EXPECT_EQ(DealScorer(rules).round(c.value), c.rounded) << c.step << " " << c.value;
  }
}

// Each case starts from the classic rules and a deal of seat 0 declaring 100 with every total 0;
// `setUp` changes what the case is about.
struct ScoreCase {
  const char* name;
  std::function<void(Agreements&, DealScoreInput&)> setUp;
  SeatPoints scores;
  std::array<ScoreEvent, 3> events;
  // Left empty where totals and events say enough; the loops test it before calling, since calling
  // an empty std::function throws.
  std::function<void(const DealScoreResult&)> check = nullptr;
};

DealScoreResult scoreCase(const ScoreCase& c, bool distributed = false) {
  Agreements rules;
  DealScoreInput in;
  in.contract = 100;
  // Runs after the contract is set, so a case can replace it, and before the scorer is built,
  // because the scorer takes its own copy of the rules.
  c.setUp(rules, in);
  const DealScorer scorer(rules);
  return distributed ? scorer.scoreDistributed(in) : scorer.score(in);
}

TEST(DealScorerTest, ScoresTheDealInTheDocumentedOrder) {
  const ScoreCase cases[] = {
      {"made: the contract, the others rounded per seat",
       [](Agreements&, DealScoreInput& in) {
         // Seat 1 rounds from 43 to 45 and seat 2 from 12 to 10, while the declarer gets the
         // contract of 100 and not the 104 taken.
         in.dealPoints = {104, 43, 12};
       },
       {100, 45, 10},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_TRUE(r.madeContract); }},
      {"failed: minus the contract",
       [](Agreements&, DealScoreInput& in) {
         // One point short of 100 costs the full contract. Seat 2 takes a first bolt here, which
         // is below the limit and so leaves no event.
         in.dealPoints = {99, 61, 0};
       },
       {-100, 60, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_FALSE(r.madeContract); }},
      {"declarer's own points are compared unrounded",
       [](Agreements&, DealScoreInput& in) {
         // Rounding would lift 98 to 100 and make the contract; the raw 98 fails it.
         in.dealPoints = {98, 60, 0};
       },
       {-100, 60, 0},
       {E::none, E::none, E::none}},
      {"roundDeclarerOwnGame rounds them first",
       [](Agreements& r, DealScoreInput& in) {
         // The same 98 becomes 100 before the comparison, so the contract is just made.
         r.roundDeclarerOwnGame = true;
         in.dealPoints = {98, 60, 0};
       },
       {100, 60, 0},
       {E::none, E::none, E::none}},
      {"golden doubling of contract and points",
       [](Agreements&, DealScoreInput& in) {
         // Rounding comes before doubling: 43 becomes 45 and then 90. Doubling first would give
         // 86, which rounds to 85.
         in.goldenDouble = true;
         in.dealPoints = {110, 43, 10};
       },
       {200, 90, 20},
       {E::none, E::none, E::none}},
      {"mounting the barrel at 880 exactly resets the attempts",
       [](Agreements&, DealScoreInput& in) {
         // 860 + 100 would be 960 but stops at 880. The two old attempts are cleared because the
         // seat mounted in this deal.
         in.scores = {860, 0, 0};
         in.barrelAttempts = {2, 0, 0};
         in.dealPoints = {120, 30, 10};
       },
       {880, 30, 10},
       {E::mountedBarrel, E::none, E::none},
       [](const DealScoreResult& r) {
         EXPECT_TRUE(r.mounted[0]);
         EXPECT_EQ(r.barrelAttempts[0], 0);
       }},
      {"a defender mounts too",
       [](Agreements&, DealScoreInput& in) {
         // 850 + 60 passes 880 and is cut back to it, by the same cap that serves the declarer.
         in.scores = {0, 850, 0};
         in.dealPoints = {100, 60, 0};
       },
       {100, 880, 0},
       {E::none, E::mountedBarrel, E::none}},
      {"made on the barrel wins the match",
       [](Agreements&, DealScoreInput& in) {
         // The win sets the total to 1000 rather than adding 100 to 880. The total has left the
         // threshold, so the old attempt is dropped.
         in.scores = {880, 0, 0};
         in.barrelAttempts = {1, 0, 0};
         in.dealPoints = {100, 60, 0};
       },
       {1000, 60, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.winnerSeat, 0);
         EXPECT_EQ(r.barrelAttempts[0], 0);
       }},
      {"mustExceedWinningScore wins with 1001",
       [](Agreements& r, DealScoreInput& in) {
         r.mustExceedWinningScore = true;
         in.scores = {880, 0, 0};
         in.dealPoints = {100, 60, 0};
       },
       {1001, 60, 0},
       {E::none, E::none, E::none}},
      {"forbidJumpBids: made below the barrel minimum only counts an attempt",
       [](Agreements& r, DealScoreInput& in) {
         // A contract of 100 is below the barrel minimum, so even a made one leaves the seat at
         // 880 with no winner.
         r.forbidJumpBids = true;
         in.scores = {880, 0, 0};
         in.dealPoints = {100, 60, 0};
       },
       {880, 60, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.winnerSeat, std::nullopt);
         EXPECT_EQ(r.barrelAttempts[0], 1);
       }},
      {"a defender on the barrel gains nothing and counts an attempt",
       [](Agreements&, DealScoreInput& in) {
         // Seat 1's 60 points are not added, and its first attempt stays in the count because it
         // remains on the barrel without a new mount.
         in.scores = {0, 880, 0};
         in.dealPoints = {100, 60, 0};
       },
       {100, 880, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_EQ(r.barrelAttempts[1], 1); }},
      {"the third attempt falls to 760",
       [](Agreements&, DealScoreInput& in) {
         // The count goes from 2 to 3 and reaches the limit, so the seat drops by the penalty of
         // 120 and its attempts restart.
         in.scores = {0, 880, 0};
         in.barrelAttempts = {0, 2, 0};
         in.dealPoints = {100, 60, 0};
       },
       {100, 760, 0},
       {E::none, E::fellOffBarrel, E::none},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.barrelAttempts[1], 0);
         EXPECT_EQ(r.barrelFalls[1], 1);
       }},
      {"the third fall zeroes",
       [](Agreements&, DealScoreInput& in) {
         // Both counters reach three in one deal: the attempt causes the fall, and the fall
         // replaces 760 with zero and restarts the fall count.
         in.scores = {0, 880, 0};
         in.barrelAttempts = {0, 2, 0};
         in.barrelFalls = {0, 2, 0};
         in.dealPoints = {100, 60, 0};
       },
       {100, 0, 0},
       {E::none, E::barrelZeroed, E::none},
       [](const DealScoreResult& r) { EXPECT_EQ(r.barrelFalls[1], 0); }},
      {"failing 140 on the barrel in a golden deal falls by 280",
       [](Agreements&, DealScoreInput& in) {
         // The doubled loss of 280 is more than the penalty of 120, so it sets the fall: 880 - 280
         // = 600. Seat 1's 60 points double to 120.
         in.scores = {880, 0, 0};
         in.contract = 140;
         in.goldenDouble = true;
         in.dealPoints = {100, 60, 0};
       },
       {600, 120, 0},
       {E::fellOffBarrel, E::none, E::none}},
      {"failing 130 on the barrel falls by 130",
       [](Agreements&, DealScoreInput& in) {
         // Just above the largest bid allowed without a marriage, so it falls at once; 130 also
         // beats the 120 penalty, giving 750.
         in.scores = {880, 0, 0};
         in.contract = 130;
         in.dealPoints = {100, 60, 0};
       },
       {750, 60, 0},
       {E::fellOffBarrel, E::none, E::none}},
      {"failing 120 on the barrel only counts an attempt",
       [](Agreements&, DealScoreInput& in) {
         // The comparison with that largest bid is strict, so exactly 120 does not cause a fall.
         in.scores = {880, 0, 0};
         in.contract = 120;
         in.dealPoints = {100, 60, 0};
       },
       {880, 60, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_EQ(r.barrelAttempts[0], 1); }},
      {"without oneAttemptOnBarrel a failed 140 counts an attempt",
       [](Agreements& r, DealScoreInput& in) {
         // With the rule off, the size of a failed contract no longer matters on the barrel: 140
         // is handled like 120.
         r.oneAttemptOnBarrel = false;
         in.scores = {880, 0, 0};
         in.contract = 140;
         in.dealPoints = {100, 60, 0};
       },
       {880, 60, 0},
       {E::none, E::none, E::none}},
      {"barrelAttempts 0 never counts",
       [](Agreements& r, DealScoreInput& in) {
         // Starts from a count above the usual limit to show that it is neither raised, nor acted
         // on, nor cleared.
         r.barrelAttempts = 0;
         in.scores = {0, 880, 0};
         in.barrelAttempts = {0, 5, 0};
         in.dealPoints = {100, 60, 0};
       },
       {100, 880, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_EQ(r.barrelAttempts[1], 5); }},
      {"the high trap",
       [](Agreements&, DealScoreInput& in) {
         // 53 rounds to 55, and 500 + 55 lands exactly on the trap at 555.
         in.scores = {0, 500, 0};
         in.dealPoints = {100, 53, 10};
       },
       {100, 0, 10},
       {E::none, E::trap, E::none}},
      {"the trap after a bolt penalty",
       [](Agreements&, DealScoreInput& in) {
         // The third bolt takes 120 from 675 and leaves 555, so the trap, which is checked later,
         // zeroes the total and replaces the bolt event.
         in.scores = {0, 0, 675};
         in.boltCounts = {0, 0, 2};
         in.dealPoints = {100, 60, 0};
       },
       {100, 60, 0},
       {E::none, E::none, E::trap}},
      {"the low trap needs trapLowEnabled",
       [](Agreements&, DealScoreInput& in) {
         // -600 + 45 gives -555, the low trap's value, but the total stands while the rule is off.
         in.scores = {0, -600, 0};
         in.dealPoints = {100, 45, 10};
       },
       {100, -555, 10},
       {E::none, E::none, E::none}},
      {"the low trap",
       [](Agreements& r, DealScoreInput& in) {
         r.trapLowEnabled = true;
         in.scores = {0, -600, 0};
         in.dealPoints = {100, 45, 10};
       },
       {100, 0, 10},
       {E::none, E::trap, E::none}},
      {"a bolt counts; the third costs 120 and restarts the count",
       [](Agreements&, DealScoreInput& in) {
         // Seat 1 moves from 1 bolt to 2 and pays nothing; seat 2 reaches 3 and pays. Its row
         // stays at 3 because only the total limit is active here, and each limit resets just its
         // own counter.
         in.scores = {0, 300, 300};
         in.boltCounts = {0, 1, 2};
         in.boltsInARow = {0, 1, 2};
         in.dealPoints = {120, 0, 0};
       },
       {100, 300, 180},
       {E::none, E::none, E::boltPenalty},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.tookBolt, (SeatFlags{false, true, true}));
         EXPECT_EQ(r.boltCounts, (SeatPoints{0, 2, 0}));
         EXPECT_EQ(r.boltsInARow, (SeatPoints{0, 2, 3}));
       }},
      {"the third bolt of a golden deal costs 240",
       [](Agreements&, DealScoreInput& in) {
         // The golden factor doubles the penalty itself, so 300 - 240 leaves 60. This is separate
         // from the rule that makes one bolt count as two.
         in.goldenDouble = true;
         in.scores = {0, 0, 300};
         in.boltCounts = {0, 0, 2};
         in.dealPoints = {120, 10, 0};
       },
       {200, 20, 60},
       {E::none, E::none, E::boltPenalty}},
      {"doubleBoltsInGolden counts two",
       [](Agreements& r, DealScoreInput& in) {
         // One empty deal counts as two bolts, still under the limit of 3, so no penalty follows.
         r.doubleBoltsInGolden = true;
         in.goldenDouble = true;
         in.dealPoints = {120, 10, 0};
       },
       {200, 20, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_EQ(r.boltCounts[2], 2); }},
      {"the row limit resets only the row",
       [](Agreements& r, DealScoreInput& in) {
         // With the total limit off, 7 grows to 8 freely, while the row reaches 3, costs 120 and
         // restarts.
         r.boltsTotalPenalty = false;
         r.boltsInARowPenalty = true;
         in.scores = {0, 0, 300};
         in.boltCounts = {0, 0, 7};
         in.boltsInARow = {0, 0, 2};
         in.dealPoints = {120, 10, 0};
       },
       {100, 10, 180},
       {E::none, E::none, E::boltPenalty},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.boltCounts[2], 8);
         EXPECT_EQ(r.boltsInARow[2], 0);
       }},
      {"points reset the row; a seat on the barrel takes no bolt",
       [](Agreements&, DealScoreInput& in) {
         // Seat 1's 5 points end its row but leave its total of bolts alone. Seat 2 started on the
         // barrel, so its row of 2 is neither raised nor reset.
         in.scores = {0, 0, 880};
         in.boltCounts = {0, 2, 2};
         in.boltsInARow = {0, 2, 2};
         in.dealPoints = {120, 5, 0};
       },
       {100, 5, 880},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) {
         EXPECT_EQ(r.boltsInARow, (SeatPoints{0, 0, 2}));
         EXPECT_EQ(r.tookBolt, (SeatFlags{}));
       }},
      {"a declarer with nothing takes a bolt unless declarerAvoidsBolt",
       [](Agreements& r, DealScoreInput& in) {
         // Taking no points still loses the contract; the rule only spares the declarer the bolt.
         r.declarerAvoidsBolt = true;
         in.dealPoints = {0, 60, 60};
       },
       {-100, 60, 60},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_FALSE(r.tookBolt[0]); }},
      {"four nines mount from 800",
       [](Agreements& r, DealScoreInput& in) {
         // 760 + 40 gives 800, and the bonus of 120 makes 920, which is cut to 880. Mounting then
         // replaces the bonus event.
         r.fourNinesBonus = true;
         in.scores = {0, 760, 0};
         in.fourNinesSeat = 1;
         in.dealPoints = {100, 40, 10};
       },
       {100, 880, 10},
       {E::none, E::mountedBarrel, E::none}},
      {"four nines with no points: a bonus and no bolt",
       [](Agreements& r, DealScoreInput& in) {
         // The paid bonus stands in for points, so the seat's row of 1 is cleared instead of
         // growing to 2.
         r.fourNinesBonus = true;
         in.fourNinesSeat = 2;
         in.boltsInARow = {0, 0, 1};
         in.dealPoints = {100, 60, 0};
       },
       {100, 60, 120},
       {E::none, E::none, E::fourNinesBonus},
       [](const DealScoreResult& r) {
         EXPECT_FALSE(r.tookBolt[2]);
         EXPECT_EQ(r.boltsInARow[2], 0);
       }},
      {"four nines on the barrel after the deal: no bonus",
       [](Agreements& r, DealScoreInput& in) {
         // 850 + 40 already mounts the seat before the bonus is considered, and a total at the
         // threshold gets none.
         r.fourNinesBonus = true;
         in.scores = {0, 850, 0};
         in.fourNinesSeat = 1;
         in.dealPoints = {100, 40, 0};
       },
       {100, 880, 0},
       {E::none, E::mountedBarrel, E::none}},
      {"four nines need fourNinesBonus",
       [](Agreements&, DealScoreInput& in) {
         // With the rule off the seat is not passed on to the bolt step either, so its empty deal
         // counts as a bolt.
         in.fourNinesSeat = 2;
         in.dealPoints = {100, 60, 0};
       },
       {100, 60, 0},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) { EXPECT_TRUE(r.tookBolt[2]); }},
      {"singleSeatOnBarrel: a second seat mounting knocks both off",
       [](Agreements& r, DealScoreInput& in) {
         // Seat 0 is capped at 880 and joins seat 1 there. Both then drop by 120, and seat 0's
         // fresh mount is withdrawn.
         r.singleSeatOnBarrel = true;
         in.scores = {800, 880, 0};
         in.dealPoints = {100, 60, 0};
       },
       {760, 760, 0},
       {E::fellOffBarrel, E::fellOffBarrel, E::none},
       [](const DealScoreResult& r) { EXPECT_FALSE(r.mounted[0]); }},
      {"knockOthersOffBarrelOnMount",
       [](Agreements& r, DealScoreInput& in) {
         // Same deal as above, but only the seat that was there before is knocked off; the
         // newcomer keeps its place and its mounted flag.
         r.knockOthersOffBarrelOnMount = true;
         in.scores = {800, 880, 0};
         in.dealPoints = {100, 60, 0};
       },
       {880, 760, 0},
       {E::mountedBarrel, E::fellOffBarrel, E::none},
       [](const DealScoreResult& r) { EXPECT_TRUE(r.mounted[0]); }},
  };
  for (const auto& c : cases) {
    const DealScoreResult r = scoreCase(c);
    EXPECT_EQ(r.scores, c.scores) << c.name;
    EXPECT_EQ(r.scoreEvents, c.events) << c.name;
    if (c.check) {
      // The checks do not print the case name themselves, so the trace adds it to their failure
      // messages.
      SCOPED_TRACE(c.name);
      c.check(r);
    }
  }
}

TEST(DealScorerTest, SettlesAGivenUpDeal) {
  struct Case {
    const char* name;
    std::function<void(Agreements&)> change;
    int64_t previous;
    int64_t contract;
    DistributionSettlement settlement;
  };
  // A previous count of 2 makes this the third distribution, and 3 makes it the fourth, so the
  // special charge applies to the first of those only. With the flat rule off, 115 goes up to 120
  // and is halved to 60.
  const Case cases[] = {
      {"flat 60", [](Agreements&) {}, 0, 105, {60, 105}},
      {"half the contract rounded up to ten",
       [](Agreements& r) { r.flatDistribution60 = false; },
       0,
       105,
       {55, 105}},
      {"100 gives 50", [](Agreements& r) { r.flatDistribution60 = false; }, 0, 100, {50, 100}},
      {"115 gives 60", [](Agreements& r) { r.flatDistribution60 = false; }, 0, 115, {60, 115}},
      {"the third costs the barrel penalty",
       [](Agreements& r) { r.subtract120OnThirdDistribution = true; },
       2,
       105,
       {60, 120}},
      {"the fourth costs the contract again",
       [](Agreements& r) { r.subtract120OnThirdDistribution = true; },
       3,
       105,
       {60, 105}},
      {"distributionCostsNothing",
       [](Agreements& r) { r.distributionCostsNothing = true; },
       2,
       105,
       {60, 0}},
  };
  for (const auto& c : cases) {
    Agreements rules;
    c.change(rules);
    EXPECT_EQ(DealScorer(rules).distributionSettlement(c.previous, c.contract), c.settlement)
        << c.name;
  }
}

TEST(DealScorerTest, ScoresAGivenUpDealThroughTheSameSteps) {
  const ScoreCase cases[] = {
      {"opponents gain, the declarer loses, nobody takes a bolt",
       [](Agreements&, DealScoreInput& in) {
         // Seats 0 and 2 gain 60 each and seat 1 loses 105. The gains count as points and end the
         // opponents' rows, while the declarer is skipped by the bolt step and keeps a row of 2.
         in.declarerSeat = 1;
         in.contract = 105;
         in.scores = {100, 200, 300};
         in.boltsInARow = {2, 2, 2};
         in.distributionCounts = SeatPoints{0, 1, 0};
       },
       {160, 95, 360},
       {E::none, E::none, E::none},
       [](const DealScoreResult& r) {
         EXPECT_FALSE(r.madeContract);
         EXPECT_EQ(r.distributionCounts, (SeatPoints{0, 2, 0}));
         EXPECT_EQ(r.tookBolt, (SeatFlags{}));
         EXPECT_EQ(r.boltsInARow, (SeatPoints{0, 2, 0}));
       }},
      {"golden doubling",
       [](Agreements&, DealScoreInput& in) {
         // The settlement of 60 and 105 is doubled only when it passes through score, giving 120
         // and -210.
         in.contract = 105;
         in.goldenDouble = true;
       },
       {-210, 120, 120},
       {E::none, E::none, E::none}},
      {"the third distribution costs 120",
       [](Agreements& r, DealScoreInput& in) {
         // Two earlier distributions make this the third, so the loss is 120 instead of the
         // contract of 105.
         r.subtract120OnThirdDistribution = true;
         in.contract = 105;
         in.distributionCounts = SeatPoints{2, 0, 0};
       },
       {-120, 60, 60},
       {E::none, E::none, E::none}},
      {"on the barrel: a fall with the loss in the contract's place",
       [](Agreements&, DealScoreInput& in) {
         // The loss of 140 stands in for a failed contract and is over the largest bid without a
         // marriage, so the seat falls to 740.
         in.contract = 140;
         in.scores = {880, 0, 0};
       },
       {740, 60, 60},
       {E::fellOffBarrel, E::none, E::none}},
      {"made points never count for the declarer",
       [](Agreements&, DealScoreInput& in) {
         // The 200 points would make the contract of 100, but they are replaced by zero and the
         // four-nines seat is cleared before scoring.
         in.dealPoints = {200, 0, 0};
         in.fourNinesSeat = 0;
       },
       {-100, 60, 60},
       {E::none, E::none, E::none}},
  };
  for (const auto& c : cases) {
    const DealScoreResult r = scoreCase(c, true);
    EXPECT_EQ(r.scores, c.scores) << c.name;
    EXPECT_EQ(r.scoreEvents, c.events) << c.name;
    if (c.check) {
      SCOPED_TRACE(c.name);
      c.check(r);
    }
  }
}

TEST(MatchStateTest, ApplyScoresCopiesTheSixLists) {
  DealScoreResult r;
  // The six lists all hold different values, so copying one into another's place would show.
  r.scores = {1, 2, 3};
  r.barrelAttempts = {4, 5, 6};
  r.barrelFalls = {7, 8, 9};
  r.distributionCounts = {1, 0, 1};
  r.boltCounts = {2, 0, 2};
  r.boltsInARow = {3, 0, 3};
  MatchState state;
  // Set beforehand to show that applying scores leaves the ring as it was.
  state.goldenRingArmed = true;
  state.applyScores(r);
  EXPECT_EQ(state.scores, r.scores);
  EXPECT_EQ(state.barrelAttempts, r.barrelAttempts);
  EXPECT_EQ(state.barrelFalls, r.barrelFalls);
  EXPECT_EQ(state.distributionCounts, r.distributionCounts);
  EXPECT_EQ(state.boltCounts, r.boltCounts);
  EXPECT_EQ(state.boltsInARow, r.boltsInARow);
  EXPECT_TRUE(state.goldenRingArmed);
}

TEST(MatchStateTest, GoldenRingArmsAfterAPeriodWithoutAMadeContract) {
  Agreements rules;
  rules.goldenRingEnabled = true;
  // A period closes on the third call, so the two calls in the loop must leave the ring unarmed.
  rules.goldenRingPeriod = 3;
  rules.goldenRingResetScoresOnArm = true;
  MatchState state;
  state.scores = {300, 200, 100};
  // Period 1: nobody makes a contract.
  for (bool made : {false, false}) {
    state.updateGoldenRing(made, rules);
    EXPECT_FALSE(state.goldenRingArmed);
  }
  // Closes the first period with no contract made: the ring arms, the totals go to zero under the
  // reset rule, and the hand count restarts.
  state.updateGoldenRing(false, rules);
  EXPECT_TRUE(state.goldenRingArmed);
  EXPECT_EQ(state.scores, (SeatPoints{}));
  EXPECT_EQ(state.handsSinceGoldenCheck, 0);
  // Period 2: one made contract; the ring stays armed until the check.
  state.updateGoldenRing(true, rules);
  // The made contract is remembered through the later failed hands, until the period ends.
  EXPECT_TRUE(state.anyMadeOrderSinceGoldenCheck);
  state.updateGoldenRing(false, rules);
  EXPECT_TRUE(state.goldenRingArmed);
  // The third hand of this period brings the check; the remembered contract disarms the ring, and
  // the flag is cleared for the next period.
  state.updateGoldenRing(false, rules);
  EXPECT_FALSE(state.goldenRingArmed);
  EXPECT_FALSE(state.anyMadeOrderSinceGoldenCheck);

  rules.goldenRingEnabled = false;
  MatchState off;
  // Five hands would pass a period of 3 if the rule were on. Comparing with a default state shows
  // that not even the counters moved.
  for (int i = 0; i < 5; ++i) off.updateGoldenRing(false, rules);
  EXPECT_EQ(off, MatchState{});
}

}  // namespace
}  // namespace vellisar
