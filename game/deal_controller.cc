/*
 * Drives one deal as a single coroutine that asks a seat, checks or applies the answer, and awaits
 * the presenter before moving on. run() fixes the order of steps. The helpers communicate through
 * shared members: the auction sets declarerSeat_ and contract_, the hidden-game steps may rewrite
 * both, and the widow, the gifts and the tricks then move cards through hands_. beliefs_ is told
 * of each card movement and marriage as it happens, so the context built for a card decision is
 * current. forcedEnding can change between two awaits and is therefore read again at several
 * points.
 */
#include "game/deal_controller.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "game/seat_player.h"
#include "game/shuffle.h"
#include "game/match_presenter.h"

namespace vellisar {

// The presenter and seats are kept by address and must outlive the controller; the presenter must
// not be null. hands_ is copied from deal_, not from setup.deal, which has already been moved from
// by then. deal_ keeps the cards as dealt while hands_ changes during play.
DealController::DealController(DealSetup setup)
    : presenter_(*setup.presenter),
      goldenDeal_(setup.goldenDeal),
      rules_(std::move(setup.rules)),
      seats_(setup.seats),
      deal_(std::move(setup.deal)),
      firstBidder_(setup.firstBidder),
      onBarrel_(setup.onBarrel),
      runningScores_(setup.runningScores),
      distributionCounts_(setup.distributionCounts),
      hands_(deal_.hands) {}

// Reads declarerSeat_, so it only means something once the auction has been won. Being on the
// barrel blocks the offer only together with forbidHiddenGameOnBarrel.
bool DealController::mayPlayHidden() const {
  if (!rules_.allowHiddenGame) return false;
  return !(onBarrel_[declarerSeat_] && rules_.forbidHiddenGameOnBarrel);
}

// A limit of zero or less means no limit. With a limit of 2, a declarer whose count is 1 may still
// give up, and one whose count is 2 may not.
bool DealController::mayDistribute() const {
  if (onBarrel_[declarerSeat_] && !rules_.allowDistributeOnBarrel) return false;
  if (goldenDeal_ && !rules_.allowDistributeInGolden) return false;
  return rules_.distributionsPerGame <= 0 ||
         distributionCounts_[declarerSeat_] < rules_.distributionsPerGame;
}

// Needs the widow already in the declarer's hand. contract_ is the value after any hidden game, so
// with reshuffleOnlyAtMinimumBid and a minimum of 100, a hidden game at 120 plays on with four
// nines.
bool DealController::fourNinesAfterWidow() const {
  if (!rules_.reshuffleOnFourNinesAfterWidow) return false;
  if (ninesIn(hands_[declarerSeat_]) != 4) return false;
  return !rules_.reshuffleOnlyAtMinimumBid || contract_ <= rules_.minBid;
}

Task<DealOutcome> DealController::run() {
  if (started_) throw StateError("a deal controller runs once");
  started_ = true;
  // The beliefs start from the dealt hands; this has to precede the widow and the gifts, which are
  // reported as changes on top of them.
  for (int s = 0; s < 3; ++s) beliefs_.noteDealtHand(s, hands_[s]);

  co_await presenter_.dealStarted(deal_, firstBidder_);
  if (goldenDeal_) co_await presenter_.goldenDealAnnounced();

  // The auction's state lives in a member because offerUnhide() continues the same auction later
  // and playContext() hands its bids to the seats during the tricks.
  auction_.seats = seats_;
  auction_.presenter = &presenter_;
  auction_.rules = rules_;
  // One list object per seat for every call of the auction, a reopened one included.
  for (int s = 0; s < 3; ++s) auction_.hands[s] = shareCards(hands_[s]);
  auction_.runningScores = runningScores_;
  auction_.onBarrel = onBarrel_;
  auction_.goldenDeal = goldenDeal_;
  auction_.firstBidder = firstBidder_;
  const AuctionResult won = co_await runAuction(auction_);
  declarerSeat_ = won.declarer;
  contract_ = won.contract;
  co_await presenter_.auctionWon(declarerSeat_, contract_);
  // Saved before the hidden-game question, which overwrites contract_. offerUnhide() needs this
  // value to restore the contract when the declarer backs out.
  const Points auctionContract = contract_;

  if (mayPlayHidden()) co_await askHiddenGame();

  // Evaluated after the hidden-game question, so a bid of 100 turned into a hidden 120 is no
  // longer at the minimum and the widow is shown, unless hideWidowInHiddenGame applies. The result
  // is kept even if the declarer later backs out.
  const bool widowShown = rules_.revealWidowToTable &&
                          !(rules_.hideWidowOnMinimumBid && contract_ <= rules_.minBid) &&
                          !(hiddenGame_ && rules_.hideWidowInHiddenGame);
  co_await presenter_.talonShown(deal_.widow, widowShown);

  if (hiddenGame_ && rules_.allowUnhide) co_await offerUnhide(auctionContract);

  // Comes after the unhide step because a reopened auction can change declarerSeat_, and the widow
  // must go to the final declarer.
  co_await giveWidowToDeclarer(widowShown);

  if (fourNinesAfterWidow()) {
    co_await presenter_.redeal(declarerSeat_);
    // A redeal carries no points and reports hiddenGame as false even when hiddenGame_ is set.
    const DealOutcome outcome{.redealt = true,
                              .contract = contract_,
                              .declarerSeat = declarerSeat_,
                              .distributed = false,
                              .hiddenGame = false,
                              .points = std::nullopt};
    DealOutcome finished = co_await finish(outcome);
    co_return finished;
  }

  // One record for the give-up question and the gifts, so both see the same hand object.
  DistributionRequest request;
  request.hand = shareCards(hands_[declarerSeat_]);
  request.seat = declarerSeat_;
  // The opponents are listed in ascending order, because checkGifts() compares them with the
  // sorted receivers. For declarer 1 the seats (2, 0) become {0, 2}.
  request.opponents = {std::min((declarerSeat_ + 1) % 3, (declarerSeat_ + 2) % 3),
                       std::max((declarerSeat_ + 1) % 3, (declarerSeat_ + 2) % 3)};
  request.contract = contract_;
  request.rules = rules_;
  request.onBarrel = onBarrel_;
  request.goldenDeal = goldenDeal_;
  request.runningScores = runningScores_;
  for (int s = 0; s < 3; ++s)
    request.distributionCounts[s] = static_cast<int>(distributionCounts_[s]);

  // A forced give-up skips the question and counts as a yes. The other forced endings skip the
  // question too, but the deal goes on to the gifts and stops before the first trick.
  bool givenUp = forcedEnding == ForcedHandEnding::distributed;
  if (!forcedEnding && mayDistribute() && (!hiddenGame_ || rules_.allowDistributeInHiddenGame)) {
    givenUp = co_await seats_[declarerSeat_]->distribute(request);
  }
  if (givenUp) {
    co_await presenter_.gaveUp(declarerSeat_, contract_);
    const DealOutcome outcome{.redealt = false,
                              .contract = contract_,
                              .declarerSeat = declarerSeat_,
                              .distributed = true,
                              .hiddenGame = false,
                              .points = std::nullopt};
    DealOutcome finished = co_await finish(outcome);
    co_return finished;
  }

  co_await collectGifts(request);
  // The gifts come first, so a raise is decided on the eight cards that will be played. A hidden
  // game keeps its fixed contract and gets no raise.
  if (!hiddenGame_) co_await askRaise();
  co_await playTricks();

  // forcedEnding may have been set to distributed during the tricks. The outcome is then marked
  // distributed, and dealPoints() returns none to match.
  const DealOutcome outcome{.redealt = false,
                            .contract = contract_,
                            .declarerSeat = declarerSeat_,
                            .distributed = forcedEnding == ForcedHandEnding::distributed,
                            .hiddenGame = hiddenGame_,
                            .points = dealPoints()};
  DealOutcome finished = co_await finish(outcome);
  co_return finished;
}

Task<DealOutcome> DealController::finish(DealOutcome outcome) {
  co_await presenter_.dealEnded(outcome);
  co_return outcome;
}

// Runs before the widow is handed over, so the request shows the seven dealt cards. A refusal
// leaves all state as it was; an acceptance replaces the contract, whatever the auction reached.
Task<void> DealController::askHiddenGame() {
  const int seat = declarerSeat_;
  HiddenGameRequest request{.seat = seat,
                            .hand = shareCards(hands_[seat]),
                            .contract = contract_,
                            .hiddenContract = kHiddenGameContract,
                            .onBarrel = onBarrel_[seat],
                            .rules = rules_,
                            .runningScores = runningScores_};
  const bool hidden = co_await seats_[seat]->hiddenGame(std::move(request));
  if (!hidden) co_return;
  contract_ = kHiddenGameContract;
  hiddenGame_ = true;
  co_await presenter_.darkGameChosen(seat, kHiddenGameContract);
}

// Undoes askHiddenGame() when the declarer agrees: the flag is cleared and the auction's contract
// returns. The deal then either continues with the same declarer or goes through a second auction.
Task<void> DealController::offerUnhide(Points auctionContract) {
  const int seat = declarerSeat_;
  const bool reopens = !rules_.unhiderTakesWidowUncontested;
  UnhideRequest request{.seat = seat,
                        .hand = shareCards(hands_[seat]),
                        .widow = deal_.widow,
                        .hiddenContract = contract_,
                        .auctionContract = auctionContract,
                        .reopensAuction = reopens,
                        .rules = rules_,
                        .runningScores = runningScores_};
  const bool backOut = co_await seats_[seat]->unhide(std::move(request));
  if (!backOut) co_return;
  hiddenGame_ = false;
  contract_ = auctionContract;
  co_await presenter_.backedOutOfDark(seat, auctionContract, reopens);
  if (!reopens) co_return;
  // Continues auction_ with its earlier bids instead of starting afresh. Another seat may win, for
  // example seat 1 with 105 over 100, so both the declarer and the contract are taken from the
  // result.
  const AuctionResult won = co_await reopenAuction(auction_, auctionContract, seat);
  declarerSeat_ = won.declarer;
  contract_ = won.contract;
  co_await presenter_.auctionWon(declarerSeat_, contract_);
}

// Brings the declarer from seven cards to ten. The beliefs are told whether the table saw the
// widow, using the same flag that the presenter was given.
Task<void> DealController::giveWidowToDeclarer(bool shown) {
  auto& hand = hands_[declarerSeat_];
  hand.insert(hand.end(), deal_.widow.begin(), deal_.widow.end());
  beliefs_.noteWidowTaken(declarerSeat_, deal_.widow, shown);
  co_await presenter_.talonTaken(declarerSeat_);
}

// Only inspects the answer and changes no hand, so a refused answer leaves every card where it
// was.
void DealController::checkGifts(const std::vector<CardGift>& gifts,
                                const std::array<int, 2>& opponents) const {
  // The size is tested first because the next step reads gifts[0] and gifts[1].
  if (gifts.size() != opponents.size()) {
    throw StateError("declarer must pass one card to each opponent");
  }
  // Sorting makes the order of the gifts irrelevant: receivers 2 and 1 match opponents {1, 2},
  // while 1 and 1 do not.
  std::array<int, 2> receivers{gifts[0].toSeat, gifts[1].toSeat};
  std::ranges::sort(receivers);
  if (receivers != opponents) throw StateError("each opponent must receive exactly one card");
  // Taken out of a copy one by one, so the same card named twice is refused too and no card can
  // end up in two hands.
  std::vector<Card> held = hands_[declarerSeat_];
  for (const CardGift& gift : gifts) {
    const auto it = std::ranges::find(held, gift.card);
    if (it == held.end()) throw StateError("declarer cannot pass a card it does not hold");
    held.erase(it);
  }
}

Task<void> DealController::collectGifts(const DistributionRequest& request) {
  const std::vector<CardGift> gifts = co_await seats_[declarerSeat_]->discard(request);
  checkGifts(gifts, request.opponents);
  auto& hand = hands_[declarerSeat_];
  for (const CardGift& gift : gifts) {
    // The search must succeed, since erasing at end() is undefined. checkGifts() has proved that
    // both cards are held and that neither receiver is the declarer, so the reference stays valid
    // as other hands grow.
    hand.erase(std::ranges::find(hand, gift.card));
    hands_[gift.toSeat].push_back(gift.card);
    beliefs_.noteGift(declarerSeat_, gift.toSeat, rankOrder(gift.card.rank),
                      suitIndex(gift.card.suit), rules_.revealDiscardToTable);
    co_await presenter_.cardGiven(declarerSeat_, gift.toSeat, gift.card,
                                  rules_.revealDiscardToTable);
  }
}

// Combines the seat's wish with the barrel floor, if there is one. In a golden deal without
// allowRaiseInGolden nobody is asked, but the floor still applies.
Task<void> DealController::askRaise() {
  const int seat = declarerSeat_;
  const bool asking = !(goldenDeal_ && !rules_.allowRaiseInGolden);
  const std::optional<Points> floor =
      AuctionRules(rules_).barrelFloorRaise(hands_[seat], contract_, onBarrel_[seat]);
  std::optional<Points> candidate;
  if (asking) {
    RaiseRequest request{
        .hand = shareCards(hands_[seat]), .contract = contract_, .rules = rules_, .minimum = floor};
    candidate = co_await seats_[seat]->raise(std::move(request));
  } else if (!floor) {
    co_return;
  }
  // A missing or too low answer is lifted to the floor. With contract 100 and floor 120, no answer
  // gives 120, 110 gives 120 and 140 stays 140.
  if (floor && (!candidate || *candidate < *floor)) candidate = floor;
  // The contract can only rise here; an equal or lower value is dropped without an announcement.
  if (!candidate || *candidate <= contract_) co_return;
  const Points old = std::exchange(contract_, *candidate);
  co_await presenter_.contractRaised(seat, old, contract_);
}

Task<void> DealController::playTricks() {
  // Counted once, after the gifts: 7 dealt + 3 from the widow - 2 given away = 8 tricks.
  const int tricks = static_cast<int>(hands_[declarerSeat_].size());
  int leader = declarerSeat_;
  while (tricksPlayed_ < tricks) {
    // Checked between tricks, so a trick already under way is finished first.
    if (forcedEnding) break;
    if (!claimer_) co_await offerClaim(leader, tricks - tricksPlayed_);
    leader = co_await playTrick(leader);
  }
}

// playTricks() passes the current leader, so only a seat about to lead can claim. The last trick
// is not offered, and a seat that declined once is not asked again in this deal.
Task<void> DealController::offerClaim(int seat, int tricksLeft) {
  if (!rules_.claimRemainingTricks || tricksLeft <= 1 || declinedClaims_[seat]) co_return;
  PlayRules solver(seat, goldenDeal_, rules_);
  const bool mayDeclare = mayDeclareMarriage(tricksPlayed_, rules_);
  // An empty result from the solver means no offer is made, and the seat is not told.
  if (!solver.claimValue(hands_, mayDeclare, trump_, trumpDeclarerSeat_)) co_return;
  const ClaimRequest request{.tricksLeft = tricksLeft};
  const bool claims = co_await seats_[seat]->claim(request);
  if (!claims) {
    declinedClaims_[seat] = true;
    co_return;
  }
  // Set together with claimSolver_, which autoPlay() dereferences whenever the claimer leads.
  claimer_ = seat;
  claimSolver_.emplace(std::move(solver));
  co_await presenter_.remainingTricksClaimed(seat, hands_[seat]);
}

// Replaces the seats' decisions once a claim stands. The solver picks the claimer's leads; every
// other card, and a lead it finds no play for, is the lowest legal one, without a marriage.
CardPlay DealController::autoPlay(int seat, bool leading, const std::vector<Card>& legal) {
  if (seat == claimer_ && leading) {
    const auto best = claimSolver_->bestPlay(hands_, mayDeclareMarriage(tricksPlayed_, rules_),
                                             trump_, trumpDeclarerSeat_);
    if (best) return *best;
  }
  return CardPlay{lowestCard(legal), std::nullopt};
}

// Gathers what one seat may use for its decision: its own hand, the public state, and the beliefs
// held for that seat. The other hands are not passed on.
PlayContext DealController::playContext(int seat, const Trick& trick, std::vector<Card> legal,
                                        std::vector<Suit> declarable) const {
  PlayContext context;
  context.seat = seat;
  context.hand = shareCards(hands_[seat]);
  context.trick = trick;
  context.rules = rules_;
  context.runningScores = runningScores_;
  context.onBarrel = onBarrel_;
  context.goldenDeal = goldenDeal_;
  context.hiddenGame = hiddenGame_;
  context.bids = auction_.bids;
  context.declaredMarriages = declaredMarriages_;
  context.legalCards = std::move(legal);
  context.declarableMarriages = std::move(declarable);
  context.trickPoints = trickPoints_;
  context.marriagePoints = marriagePoints_;
  context.contract = contract_;
  context.declarerSeat = declarerSeat_;
  context.unseenPool = beliefs_.belief(seat).pool;
  context.belief = beliefs_.shared(seat);
  context.trumpDeclarerSeat = trumpDeclarerSeat_;
  return context;
}

// Plays three cards in seat order from the leader and returns the winner, who leads next. For each
// card the marriage is settled before the card is placed, because the declared suit becomes trump
// for this same trick.
Task<int> DealController::playTrick(int leader) {
  co_await presenter_.announceContract(tricksPlayed_);
  Trick trick{leader, trump_, {}};
  for (int i = 0; i < 3; ++i) {
    const int seat = (leader + i) % 3;
    const bool leading = i == 0;
    auto& hand = hands_[seat];
    std::vector<Card> legal = leading ? leadCards(hand, seat, trump_, trumpDeclarerSeat_, rules_)
                                      : followCards(hand, trick, rules_);
    // Stays empty for followers and when the rules do not yet allow a marriage, so checkMarriage()
    // has nothing to accept in those cases.
    std::vector<Suit> declarable;
    if (leading && mayDeclareMarriage(tricksPlayed_, rules_))
      declarable = marriageSuitsInHand(hand);

    CardPlay play;
    if (claimer_) {
      play = autoPlay(seat, leading, legal);
    } else {
      PlayContext context = playContext(seat, trick, legal, declarable);
      play = co_await seats_[seat]->play(std::move(context));
    }

    checkMarriage(seat, leading, declarable, play);
    if (play.declareMarriage) {
      const Suit suit = *play.declareMarriage;
      trump_ = suit;
      trumpDeclarerSeat_ = seat;
      // The score may be doubled in a golden deal, while declaredMarriages_ records the plain
      // value: spades give 80 and 40 there.
      const Points scored = marriageScore(suit, goldenDeal_, rules_);
      marriagePoints_[seat] += scored;
      declaredMarriages_[seat] += marriageValue(suit);
      beliefs_.noteMarriage(seat, suitIndex(suit));
      co_await presenter_.marriageDeclared(seat, suit, scored);
    }
    // Refreshed after the marriage so that the followers' legal cards and the winner are worked
    // out with the new trump.
    trick.trump = trump_;
    // Needs the hand as it was before the played card is removed.
    if (earnsFourAcesBonus(hand, play.card, leading, tricksPlayed_, rules_)) {
      marriagePoints_[seat] += kFourAcesBonus;
      co_await presenter_.fourAcesLed(seat);
    }
    // Tested after the marriage has been scored and shown, so a failure here leaves those points
    // and that event in place. The card itself has not yet left the hand.
    if (std::ranges::find(legal, play.card) == legal.end()) {
      throw StateError("illegal card " + play.card.toString() + " from seat " +
                       std::to_string(seat));
    }

    hand.erase(std::ranges::find(hand, play.card));
    trick.addPlay(seat, play.card);
    co_await presenter_.cardPlayed(seat, play.card, trick);
    const std::optional<int> trumpIndex =
        trump_ ? std::optional<int>(suitIndex(*trump_)) : std::nullopt;
    // The lead suit is known even for the first card, because addPlay() has already run.
    beliefs_.notePlay(leader, suitIndex(*trick.leadSuit()), seat, rankOrder(play.card.rank),
                      suitIndex(play.card.suit), trumpIndex);
  }
  const int winner = trick.winningPlay()->seat;
  const Points points = trick.points();
  trickPoints_[winner] += points;
  // Advanced only after the third card, since the marriage and ace rules judge the current trick
  // by the number of completed ones.
  ++tricksPlayed_;
  co_await presenter_.trickTaken(winner, points);
  co_return winner;
}

// Works on a copy, so the accessors keep the points as played.
std::optional<DealPoints> DealController::dealPoints() const {
  DealPoints points{trickPoints_, marriagePoints_};
  if (!forcedEnding) return points;
  switch (*forcedEnding) {
    case ForcedHandEnding::madeContract:
      points.trickPoints[declarerSeat_] = contract_;
      break;
    case ForcedHandEnding::failedContract:
      points.trickPoints[declarerSeat_] = 0;
      break;
    case ForcedHandEnding::distributed:
      return std::nullopt;
  }
  // Clears the declarer's marriages so that its total is exactly the contract or zero: with
  // contract 100 and a 40 marriage the result is 100, not 140. The opponents keep what they
  // scored.
  points.marriagePoints[declarerSeat_] = 0;
  return points;
}

}  // namespace vellisar
