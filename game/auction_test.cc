/*
 * Checks the bid arithmetic on fixed hands, then on random rules and hands, and finally the whole
 * bidding loop with scripted seats. The rule tests call AuctionRules directly and need no clock or
 * seats. The random test looks for contradictions between the lowest legal bid and the legality
 * check, while the preset test compares against a simpler formula. The loop tests queue answers on
 * the seats, run the auction on a virtual clock, and compare the result, the recorded events and
 * the requests that the seats received.
 */
#include "game/auction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "base/scheduler.h"
#include "game/agreement_presets.h"
#include "testing/card_text.h"
#include "testing/recording_presenter.h"
#include "testing/scripted_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::cards;

// The queen is a club and the king a diamond, so they make no marriage.
const auto kNoMarriage = cards("9S JC AD 10H 9H QC KD");
const auto kHeartsMarriage = cards("KH QH 9S JC AD 10S 9C");
const auto kHeartsAndSpades = cards("KH QH KS QS 9C JC AD");
const auto kFourAces = cards("AS AC AD AH 9S JC KD");
// Differs from the hand above in one card, 9H for AH, so the aces rule alone separates their
// backings.
const auto kThreeAces = cards("AS AC AD 9H 9S JC KD");

TEST(AuctionRulesTest, HandBacking) {
  const Agreements withAces = kClassicAgreements.copyWith({.fourAcesLeadBonus = true});
  struct Case {
    const char* name;
    Agreements rules;
    std::vector<Card> hand;
    Points backing;
  };
  // Backing is 120 plus what the hand adds: 100 for the hearts marriage, 140 with spades too, 200
  // for four aces when that rule is on. Three aces add nothing, and the flat 400 does not depend
  // on the hand.
  const Case cases[] = {
      {"no marriage", kClassicAgreements, kNoMarriage, 120},
      {"hearts", kClassicAgreements, kHeartsMarriage, 220},
      {"hearts and spades", kClassicAgreements, kHeartsAndSpades, 260},
      {"any hand without the marriage rule",
       kClassicAgreements.copyWith({.allowBiddingWithoutMarriage = true}), kNoMarriage, 400},
      {"four aces", withAces, kFourAces, 320},
      {"three aces", withAces, kThreeAces, 120},
      {"four aces without the bonus", kClassicAgreements, kFourAces, 120},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuctionRules(c.rules).handBacking(c.hand), c.backing) << c.name;
  }
  EXPECT_EQ(marriagePointsInHand(kHeartsAndSpades), 140);
}

TEST(AuctionRulesTest, MinimumsMaximumsAndLegality) {
  const AuctionRules classic(kClassicAgreements);
  // The classic rules open at exactly the minimum, so even a hand that backs 220 may not start
  // with 105, and an opener who can bid 100 may not pass when it must open.
  EXPECT_EQ(classic.maximumBid(kNoMarriage, 0, false), 100);
  EXPECT_EQ(classic.minimumLegalBid(kNoMarriage, 0, false), 100);
  EXPECT_FALSE(classic.isLegalCall(AuctionCall::passCall(), 0, kNoMarriage, false, true));
  EXPECT_TRUE(classic.isLegalCall(AuctionCall::passCall(), 0, kNoMarriage, false, false));
  EXPECT_FALSE(classic.isLegalCall(AuctionCall::bid(105), 0, kHeartsMarriage, false, true));

  EXPECT_EQ(classic.nextMinimumBid(100, false), 105);
  EXPECT_EQ(classic.maximumBid(kNoMarriage, 100, false), 120);
  struct Case {
    Points bid;
    bool legal;
  };
  // 100 does not beat the high, 102 falls short of the step to 105, and 125 exceeds the backing of
  // 120.
  for (const Case c : {Case{100, false}, Case{102, false}, Case{105, true}, Case{110, true},
                       Case{115, true}, Case{120, true}, Case{125, false}}) {
    EXPECT_EQ(classic.isLegalCall(AuctionCall::bid(c.bid), 100, kNoMarriage, false), c.legal)
        << c.bid;
  }
  EXPECT_TRUE(classic.isLegalCall(AuctionCall::bid(200), 100, kHeartsMarriage, false));

  const AuctionRules noJumps(kClassicAgreements.copyWith({.forbidJumpBids = true}));
  EXPECT_EQ(noJumps.maximumBid(kHeartsMarriage, 100, false), 105);
  EXPECT_TRUE(noJumps.isLegalCall(AuctionCall::bid(105), 100, kHeartsMarriage, false));
  EXPECT_FALSE(noJumps.isLegalCall(AuctionCall::bid(110), 100, kHeartsMarriage, false));

  // A hand-made record whose step does not divide the minimum: a bid is a multiple of either.
  const AuctionRules odd(
      Agreements::fromJson(nlohmann::json{{"minBid", 100}, {"bidIncrement", 7}}));
  // 107 is one step above 100 but a multiple of neither 7 nor 100. 112 is 16 times 7, and 200 is
  // legal through the 100 alone.
  EXPECT_FALSE(odd.isLegalCall(AuctionCall::bid(107), 100, kHeartsMarriage, false));
  EXPECT_TRUE(odd.isLegalCall(AuctionCall::bid(112), 100, kHeartsMarriage, false));
  EXPECT_TRUE(odd.isLegalCall(AuctionCall::bid(200), 100, kHeartsMarriage, false));
}

// Rules from a settings file, a saved game or a server whose minimum or barrel order is no bid
// value of their own: the lowest bid offered must be one the auction accepts.
TEST(AuctionRulesTest, MinimumLegalBidSkipsValuesThatAreNoBid) {
  const AuctionRules oddMinimum(Agreements::fromJson(nlohmann::json{{"minBid", 103}}));
  // One step gives 108. The next multiple of 5 is 110 and the next of 103 is 206, and the lower
  // one is taken.
  EXPECT_EQ(oddMinimum.minimumLegalBid(kNoMarriage, 103, false), 110);
  EXPECT_FALSE(oddMinimum.isLegalCall(AuctionCall::bid(108), 103, kNoMarriage, false));
  EXPECT_TRUE(oddMinimum.isLegalCall(AuctionCall::bid(110), 103, kNoMarriage, false));

  // The opening bid is exactly the opening minimum, 123, which is no bid: the opener passes.
  const AuctionRules oddBarrel(Agreements::fromJson(nlohmann::json{{"minOrderOnBarrel", 123}}));
  EXPECT_EQ(oddBarrel.minimumLegalBid(kHeartsMarriage, 0, true), std::nullopt);
  EXPECT_TRUE(oddBarrel.isLegalCall(AuctionCall::passCall(), 0, kHeartsMarriage, true, true));
  // Over a high of 100 the opening cap no longer applies: the barrel order lifts 105 to 123, and
  // the next multiple of 5 is 125, within the backing of 220.
  EXPECT_EQ(oddBarrel.minimumLegalBid(kHeartsMarriage, 100, true), 125);
  const AuctionRules freeOpening(
      Agreements::fromJson(nlohmann::json{{"minOrderOnBarrel", 123}, {"openAtMinimumBid", false}}));
  EXPECT_EQ(freeOpening.minimumLegalBid(kHeartsMarriage, 0, true), 125);
  EXPECT_TRUE(freeOpening.isLegalCall(AuctionCall::bid(125), 0, kHeartsMarriage, true, true));
  EXPECT_FALSE(freeOpening.isLegalCall(AuctionCall::passCall(), 0, kHeartsMarriage, true, true));
  // Backing 120 is below every bid value from 123: no legal bid, so the opener may pass.
  EXPECT_EQ(freeOpening.minimumLegalBid(kNoMarriage, 0, true), std::nullopt);
  EXPECT_TRUE(freeOpening.isLegalCall(AuctionCall::passCall(), 0, kNoMarriage, true, true));

  // Without jump bids the one step is the only bid, and here it is no bid value.
  const AuctionRules oddSteps(Agreements::fromJson(
      nlohmann::json{{"minBid", 103}, {"bidIncrement", 5}, {"forbidJumpBids", true}}));
  EXPECT_EQ(oddSteps.minimumLegalBid(kHeartsMarriage, 103, false), std::nullopt);
}

std::vector<Card> randomHand(std::mt19937& random) {
  std::vector<Card> deck = newDeck();
  std::shuffle(deck.begin(), deck.end(), random);
  const size_t size = std::uniform_int_distribution<size_t>(7, 10)(random);
  return {deck.begin(), deck.begin() + static_cast<std::ptrdiff_t>(size)};
}

TEST(AuctionRulesTest, EveryMinimumLegalBidIsAcceptedAndAnOpenerAlwaysHasACall) {
  // The fixed seed repeats the same trials on each run with the same library. The picks inside the
  // braces below are evaluated from left to right, so their order is fixed as well.
  std::mt19937 random(20261216);
  auto pick = [&](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // The ranges give minimums and steps that often do not divide each other, and barrel orders
    // above what some hands can back. The rules come from JSON because copyWith cannot set minBid,
    // bidIncrement or maxBidWithoutMarriage.
    const Agreements rules =
        Agreements::fromJson(nlohmann::json{{"minBid", pick(1, 160)},
                                            {"bidIncrement", pick(1, 40)},
                                            {"maxBidWithoutMarriage", pick(60, 200)},
                                            {"minOrderOnBarrel", pick(0, 260)},
                                            {"mustExceedWinningScore", pick(0, 1) == 1},
                                            {"winningScore", pick(500, 1200)},
                                            {"barrelThreshold", pick(300, 1100)},
                                            {"forbidJumpBids", pick(0, 1) == 1},
                                            {"openAtMinimumBid", pick(0, 1) == 1},
                                            {"allowBiddingWithoutMarriage", pick(0, 5) == 0},
                                            {"fourAcesLeadBonus", pick(0, 1) == 1}});
    const AuctionRules auction(rules);
    const std::vector<Card> hand = randomHand(random);
    const bool onBarrel = pick(0, 1) == 1;
    // About a third of the trials start with no bid, so that the opening rules are tried often.
    // The others take any high from 1 to 300, even one that is no bid value.
    const Points high = pick(0, 2) == 0 ? 0 : pick(1, 300);
    const std::string what =
        rules.toJsonText() + " high " + std::to_string(high) + (onBarrel ? " on the barrel" : "");

    const auto minimum = auction.minimumLegalBid(hand, high, onBarrel);
    const Points from = auction.nextMinimumBid(high, onBarrel);
    if (minimum) {
      ASSERT_TRUE(auction.isLegalCall(AuctionCall::bid(*minimum), high, hand, onBarrel)) << what;
    }
    // Nothing below the minimum, or nothing at all up to the maximum, may be legal.
    const Points last = minimum ? *minimum - 1 : auction.maximumBid(hand, high, onBarrel);
    // If the maximum lies below the next minimum, the range is empty and there is nothing to try.
    for (Points v = from; v <= last; ++v) {
      ASSERT_FALSE(auction.isLegalCall(AuctionCall::bid(v), high, hand, onBarrel))
          << v << " is legal below the minimum, " << what;
    }
    // An opener with neither a legal bid nor a legal pass would make the auction throw whatever it
    // answered.
    if (high == 0) {
      const bool passes = auction.isLegalCall(AuctionCall::passCall(), 0, hand, onBarrel, true);
      const bool bids =
          minimum && auction.isLegalCall(AuctionCall::bid(*minimum), 0, hand, onBarrel, true);
      ASSERT_TRUE(passes || bids) << "an opener without a legal call, " << what;
    }
  }
}

TEST(AuctionRulesTest, PresetsOfferTheNextMinimumWheneverTheHandBacksIt) {
  std::mt19937 random(7);
  std::vector<std::vector<Card>> hands{kNoMarriage, kHeartsMarriage, kHeartsAndSpades, kFourAces};
  for (int i = 0; i < 40; ++i) hands.push_back(randomHand(random));
  for (const auto& preset : kAgreementPresets) {
    const AuctionRules auction(preset.rules);
    for (const auto& hand : hands) {
      for (Points high = 0; high <= 400; high += high == 0 ? 100 : 5) {
        for (const bool onBarrel : {false, true}) {
          const Points n = auction.nextMinimumBid(high, onBarrel);
          // This formula does no search for a multiple, so it holds only while each preset's next
          // minimum is itself a bid value. A preset with a barrel order of 123 would fail here,
          // since its lowest bid is 125.
          const auto expected = auction.maximumBid(hand, high, onBarrel) >= n
                                    ? std::optional<Points>(n)
                                    : std::nullopt;
          EXPECT_EQ(auction.minimumLegalBid(hand, high, onBarrel), expected)
              << preset.id << " high " << high << (onBarrel ? " on the barrel" : "");
        }
      }
    }
  }
}

TEST(AuctionRulesTest, BarrelFloor) {
  const AuctionRules classic(kClassicAgreements);
  EXPECT_EQ(classic.nextMinimumBid(0, true), 120);
  EXPECT_EQ(classic.nextMinimumBid(100, true), 120);
  const AuctionRules noJumps(kClassicAgreements.copyWith({.forbidJumpBids = true}));
  // The barrel adds nothing once jump bids are forbidden, because the single step is then the one
  // value a seat may bid.
  EXPECT_EQ(noJumps.nextMinimumBid(0, true), 100);
  EXPECT_EQ(noJumps.nextMinimumBid(100, true), 105);

  EXPECT_EQ(classic.barrelFloorRaise(kNoMarriage, 100, true), 120);
  EXPECT_EQ(classic.barrelFloorRaise(kNoMarriage, 100, false), std::nullopt);
  EXPECT_EQ(classic.barrelFloorRaise(kNoMarriage, 120, true), std::nullopt);
  EXPECT_EQ(noJumps.barrelFloorRaise(kNoMarriage, 100, true), std::nullopt);
  const AuctionRules mustExceed(kClassicAgreements.copyWith({.mustExceedWinningScore = true}));
  // The floor is now 125. A hand that backs 120 cannot reach it and gets no raise, while the
  // hearts marriage with 220 is lifted.
  EXPECT_EQ(mustExceed.barrelFloorRaise(kNoMarriage, 100, true), std::nullopt);
  EXPECT_EQ(mustExceed.barrelFloorRaise(kHeartsMarriage, 100, true), 125);
}

TEST(AuctionRulesTest, IllegalBidTexts) {
  // No reason is passed, so the default applies. The text of a pass leaves it out, while the bid
  // below ends with it.
  EXPECT_STREQ(IllegalBidException(0, AuctionCall::passCall(), 0, 100).what(),
               "IllegalBidException: seat 0 passed while opening the auction. The first bidder "
               "holds the opening bid and must name at least 100.");
  EXPECT_STREQ(IllegalBidException(2, AuctionCall::bid(125), 100, 105).what(),
               "IllegalBidException: seat 2 bid 125 over a high of 100 (minimum legal 105, or "
               "pass). A hand may not bid above 120 without the marriage potential to back it.");
  EXPECT_EQ(AuctionCall::passCall().toString(), "pass");
  EXPECT_EQ(AuctionCall::bid(115).toString(), "bid 115");
}

// Puts three scripted seats and a recording presenter around one context with the default classic
// rules. The context holds plain pointers to them, so they live beside it in the fixture. Seat 0
// backs 120, seat 1 backs 220 and seat 2 backs 260, which limits what a script may bid without an
// exception.
class AuctionLoopTest : public ::testing::Test {
 protected:
  AuctionLoopTest()
      : seats{testing::ScriptedSeatPlayer(0), testing::ScriptedSeatPlayer(1),
              testing::ScriptedSeatPlayer(2)} {
    for (int s = 0; s < 3; ++s) context.seats[s] = &seats[s];
    context.presenter = &presenter;
    context.hands = {shareCards(kNoMarriage), shareCards(kHeartsMarriage),
                     shareCards(kHeartsAndSpades)};
  }
  AuctionResult run(Task<AuctionResult> task) { return testing::runTask(std::move(task), clock); }
  int questions() const {
    return static_cast<int>(seats[0].asked.size() + seats[1].asked.size() + seats[2].asked.size());
  }

  VirtualScheduler clock;
  testing::ScriptedSeatPlayer seats[3];
  testing::RecordingPresenter presenter;
  AuctionContext context;
};

TEST_F(AuctionLoopTest, BidsGoRoundFromTheFirstBidderUntilTwoHavePassed) {
  context.firstBidder = 1;
  seats[1].bid(100);
  seats[2].pass();
  seats[0].bid(105);
  seats[1].pass();
  // The order wraps from seat 2 to seat 0. Seat 1's second call is the second pass, so the loop
  // stops with seat 0 at 105.
  EXPECT_EQ(run(runAuction(context)), (AuctionResult{0, 105}));
  EXPECT_EQ(presenter.events, (std::vector<std::string>{"bidMade 1 bid 100", "bidMade 2 pass",
                                                        "bidMade 0 bid 105", "bidMade 1 pass"}));
  EXPECT_EQ(questions(), 4);
  // Indexed by seat: seat 1 keeps its 100 although it passed later, and seat 2, which never bid,
  // stays at 0.
  EXPECT_EQ(context.bids, (std::array<Points, 3>{105, 100, 0}));
  // Only the opener's first call must open; the same hand object reaches every call.
  EXPECT_TRUE(seats[1].bidRequests[0].mustOpen);
  EXPECT_FALSE(seats[1].bidRequests[1].mustOpen);
  EXPECT_FALSE(seats[0].bidRequests[0].mustOpen);
  EXPECT_EQ(seats[1].bidRequests[0].hand, seats[1].bidRequests[1].hand);
  EXPECT_EQ(seats[0].bidRequests[0].currentHigh, 100);
}

TEST_F(AuctionLoopTest, AnswersThatComeLaterAreAwaited) {
  for (auto& s : seats) s.answerLater(clock, Millis(700));
  seats[0].bid(100);
  seats[1].pass();
  seats[2].pass();
  EXPECT_EQ(run(runAuction(context)), (AuctionResult{0, 100}));
  // Three answers of 700 ms add up to 2100, which shows that a seat is asked only after the one
  // before it has answered.
  EXPECT_EQ(clock.now(), Millis(2100));
}

TEST_F(AuctionLoopTest, BarrelOpenerWhoCannotBackTheFloorMayPass) {
  // The barrel floor becomes 125, above the 120 that seat 0 can back, so it has no legal bid and
  // its pass stands.
  context.rules = kClassicAgreements.copyWith({.mustExceedWinningScore = true});
  context.onBarrel = {true, false, false};
  seats[0].pass();
  seats[1].pass();
  // Two passes end the loop before seat 2 is asked. With no bid made, the contract falls to the
  // first bidder at minBid, though it passed.
  EXPECT_EQ(run(runAuction(context)), (AuctionResult{0, 100}));
  EXPECT_EQ(questions(), 2);
  EXPECT_TRUE(seats[0].bidRequests[0].mustOpen);
  EXPECT_TRUE(seats[2].asked.empty());
}

TEST_F(AuctionLoopTest, ReopenedAuctionKeepsTheOldContractWhenNobodyBids) {
  context.bids = {0, 0, 120};
  seats[0].pass();
  seats[1].pass();
  // Seat 2 starts as the holder of 120, so the two passes leave it the contract without its being
  // asked.
  EXPECT_EQ(run(reopenAuction(context, 120, 2)), (AuctionResult{2, 120}));
  EXPECT_FALSE(seats[0].bidRequests[0].mustOpen);
  EXPECT_EQ(seats[0].bidRequests[0].currentHigh, 120);
}

TEST_F(AuctionLoopTest, ReopenedAuctionCanChangeTheDeclarer) {
  // The giving-up declarer is asked in its turn like the others, and may pass too.
  seats[0].pass();
  seats[1].bid(125);
  seats[2].pass();
  EXPECT_EQ(run(reopenAuction(context, 120, 2)), (AuctionResult{1, 125}));
  EXPECT_EQ(context.bids[1], 125);
}

// Seat 0 opens without a marriage: each text ends with the check its bid failed.
TEST_F(AuctionLoopTest, AnIllegalBidNamesTheCheckItFailed) {
  // 103 clears the minimum but fails the step check. 95 is under the minimum, so no sentence
  // follows. 125 also breaks the opening cap of 100, but the backing of 120 is tested first and is
  // therefore the reason named.
  const struct {
    Points bid;
    const char* ending;
  } cases[] = {
      {103, "(minimum legal 100, or pass). A bid must be a multiple of 5 or of 100."},
      {125,
       "(minimum legal 100, or pass). A hand may not bid above 120 without the marriage "
       "potential to back it."},
      {95, "(minimum legal 100, or pass)."},
  };
  for (const auto& c : cases) {
    // Each case gets a newly scripted seat. The context can be reused because the first call fails
    // before it changes anything there.
    testing::ScriptedSeatPlayer opener(0);
    context.seats[0] = &opener;
    opener.bid(c.bid);
    try {
      run(runAuction(context));
      ADD_FAILURE() << c.bid << " was taken";
    } catch (const IllegalBidException& e) {
      EXPECT_TRUE(std::string_view(e.what()).ends_with(c.ending)) << e.what();
    }
  }
}

TEST_F(AuctionLoopTest, IllegalCallsEndTheAuction) {
  seats[0].pass();  // the opener holds a legal 100
  try {
    run(runAuction(context));
    FAIL();
  } catch (const IllegalBidException& e) {
    EXPECT_EQ(e.seat(), 0);
    EXPECT_EQ(e.minimum(), 100);
  }
  EXPECT_TRUE(presenter.events.empty());

  // New seats replace the used scripts. The bids 100, 110 and 125 are each within the bidder's
  // backing; seat 0 then offers 130 against its 120, so the last event recorded is seat 2's bid.
  testing::ScriptedSeatPlayer fresh[3];
  for (int s = 0; s < 3; ++s) context.seats[s] = &fresh[s];
  fresh[0].bid(100);
  fresh[1].bid(110);
  fresh[2].bid(125);
  fresh[0].bid(130);  // no marriage: cannot go above 120
  EXPECT_THROW(run(runAuction(context)), IllegalBidException);
  EXPECT_EQ(presenter.events.back(), "bidMade 2 bid 125");
}

}  // namespace
}  // namespace vellisar
