/*
 * Checks who answers the human seat's questions under each autopilot flag, and what the autopilot
 * says. A scripted table holds prepared answers and logs the name of each question it gets, so the
 * log shows what was routed to it. Whatever is missing from the log went to the autopilot. The
 * autopilot's own answers are compared with a twin heuristic player, or with the plan it has
 * stored.
 */
#include "players/human_seat_player.h"

#include <gtest/gtest.h>

#include "players/play_test_support.h"
#include "testing/card_text.h"
#include "testing/scripted_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::cards;
using testing::runTask;

// One question of each kind, with hands the autopilot can decide on.
struct Questions {
  BidRequest bid;
  DistributionRequest widow;
  HiddenGameRequest hidden;
  UnhideRequest unhide;
  RaiseRequest raise;
  PlayContext play;
};

Questions questions() {
  Questions q;
  q.bid.hand = shareCards(cards("AS 10S KS QS AH 10H 9D"));
  q.bid.currentHigh = 100;
  // These ten cards are the bidding hand plus the three widow cards used for unhide. The raise and
  // play hands keep eight of them, as after two gifts.
  q.widow.hand = shareCards(cards("AS 10S KS QS AH 10H 9D JC 9C 9H"));
  q.widow.seat = 0;
  q.widow.opponents = {1, 2};
  q.widow.contract = 100;
  q.hidden.hand = q.bid.hand;
  q.hidden.contract = 100;
  q.unhide.hand = q.bid.hand;
  q.unhide.widow = cards("JC 9C 9H");
  q.unhide.auctionContract = 100;
  q.raise.hand = shareCards(cards("AS 10S KS QS AH 10H 9D JC"));
  q.raise.contract = 100;
  q.play = testing::playQuestion(0, cards("AS 10S KS QS AH 10H 9D JC"), Trick{}, {8, 8, 8});
  return q;
}

struct Fixture {
  VirtualScheduler scheduler;
  testing::ScriptedHumanQuestions table;
  // Declared after the table because it is built with a reference to it, and members are
  // constructed in order of declaration.
  HumanSeatPlayer human{table, HeuristicPlayer(1, 0, LcgRandom(31001))};

  Fixture() {
    // One answer is queued for each kind of question, enough for a single pass through
    // askEveryKind.
    table.bids.push(AuctionCall::passCall());
    table.giveUps.push(false);
    table.darkGames.push(false);
    table.unhides.push(false);
    table.distributions.push({});
    table.finalContracts.push(std::nullopt);
    table.cardPlays.push(CardPlay{testing::card("9D"), std::nullopt});
    table.claims.push(false);
  }

  // Asks one question of every kind and lists those the table was asked.
  std::vector<std::string> askEveryKind() {
    const Questions q = questions();
    runTask(human.bid(q.bid), scheduler);
    runTask(human.distribute(q.widow), scheduler);
    runTask(human.hiddenGame(q.hidden), scheduler);
    runTask(human.unhide(q.unhide), scheduler);
    runTask(human.discard(q.widow), scheduler);
    runTask(human.raise(q.raise), scheduler);
    runTask(human.play(q.play), scheduler);
    ClaimRequest claim{3};
    runTask(human.claim(claim), scheduler);
    return table.asked;
  }
};

TEST(HumanSeatPlayerTest, EachAutopilotFlagAnswersItsKindsAndTheTableTheRest) {
  struct Case {
    const char* name;
    bool auction, widow, full;
    std::vector<std::string> tableAsked;
  };
  const Case cases[] = {
      {"no autopilot",
       false,
       false,
       false,
       {"askBid", "askPlayOrGiveUp", "askPlayDark", "askUnhide", "askDistribution",
        "askFinalContract", "requestCardPlay", "askClaim"}},
      {"auction only",
       true,
       false,
       false,
       {"askPlayOrGiveUp", "askPlayDark", "askUnhide", "askDistribution", "askFinalContract",
        "requestCardPlay", "askClaim"}},
      {"widow only",
       false,
       true,
       false,
       {"askBid", "askPlayDark", "askUnhide", "requestCardPlay", "askClaim"}},
      {"full", false, false, true, {}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case starts with an empty log and full answer queues, so nothing
    // carries over from the case before.
    Fixture f;
    f.human.auctionAutopilot = c.auction;
    f.human.widowAutopilot = c.widow;
    f.human.fullAutopilot = c.full;
    EXPECT_EQ(f.askEveryKind(), c.tableAsked) << c.name;
  }
}

TEST(HumanSeatPlayerTest, AutopilotAnswersAreTheHeuristicPlayersAndAFullAutopilotClaims) {
  Fixture f;
  f.human.fullAutopilot = true;
  // Same level, style and seed as the fixture's autopilot. The twin must also get the same
  // questions in the same order, because each draw moves the generator for the next answer.
  HeuristicPlayer twin(1, 0, LcgRandom(31001));
  const Questions q = questions();
  EXPECT_EQ(runTask(f.human.bid(q.bid), f.scheduler), twin.chooseBid(q.bid));
  EXPECT_EQ(runTask(f.human.discard(q.widow), f.scheduler), twin.chooseGifts(q.widow));
  ClaimRequest claim{2};
  // The table's scripted answer is false, so a true can only come from the autopilot flag.
  EXPECT_TRUE(runTask(f.human.claim(claim), f.scheduler));
}

TEST(HumanSeatPlayerTest, AutopilotRaiseFollowsTheWidowPlan) {
  Fixture f;
  f.human.widowAutopilot = true;
  Questions q = questions();
  // No plan yet: the contract stays.
  EXPECT_EQ(runTask(f.human.raise(q.raise), f.scheduler), std::nullopt);

  // Planning directly on the seat's own autopilot stores the plan that raise reads afterwards.
  const Points planned = f.human.autopilot().widowPlan(q.widow).finalContract;
  q.raise.contract = planned;
  EXPECT_EQ(runTask(f.human.raise(q.raise), f.scheduler), std::nullopt) << "not above";
  // Five below the plan makes the planned contract a real raise, so it is returned.
  q.raise.contract = planned - 5;
  EXPECT_EQ(runTask(f.human.raise(q.raise), f.scheduler), std::optional<Points>(planned));
  EXPECT_TRUE(f.table.asked.empty());
}

}  // namespace
}  // namespace vellisar
