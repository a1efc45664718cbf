/*
 * Runs whole deals with scripted seats and compares what was shown, which questions were asked and
 * what came out. A Table bundles the seats, a recording presenter and the setup; each test adjusts
 * the rules, queues the answers in the order they will be needed and runs the controller to its
 * end. One table of variants covers the paths before the tricks, another the refused answers. The
 * remaining tests look at marriages, a forced ending, a failing seat, claim offers over many
 * shuffled deals, and a second run.
 */
#include "game/deal_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/scheduler.h"
#include "game/match_runner.h"
#include "game/shuffle.h"
#include "testing/auto_seat_player.h"
#include "testing/card_text.h"
#include "testing/recording_presenter.h"
#include "testing/scripted_seat_player.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::ScriptedSeatPlayer;
using K = DecisionKind;

// The three hands come in seat order and the widow last. Seven cards each plus three make the
// 24-card deck, which the full-deck check further down relies on.
Deal makeDeal(const char* s0, const char* s1, const char* s2, const char* widow) {
  return Deal{{cards(s0), cards(s1), cards(s2)}, cards(widow)};
}

// Seat 0 holds the spades marriage, seat 1 the hearts marriage; one nine goes to seat 0 with the
// widow, so three nines never redeal.
const Deal kDeal = makeDeal("AS 10S KS QS AC 10C 9D", "KH QH AH 10H JS 9S JC",
                            "KC QC KD QD AD 10D JD", "9H 9C JH");
// The widow makes four nines for seat 0.
const Deal kFourNines = makeDeal("AS 10S KS QS AC 9S 9D", "KH QH AH 10H JS 10C JC",
                                 "KC QC KD QD AD 10D JD", "9H 9C JH");
// Seat 0 has no marriage until the widow brings the queen of spades.
const Deal kWidowMarriage = makeDeal("AS 10S KS AC 10C 9D JD", "KH QH AH 10H JS 9S JC",
                                     "KC QC KD QD AD 10D JH", "QS 9H 9C");
// After giving away its two nines seat 0 holds the ace and ten of every suit.
const Deal kAllTopCards = makeDeal("AS 10S AC 10C AD 10D AH", "KS QS JS KC QC JC 9D",
                                   "KD QD JD KH QH JH 9H", "10H 9S 9C");

// Holds everything one run needs. setup contains pointers to this object's own seats and
// presenter, so a Table has to stay in place while a controller uses it and must not be copied.
struct Table {
  VirtualScheduler clock;
  testing::RecordingPresenter presenter;
  std::array<ScriptedSeatPlayer, 3> seats{ScriptedSeatPlayer(0), ScriptedSeatPlayer(1),
                                          ScriptedSeatPlayer(2)};
  DealSetup setup;
  // Kept beside the setup because the forced ending is a member of the controller, which does not
  // exist yet when a variant is prepared.
  std::optional<ForcedHandEnding> forced;

  explicit Table(Deal deal = kDeal) {
    // Lets a test script only the cards it cares about; a seat with no scripted play left puts
    // down its lowest card.
    for (auto& s : seats) s.playLowestWhenUnscripted = true;
    setup.seats = {&seats[0], &seats[1], &seats[2]};
    setup.presenter = &presenter;
    setup.deal = std::move(deal);
  }

  // Seat 0 opens at 100, the others pass; it plays on, gives its two nines-or-lowest cards and
  // keeps the contract.
  void scriptPlainDeclarer(std::vector<CardGift> gifts) {
    // The queued answers match the order of the questions in run(): bid, give-up, gifts, raise.
    // The empty raise keeps the contract.
    seats[0].bid(100);
    seats[1].pass();
    seats[2].pass();
    seats[0].distributes.push(false);
    seats[0].discards.push(std::move(gifts));
    seats[0].raises.push(std::nullopt);
  }

  // Drives the coroutine on this table's virtual clock. An exception from the deal comes out of
  // this call, which the failure tests depend on.
  DealOutcome run(DealController& controller) { return testing::runTask(controller.run(), clock); }

  // The shown steps without the auction's calls and the cards of the tricks.
  std::vector<std::string> shownSteps() const {
    std::vector<std::string> out;
    for (const auto& e : presenter.events) {
      const std::string_view v(e);
      // These prefixes are dropped because they depend on how the cards fall, while the remaining
      // events are the same for every run of a variant.
      if (v.starts_with("bidMade") || v.starts_with("cardPlayed") || v.starts_with("trickTaken") ||
          v.starts_with("announceContract")) {
        continue;
      }
      out.push_back(e);
    }
    return out;
  }
};

// Card questions are left out since their number varies with claims and forced endings; the other
// questions keep their order.
std::vector<K> askedBesidesPlay(const ScriptedSeatPlayer& seat) {
  std::vector<K> out;
  for (K k : seat.asked) {
    if (k != K::play) out.push_back(k);
  }
  return out;
}

// Seat 0 can give these in kDeal only after taking the widow, which is where both nines come from.
const std::vector<CardGift> kNinesAway{{card("9H"), 1}, {card("9C"), 2}};

// One deal with its preparation and the expected result. declarer is the final declarer, which
// differs from the first bidder after a reopened auction, and declarerAsked refers to that seat.
struct Variant {
  const char* name;
  Deal deal;
  std::function<void(Table&)> setUp;
  int declarer;
  std::vector<K> declarerAsked;
  std::vector<std::string> shown;
  std::function<void(const Table&, const DealOutcome&)> check = nullptr;
};

// Compares complete sequences, so an extra question or announcement fails just as a missing one
// does.
TEST(DealControllerTest, RunsTheStepsOfADealInOrder) {
  const Variant variants[] = {
      {"plain deal: the widow hidden at the minimum bid",
       kDeal,
       [](Table& t) { t.scriptPlainDeclarer(kNinesAway); },
       0,
       {K::bid, K::distribute, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "dealEnded 0 100"},
       [](const Table& t, const DealOutcome& o) {
         ASSERT_TRUE(o.points);
         Points sum = 0;
         for (Points p : o.points->trickPoints) sum += p;
         // Giving cards away moves them between hands but removes none, so all 24 cards land in
         // tricks and their points add up to 120 whoever wins them.
         EXPECT_EQ(sum, 120);
         EXPECT_EQ(t.presenter.eventsStartingWith("trickTaken").size(), 8u);
         // One record serves both widow questions, so they share the hand object.
         const auto& requests = t.seats[0].distributionRequests;
         // The give-up question and the gifts each record a request, hence two.
         ASSERT_EQ(requests.size(), 2u);
         EXPECT_EQ(requests[0].hand, requests[1].hand);
         // Ten is the hand with the widow and before the gifts. It is read after the run, so the
         // shared object was not changed when the two cards left the hand.
         EXPECT_EQ(requests[0].hand->size(), 10u);
         EXPECT_EQ(requests[0].opponents, (std::array<int, 2>{1, 2}));
         // In the first trick the spades marriage in hand is not yet offered under the default
         // rules.
         EXPECT_TRUE(t.seats[0].playContexts[0].declarableMarriages.empty());
         EXPECT_EQ(t.seats[0].raiseRequests[0].minimum, std::nullopt);
       }},
      {"the widow shown when the minimum bid does not hide it",
       kDeal,
       [](Table& t) {
         // The contract of 100 is at the minimum, so this switch alone decides that the widow is
         // shown.
         t.setup.rules.hideWidowOnMinimumBid = false;
         t.setup.rules.reshuffleOnFourNinesAfterWidow = true;  // three nines play on
         t.scriptPlainDeclarer(kNinesAway);
       },
       0,
       {K::bid, K::distribute, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ shown", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "dealEnded 0 100"}},
      {"hidden game with the widow kept hidden: no give-up, no raise",
       kDeal,
       [](Table& t) {
         t.setup.rules.allowHiddenGame = true;
         // Needed because the hidden contract of 120 is above the minimum, so the minimum-bid rule
         // no longer hides the widow.
         t.setup.rules.hideWidowInHiddenGame = true;
         t.setup.rules.revealDiscardToTable = false;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].hiddenGames.push(true);
         // No give-up or raise answer is queued: a hidden game skips both questions with these
         // rules.
         t.seats[0].discards.push(kNinesAway);
       },
       0,
       {K::bid, K::hiddenGame, K::discard},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ hidden",
        "talonTaken 0", "cardGiven 0 1 9♥ hidden", "cardGiven 0 2 9♣ hidden",
        "dealEnded 0 120 hidden"},
       [](const Table& t, const DealOutcome& o) {
         EXPECT_TRUE(o.hiddenGame);
         // The hidden game is chosen on the seven dealt cards, before the widow is seen or taken.
         EXPECT_EQ(t.seats[0].hiddenGameRequests[0].hand->size(), 7u);
         EXPECT_EQ(t.seats[0].hiddenGameRequests[0].hiddenContract, 120);
       }},
      {"a hidden game compares 120 with the minimum and shows the widow",
       kDeal,
       [](Table& t) {
         // The same auction at 100 as the plain deal, yet the widow is shown, since the comparison
         // uses the contract of 120 that the hidden game sets.
         t.setup.rules.allowHiddenGame = true;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].hiddenGames.push(true);
         t.seats[0].discards.push(kNinesAway);
       },
       0,
       {K::bid, K::hiddenGame, K::discard},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ shown",
        "talonTaken 0", "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown",
        "dealEnded 0 120 hidden"}},
      {"no hidden-game offer on the barrel with forbidHiddenGameOnBarrel",
       kDeal,
       [](Table& t) {
         t.setup.rules.allowHiddenGame = true;
         // With allowHiddenGame on and seat 0 on the barrel, this rule is what suppresses the
         // offer. The give-up question is missing too, because the default rules do not allow it
         // on the barrel.
         t.setup.rules.forbidHiddenGameOnBarrel = true;
         t.setup.onBarrel = {true, false, false};
         t.setup.runningScores = {880, 0, 0};
         t.seats[0].bid(120);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].discards.push(kNinesAway);
         t.seats[0].raises.push(std::nullopt);
       },
       0,
       {K::bid, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 120", "talonShown 9♥ 9♣ J♥ shown", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "dealEnded 0 120"}},
      {"backing out of a hidden game reopens the auction and another seat wins it",
       kDeal,
       [](Table& t) {
         t.setup.rules.allowHiddenGame = true;
         t.setup.rules.allowUnhide = true;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].hiddenGames.push(true);
         t.seats[0].unhides.push(true);
         // A seat's calls are queued across both auctions: seat 0 bids 100 in the first and passes
         // here in the reopened one.
         t.seats[0].pass();
         t.seats[1].bid(105);
         t.seats[2].pass();
         t.seats[1].distributes.push(false);
         // Seat 1 receives the widow, so the same two nines now come from its hand and go to seats
         // 0 and 2.
         t.seats[1].discards.push({{card("9H"), 0}, {card("9C"), 2}});
         t.seats[1].raises.push(std::nullopt);
       },
       1,
       {K::bid, K::bid, K::distribute, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ shown",
        "backedOutOfDark 0 100 reopens", "auctionWon 1 105", "talonTaken 1",
        "cardGiven 1 0 9♥ shown", "cardGiven 1 2 9♣ shown", "dealEnded 1 105"},
       [](const Table& t, const DealOutcome& o) {
         EXPECT_FALSE(o.hiddenGame);
         const UnhideRequest& unhide = t.seats[0].unhideRequests.at(0);
         EXPECT_EQ(unhide.widow, cards("9H 9C JH"));
         // The request carries both contracts, the 100 to return to and the 120 being left, so the
         // seat can weigh them.
         EXPECT_EQ(unhide.auctionContract, 100);
         EXPECT_EQ(unhide.hiddenContract, 120);
         EXPECT_TRUE(unhide.reopensAuction);
         const auto& bids = t.seats[1].bidRequests;
         EXPECT_EQ(bids[0].hand, bids[1].hand);  // one list object for the whole deal
         // The reopened auction starts from the standing 100, so seat 1 may pass and needs more
         // than that to win.
         EXPECT_FALSE(bids[1].mustOpen);
         EXPECT_EQ(bids[1].currentHigh, 100);
         EXPECT_EQ(t.seats[1].distributionRequests[0].opponents, (std::array<int, 2>{0, 2}));
       }},
      {"backing out with unhiderTakesWidowUncontested keeps the declarer",
       kDeal,
       [](Table& t) {
         t.setup.rules.allowHiddenGame = true;
         t.setup.rules.allowUnhide = true;
         // Without a second auction seat 0 keeps the contract of 100. It is no longer in a hidden
         // game, so the give-up and raise questions return.
         t.setup.rules.unhiderTakesWidowUncontested = true;
         t.scriptPlainDeclarer(kNinesAway);
         t.seats[0].hiddenGames.push(true);
         t.seats[0].unhides.push(true);
       },
       0,
       {K::bid, K::hiddenGame, K::unhide, K::distribute, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ shown",
        "backedOutOfDark 0 100 keeps", "talonTaken 0", "cardGiven 0 1 9♥ shown",
        "cardGiven 0 2 9♣ shown", "dealEnded 0 100"}},
      {"four nines after the widow: a redeal and no further question",
       kFourNines,
       [](Table& t) {
         // Seat 0 is dealt 9S and 9D and takes 9H and 9C with the widow. The contract of 100 is at
         // the minimum, and the deal ends before the give-up question.
         t.setup.rules.reshuffleOnFourNinesAfterWidow = true;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
       },
       0,
       {K::bid},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "redeal 0", "dealEnded 0 100 redealt"},
       [](const Table&, const DealOutcome& o) {
         EXPECT_TRUE(o.redealt);
         EXPECT_EQ(o.points, std::nullopt);
       }},
      {"four nines above the minimum play on with reshuffleOnlyAtMinimumBid",
       kFourNines,
       [](Table& t) {
         t.setup.rules.reshuffleOnFourNinesAfterWidow = true;
         // The auction ends at the minimum of 100, but the hidden game lifts the contract to 120
         // before the nines are counted, so the redeal does not apply.
         t.setup.rules.reshuffleOnlyAtMinimumBid = true;
         t.setup.rules.hideWidowOnMinimumBid = false;
         t.setup.rules.allowHiddenGame = true;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].hiddenGames.push(true);
         t.seats[0].discards.push(kNinesAway);
       },
       0,
       {K::bid, K::hiddenGame, K::discard},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ shown",
        "talonTaken 0", "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown",
        "dealEnded 0 120 hidden"}},
      {"give-up",
       kDeal,
       [](Table& t) {
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         // Giving up ends the deal before the gifts, so no discard or raise answer is needed.
         t.seats[0].distributes.push(true);
       },
       0,
       {K::bid, K::distribute},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "gaveUp 0 100", "dealEnded 0 100 distributed"},
       [](const Table&, const DealOutcome& o) {
         EXPECT_TRUE(o.distributed);
         EXPECT_EQ(o.points, std::nullopt);
       }},
      {"a hidden game given up with allowDistributeInHiddenGame is no longer hidden",
       kDeal,
       [](Table& t) {
         t.setup.rules.allowHiddenGame = true;
         // Opens the give-up question that a hidden game would otherwise skip.
         t.setup.rules.allowDistributeInHiddenGame = true;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].hiddenGames.push(true);
         t.seats[0].distributes.push(true);
       },
       0,
       {K::bid, K::hiddenGame, K::distribute},
       {"dealStarted 0", "auctionWon 0 100", "darkGameChosen 0 120", "talonShown 9♥ 9♣ J♥ shown",
        "talonTaken 0", "gaveUp 0 120", "dealEnded 0 120 distributed"},
       [](const Table& t, const DealOutcome& o) {
         // The outcome reports no hidden game, although the contract stays at the 120 it was given
         // up with.
         EXPECT_FALSE(o.hiddenGame);
         EXPECT_EQ(t.seats[0].distributionRequests.at(0).contract, 120);
       }},
      {"no give-up question once distributionsPerGame is used up",
       kDeal,
       [](Table& t) {
         t.setup.rules.distributionsPerGame = 2;
         // Two of two are used up by seat 0. The check is count below limit, so 2 < 2 fails and
         // the question is left out.
         t.setup.distributionCounts = {2, 0, 0};
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].discards.push(kNinesAway);
         t.seats[0].raises.push(std::nullopt);
       },
       0,
       {K::bid, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "dealEnded 0 100"}},
      {"a forced give-up asks nothing",
       kDeal,
       [](Table& t) {
         // Set before the run, yet the auction is still held, because the give-up step is the
         // first to read it.
         t.forced = ForcedHandEnding::distributed;
         t.seats[0].bid(100);
         t.seats[1].pass();
         t.seats[2].pass();
       },
       0,
       {K::bid},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "gaveUp 0 100", "dealEnded 0 100 distributed"}},
      {"the barrel floor raises a contract the declarer keeps",
       kWidowMarriage,
       [](Table& t) {
         t.setup.rules.maxBidWithoutMarriage = 110;  // so the barrel seat may pass the opening
         t.setup.onBarrel = {true, false, false};
         t.setup.runningScores = {880, 0, 0};
         // With three passes seat 0 ends up as declarer at 100. The widow then completes its
         // spades marriage, and the floor of 120 is worked out from that hand.
         t.seats[0].pass();
         t.seats[1].pass();
         t.seats[2].pass();
         t.seats[0].discards.push(kNinesAway);
         // The seat asks for no raise, yet the contract goes to 120, since a missing answer is
         // replaced by the floor.
         t.seats[0].raises.push(std::nullopt);
       },
       0,
       {K::bid, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "talonShown Q♠ 9♥ 9♣ hidden", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "contractRaised 0 100 120",
        "dealEnded 0 120"},
       [](const Table& t, const DealOutcome&) {
         // The seat is told the floor with the question, not only overruled afterwards.
         EXPECT_EQ(t.seats[0].raiseRequests.at(0).minimum, 120);
       }},
      {"a golden deal without allowRaiseInGolden applies the floor without asking",
       kWidowMarriage,
       [](Table& t) {
         t.setup.rules.maxBidWithoutMarriage = 110;
         t.setup.goldenDeal = true;
         t.setup.onBarrel = {true, false, false};
         t.setup.runningScores = {880, 0, 0};
         t.seats[0].pass();
         t.seats[1].pass();
         t.seats[2].pass();
         // No raise is queued because a golden deal does not ask under these rules; the step from
         // 100 to 120 comes from the floor alone.
         t.seats[0].discards.push(kNinesAway);
       },
       0,
       {K::bid, K::discard},
       {"dealStarted 0", "goldenDealAnnounced", "auctionWon 0 100", "talonShown Q♠ 9♥ 9♣ hidden",
        "talonTaken 0", "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown",
        "contractRaised 0 100 120", "dealEnded 0 120"}},
      {"a raise above the contract",
       kDeal,
       [](Table& t) {
         t.scriptPlainDeclarer(kNinesAway);
         // Removes the empty raise queued by the helper, which would otherwise be taken first and
         // leave the 140 unused.
         t.seats[0].raises = {};
         t.seats[0].raises.push(140);
       },
       0,
       {K::bid, K::distribute, K::discard, K::raise},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 9♥ 9♣ J♥ hidden", "talonTaken 0",
        "cardGiven 0 1 9♥ shown", "cardGiven 0 2 9♣ shown", "contractRaised 0 100 140",
        "dealEnded 0 140"}},
      {"a declined claim is not offered again",
       kAllTopCards,
       [](Table& t) {
         t.setup.rules.claimRemainingTricks = true;
         t.scriptPlainDeclarer({{card("9S"), 1}, {card("9C"), 2}});
         // A single answer is enough: the refusal is remembered, so seat 0 is not asked again when
         // it leads later tricks.
         t.seats[0].claims.push(false);
       },
       0,
       {K::bid, K::distribute, K::discard, K::raise, K::claim},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 10♥ 9♠ 9♣ hidden", "talonTaken 0",
        "cardGiven 0 1 9♠ shown", "cardGiven 0 2 9♣ shown", "dealEnded 0 100"},
       [](const Table& t, const DealOutcome&) {
         ASSERT_EQ(t.seats[0].claimRequests.size(), 1u);
         // The offer comes before the first card, with all eight tricks still to play.
         EXPECT_EQ(t.seats[0].claimRequests[0].tricksLeft, 8);
       }},
      {"an accepted claim plays the deal out without asking",
       kAllTopCards,
       [](Table& t) {
         t.setup.rules.claimRemainingTricks = true;
         t.scriptPlainDeclarer({{card("9S"), 1}, {card("9C"), 2}});
         // From here the controller chooses every card, for the opponents as well as for the
         // claimer.
         t.seats[0].claims.push(true);
       },
       0,
       {K::bid, K::distribute, K::discard, K::raise, K::claim},
       {"dealStarted 0", "auctionWon 0 100", "talonShown 10♥ 9♠ 9♣ hidden", "talonTaken 0",
        "cardGiven 0 1 9♠ shown", "cardGiven 0 2 9♣ shown",
        "remainingTricksClaimed 0 A♠ 10♠ A♣ 10♣ A♦ 10♦ A♥ 10♥", "dealEnded 0 100"},
       [](const Table& t, const DealOutcome& o) {
         // The claimer holds the ace and ten of each suit and leads throughout, so it takes all
         // eight tricks and with them all 120 points.
         EXPECT_EQ(o.points->trickPoints, (std::array<Points, 3>{120, 0, 0}));
         EXPECT_TRUE(t.seats[0].playContexts.empty());
         // The opponents were asked for their bids and nothing else, which shows that the claim
         // silenced every seat and not just the claimer.
         EXPECT_EQ(t.seats[1].asked, std::vector<K>{K::bid});
         EXPECT_EQ(t.seats[2].asked, std::vector<K>{K::bid});
         // The cards are still shown one by one: eight tricks of three.
         EXPECT_EQ(t.presenter.eventsStartingWith("cardPlayed").size(), 24u);
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    // A new table for each variant keeps leftover answers and recorded events from reaching the
    // next one.
    Table t(v.deal);
    v.setUp(t);
    DealController controller(t.setup);
    // Assigned between construction and run, as the setup has no field for it.
    controller.forcedEnding = t.forced;
    const DealOutcome outcome = t.run(controller);
    EXPECT_EQ(outcome.declarerSeat, v.declarer);
    EXPECT_EQ(askedBesidesPlay(t.seats[v.declarer]), v.declarerAsked);
    EXPECT_EQ(t.shownSteps(), v.shown);
    if (v.check) v.check(t, outcome);
  }
}

// The marriage comes in the second trick, since the default rules do not allow it in the first.
// Leading the ace of spades wins that first trick and keeps seat 0 on lead.
TEST(DealControllerTest, AMarriageSetsTrumpAndScoresDoubledInAGoldenDeal) {
  Table t;
  t.setup.goldenDeal = true;
  t.seats[0].bid(100);
  t.seats[1].pass();
  t.seats[2].pass();
  // Neither a give-up nor a raise is queued; the golden deal skips both questions under the
  // default rules.
  t.seats[0].discards.push(kNinesAway);
  t.seats[0].plays.push({card("AS"), std::nullopt});
  t.seats[0].plays.push({card("KS"), Suit::spades});
  DealController controller(t.setup);
  t.run(controller);
  EXPECT_EQ(t.presenter.eventsStartingWith("marriageDeclared"),
            std::vector<std::string>{"marriageDeclared 0 Suit.spades 80"});
  // Seat 1 follows the declaring lead of the second trick.
  const PlayContext& follow = t.seats[1].playContexts.at(1);
  // The trump set by the lead already holds for the trick in progress, and the next seat sees it.
  EXPECT_EQ(follow.trick.trump, Suit::spades);
  EXPECT_EQ(follow.trumpDeclarerSeat, 0);
  // The declared value stays at 40 while the score below is doubled to 80, so the two arrays must
  // not be mixed up.
  EXPECT_EQ(follow.declaredMarriages, (std::array<Points, 3>{40, 0, 0}));
  EXPECT_EQ(follow.marriagePoints, (std::array<Points, 3>{80, 0, 0}));
  EXPECT_EQ(follow.bids, (std::array<Points, 3>{100, 0, 0}));
  // Seat 1 holds the hearts marriage but is following, and only a leader is offered one.
  EXPECT_TRUE(follow.declarableMarriages.empty());
  EXPECT_EQ(follow.legalCards, cards("JS"));  // 9S went in the first trick
  EXPECT_TRUE(follow.goldenDeal);
  // The leader of the second trick was offered its marriage.
  EXPECT_EQ(t.seats[0].playContexts.at(1).declarableMarriages, std::vector<Suit>{Suit::spades});
  EXPECT_EQ(controller.marriagePoints()[0], 80);
  EXPECT_EQ(controller.trump(), Suit::spades);
}

// Each case breaks one rule in an otherwise valid script, and the message is compared in full so
// that a different check failing first would be noticed.
TEST(DealControllerTest, RefusesBrokenAnswersWithTheirFault) {
  struct Case {
    const char* name;
    std::function<void(Table&)> setUp;
    std::string error;
  };
  const Case cases[] = {
      {"one gift",
       [](Table& t) {
         t.scriptPlainDeclarer({{card("9H"), 1}});
       },
       "declarer must pass one card to each opponent"},
      {"the same opponent twice",
       [](Table& t) {
         t.scriptPlainDeclarer({{card("9H"), 1}, {card("9C"), 1}});
       },
       "each opponent must receive exactly one card"},
      {"a gift to the declarer itself",
       [](Table& t) {
         // The receivers sort to {0, 2}, which differs from the opponents {1, 2}, so no separate
         // test for the declarer's own seat is needed.
         t.scriptPlainDeclarer({{card("9H"), 0}, {card("9C"), 2}});
       },
       "each opponent must receive exactly one card"},
      {"a card the declarer does not hold",
       [](Table& t) {
         // The king of hearts is in seat 1's hand. The first gift is valid, but nothing has moved
         // yet when the second is refused.
         t.scriptPlainDeclarer({{card("9H"), 1}, {card("KH"), 2}});
       },
       "declarer cannot pass a card it does not hold"},
      {"the same card to both opponents",
       [](Table& t) {
         // The first nine leaves the checked copy, so the second search for it fails as if it were
         // not held.
         t.scriptPlainDeclarer({{card("9H"), 1}, {card("9H"), 2}});
       },
       "declarer cannot pass a card it does not hold"},
      {"a follower that does not follow suit",
       [](Table& t) {
         t.scriptPlainDeclarer(kNinesAway);
         t.seats[0].plays.push({card("AS"), std::nullopt});
         // Seat 1 still holds the jack and nine of spades, so the ace of hearts is not among its
         // legal cards.
         t.seats[1].plays.push({card("AH"), std::nullopt});
       },
       "illegal card A♥ from seat 1"},
      {"a follower declaring a marriage",
       [](Table& t) {
         t.scriptPlainDeclarer(kNinesAway);
         t.seats[0].plays.push({card("AC"), std::nullopt});
         // The king of hearts really is half of a marriage in seat 1's hand. The marriage is
         // checked before the card, so the message names the declaration.
         t.seats[1].plays.push({card("KH"), Suit::hearts});
       },
       "seat 1 cannot declare a Suit.hearts marriage now"},
      {"a marriage in the first trick",
       [](Table& t) {
         t.scriptPlainDeclarer(kNinesAway);
         t.seats[0].plays.push({card("KS"), Suit::spades});
       },
       "seat 0 cannot declare a Suit.spades marriage now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    c.setUp(t);
    DealController controller(t.setup);
    try {
      t.run(controller);
      // Reached only when the run finishes normally; without it a case that raises nothing would
      // pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // No card moved to a second hand: every card is in exactly one hand.
    std::vector<Card> all;
    for (const auto& hand : controller.hands()) all.insert(all.end(), hand.begin(), hand.end());
    // Played cards are in no hand, so the full deck can be expected only when the run failed
    // before the first card was placed.
    if (t.presenter.eventsStartingWith("cardPlayed").empty()) {
      EXPECT_TRUE(isFullDeck(all));
    }
  }
}

// Pins down the order inside a turn: the marriage is scored and shown before the card is tested.
// Marriages are allowed from the first trick here so that the opening lead can declare one.
TEST(DealControllerTest, IllegalCardFailsAfterItsMarriageIsShown) {
  Table t;
  t.setup.rules.trumpsFromFirstMoveEnabled = true;
  t.scriptPlainDeclarer(kNinesAway);
  // Declares spades with a card of the suit that it does not hold.
  t.seats[0].plays.push({card("JS"), Suit::spades});
  DealController controller(t.setup);
  EXPECT_THROW(
      {
        try {
          t.run(controller);
        } catch (const StateError& e) {
          EXPECT_STREQ(e.what(), "illegal card J♠ from seat 0");
          // Thrown again after the message is compared, so that the surrounding EXPECT_THROW sees
          // the exception.
          throw;
        }
      },
      StateError);
  EXPECT_EQ(t.presenter.events.back(), "marriageDeclared 0 Suit.spades 40");
  // The 40 points remain after the failure; nothing is rolled back.
  EXPECT_EQ(controller.marriagePoints()[0], 40);
}

// Sets the forced ending when asked for a card in the third trick, like the developer panel
// between two steps.
class ForcingSeat : public ScriptedSeatPlayer {
 public:
  using ScriptedSeatPlayer::ScriptedSeatPlayer;
  // Filled in after construction, because the controller needs the seat in its setup first. It
  // must be set before the run starts.
  DealController* controller = nullptr;
  Task<CardPlay> play(PlayContext context) override {
    // Two completed tricks mean that the third is in progress. The seat still plays its card, so
    // the ending takes effect only at the check before the fourth trick.
    if (controller->tricksPlayed() == 2) controller->forcedEnding = ForcedHandEnding::madeContract;
    return ScriptedSeatPlayer::play(std::move(context));
  }
};

TEST(DealControllerTest, ForcedEndingStopsBeforeTheNextTrick) {
  Table t;
  t.setup.rules.trumpsFromFirstMoveEnabled = true;
  ForcingSeat forcing(1);
  forcing.playLowestWhenUnscripted = true;
  forcing.pass();
  // Replaces the table's own seat 1 before the controller copies the setup; a later change would
  // not reach it.
  t.setup.seats[1] = &forcing;
  t.seats[0].bid(100);
  t.seats[2].pass();
  t.seats[0].distributes.push(false);
  t.seats[0].discards.push(kNinesAway);
  t.seats[0].raises.push(std::nullopt);
  t.seats[0].plays.push({card("KS"), Suit::spades});  // 40 marriage points that will not count
  DealController controller(t.setup);
  forcing.controller = &controller;
  const DealOutcome outcome = t.run(controller);
  // The trick in which the ending was set is finished, and no further one starts.
  EXPECT_EQ(t.presenter.eventsStartingWith("trickTaken").size(), 3u);
  ASSERT_TRUE(outcome.points);
  // madeContract gives the declarer the contract of 100 in place of the points it won in three
  // tricks.
  EXPECT_EQ(outcome.points->trickPoints[0], 100);
  EXPECT_EQ(outcome.points->marriagePoints[0], 0);
  // The controller's own count still holds the 40; only the copy made for the outcome was cleared.
  EXPECT_EQ(controller.marriagePoints()[0], 40);
  EXPECT_FALSE(outcome.distributed);
}

class ThrowingSeat : public ScriptedSeatPlayer {
 public:
  using ScriptedSeatPlayer::ScriptedSeatPlayer;
  Task<AuctionCall> bid(BidRequest) override {
    throw std::runtime_error("seat gone");
    // Not reached, but it makes the function a coroutine, so the exception travels through the
    // returned task instead of leaving the call directly.
    co_return AuctionCall::passCall();
  }
};

// The error type is deliberately not a StateError, which shows that the controller passes a seat's
// failure on without wrapping it.
TEST(DealControllerTest, AFailingSeatFailsTheRunUnchanged) {
  Table t;
  ThrowingSeat throwing(0);
  t.setup.seats[0] = &throwing;
  DealController controller(t.setup);
  EXPECT_THROW(
      {
        try {
          t.run(controller);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "seat gone");
          throw;
        }
      },
      std::runtime_error);
  // The failure comes with the first bid, so the opening event is the only one and no end of the
  // deal is announced.
  EXPECT_EQ(t.presenter.events, std::vector<std::string>{"dealStarted 0"});
}

// Declines every claim it is offered and notes how many tricks were left.
class DecliningSeat : public testing::AutoSeatPlayer {
 public:
  using AutoSeatPlayer::AutoSeatPlayer;
  std::vector<int> offers;
  Task<bool> claim(ClaimRequest request) override {
    offers.push_back(request.tricksLeft);
    co_return false;
  }
};

// Checks the offer rules over 150 shuffled deals instead of one chosen hand. Every seat declines,
// so play goes on and a repeated offer would have a chance to appear.
TEST(DealControllerTest, ClaimOffersComeOncePerSeatAndNeverForTheLastTrick) {
  Agreements rules;
  rules.claimRemainingTricks = true;
  // One generator with a fixed seed serves all deals, so the hands differ from deal to deal but
  // are the same in every run of the test.
  LcgRandom deck(5);
  int offered = 0;
  for (int d = 0; d < 150; ++d) {
    VirtualScheduler clock;
    testing::RecordingPresenter presenter;
    // Each seat gets its own seed, from 1 for the first seat to 450 for the last. The seats are
    // new for each deal, so their offers count for that deal alone.
    std::array<DecliningSeat, 3> seats{DecliningSeat(d * 3 + 1), DecliningSeat(d * 3 + 2),
                                       DecliningSeat(d * 3 + 3)};
    DealController controller(DealSetup{.seats = {&seats[0], &seats[1], &seats[2]},
                                        .deal = dealFromDeck(shuffleCards(newDeck(), deck)),
                                        .firstBidder = d % 3,
                                        .presenter = &presenter,
                                        .rules = rules});
    testing::runTask(controller.run(), clock);
    for (const auto& seat : seats) {
      EXPECT_LE(seat.offers.size(), 1u);
      // With one trick left the controller returns before asking, so 2 is the lowest number a seat
      // can be told.
      for (int left : seat.offers) EXPECT_GE(left, 2);
      offered += static_cast<int>(seat.offers.size());
    }
  }
  // Without this the two checks above would also pass if no claim had been offered at all.
  EXPECT_GT(offered, 0);
}

TEST(DealControllerTest, RunsOnce) {
  Table t;
  t.scriptPlainDeclarer(kNinesAway);
  DealController controller(t.setup);
  t.run(controller);
  // The second run fails at the started_ check, before any seat is asked, so the emptied script
  // plays no part in the error.
  EXPECT_THROW(t.run(controller), StateError);
}

}  // namespace
}  // namespace vellisar
