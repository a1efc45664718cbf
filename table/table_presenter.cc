/*
 * Plays the events of a card game out on the table: a typical handler updates the deal's state,
 * writes the log, refreshes the panels, then shows a banner, bubble or card move and waits. A wait
 * is a timed pause or a prompt, and fastForward_ skips most of them while state and log still
 * follow. Order matters across a deal: dealStarted resets what later events fill in, dealEnded
 * stores the outcome, and dealScored uses it up.
 */
#include "table/table_presenter.h"

#include <memory>
#include <utility>

#include "game/deal_outcome.h"
#include "game/hand_record.h"
#include "table/table_texts.h"

namespace vellisar {

TablePresenter::TablePresenter(TableView& view, GameLog& log, TableStage& stage,
                               std::function<void()> refreshPanels, SettingsStore& settings,
                               Scheduler& scheduler, bool isLocal)
    : view_(view),
      log_(log),
      stage_(stage),
      refreshPanels_(std::move(refreshPanels)),
      settings_(settings),
      scheduler_(scheduler),
      isLocal_(isLocal) {}

// Both are set so that a deal already under way is also scored from these totals; dealStarted
// copies them only for the next one.
void TablePresenter::setRunningTotals(const std::array<Points, 3>& totals) {
  runningScores_ = totals;
  scoresAtDealStart_ = totals;
}

// The two go together: cardPlayed joins an early move only when both are set.
void TablePresenter::clearPreMovedCard() {
  preMovedCard_.reset();
  preMove_.reset();
}

// Starts the move at once and keeps its future, so that cardPlayed can wait for this same move
// instead of moving and sounding the card a second time.
void TablePresenter::moveTappedCard(Card card, int position) {
  preMovedCard_ = card;
  stage_.playSound(TableSound::move);
  preMove_ = view_.playCardToTrick(card, position);
}

Task<void> TablePresenter::pause(Micros duration) {
  if (fastForward_) co_return;
  // Rounding up keeps a short wait from becoming none: 300 microseconds give 1 ms, 1500 give 2 ms.
  co_await sleepFor(scheduler_, std::chrono::ceil<Millis>(duration));
}

Task<void> TablePresenter::holdOrConfirm(bool longer, bool force) {
  if (fastForward_) co_return;
  // force picks the timed pause even where steps are confirmed; gaveUp and announceContract rely
  // on that. The prompt replaces the pause, it does not add to it.
  if (longer && !force && confirmStepsApply()) {
    auto prompt = std::make_shared<ContinuePrompt>(PromptAnchor::belowBanner);
    co_await stage_.prompts().showPrompt(prompt);
    co_return;
  }
  co_await pause(announcementDelay(pace(), longer));
}

void TablePresenter::refreshPanels() {
  if (refreshPanels_) refreshPanels_();
}

void TablePresenter::addLogEntry(GameLogEntry entry) { log_.add(std::move(entry)); }

std::string TablePresenter::seatName(int seat) const {
  return stage_.seatNames()[static_cast<size_t>(seat)];
}

// Has to run before the deal's other events: it drops the previous declarer, trump and deal
// scores, and fixes the totals from which dealScored counts the changes.
Task<void> TablePresenter::dealStarted(const Deal& deal, int firstBidder) {
  declarer_.reset();
  trumpSuit_.reset();
  trumpSeat_.reset();
  contract_ = 0;
  goldenDeal_ = false;
  hiddenGame_ = false;
  dealScores_ = {0, 0, 0};
  scoresAtDealStart_ = runningScores_;
  log_.appendDeal(deal.hands, deal.widow);
  addLogEntry(logYourCards(deal.hands[0]));
  addLogEntry(firstBidder == 0 ? logYouFirstBidder() : logFirstBidder(seatName(firstBidder)));
  co_await view_.dealCards(deal.hands, deal.widow);
  stage_.playSound(TableSound::shuffle);
  refreshPanels();
  co_await pause(animationStepDelay(pace()));
}

Task<void> TablePresenter::goldenDealAnnounced() {
  goldenDeal_ = true;
  addLogEntry(logGoldenDeal());
  refreshPanels();
  view_.showBanner(goldenDealBanner());
  // Nothing is awaited here; the co_return is what makes this a coroutine that yields a Task.
  co_return;
}

Task<void> TablePresenter::bidMade(int seat, AuctionCall call) {
  if (call.pass) {
    addLogEntry(logPass(seatName(seat)));
  } else {
    addLogEntry(logBid(seatName(seat), call.value));
  }
  view_.showSeatBubble(seat, call.pass ? passBubble() : bidBubble(call.value), call.pass);
  co_await pause(bidPauseDelay(pace()));
}

Task<void> TablePresenter::auctionWon(int declarer, Points contract) {
  declarer_ = declarer;
  contract_ = contract;
  const std::string name = seatName(declarer);
  addLogEntry(logAuctionWon(name, contract));
  refreshPanels();
  // Declarer, contract and log entry are already recorded, so fast forward skips only the display.
  if (fastForward_) co_return;
  if (confirmStepsApply()) {
    auto prompt = std::make_shared<AuctionResultPrompt>(
        contract, name, declarer == 0, stage_.seatGenders()[static_cast<size_t>(declarer)]);
    co_await stage_.prompts().showPrompt(prompt);
    co_return;
  }
  view_.showBanner(playingBanner(declarer, stage_.seatNames(), contract));
  co_await pause(announcementDelay(pace(), declarer == 0));
}

Task<void> TablePresenter::darkGameChosen(int declarer, Points contract) {
  hiddenGame_ = true;
  addLogEntry(logHiddenGame(seatName(declarer), contract));
  contract_ = contract;
  refreshPanels();
  view_.showBanner(playsDarkBanner(declarer, stage_.seatNames()));
  co_return;
}

Task<void> TablePresenter::talonShown(std::vector<Card> widow, bool shown) {
  view_.clearBubbles();
  view_.setBanner(std::nullopt);
  // Without a declarer seat 0 is assumed, which rules out the unseen branch: the talon is logged
  // and turned up.
  const int d = declarer_.value_or(0);
  if (!shown && d != 0) {
    addLogEntry(logTalonUnseen(seatName(d)));
    co_await pause(animationStepDelay(pace()));
    co_return;
  }
  addLogEntry(logTalon(widow));
  view_.turnTalonUp();
  if (fastForward_) co_return;
  // With steps confirmed, a table that is not local still gets a timed hold for an opponent's
  // talon, so it does not wait on a prompt. Seat 0 as declarer gets its own kind of prompt, local
  // or not.
  if (!settings_.confirmSteps()) {
    co_await pause(talonPause(pace()));
  } else if (!isLocal_ && d != 0) {
    co_await pause(talonHoldDelay(pace()));
  } else if (d != 0) {
    auto prompt = std::make_shared<ContinuePrompt>(PromptAnchor::belowTableCards);
    co_await stage_.prompts().showPrompt(prompt);
  } else {
    auto prompt = std::make_shared<TalonPrompt>();
    co_await stage_.prompts().showPrompt(prompt);
  }
}

Task<void> TablePresenter::backedOutOfDark(int declarer, Points contract, bool reopens) {
  hiddenGame_ = false;
  addLogEntry(logUnhide(seatName(declarer), contract));
  if (reopens) addLogEntry(logAuctionReopened());
  contract_ = contract;
  refreshPanels();
  view_.showBanner(backedOutBanner(declarer, stage_.seatNames(), stage_.seatGenders()));
  co_return;
}

Task<void> TablePresenter::talonTaken(int declarer) {
  view_.clearBubbles();
  view_.setBanner(std::nullopt);
  stage_.playSound(TableSound::move);
  co_await view_.takeTalon(declarer);
}

Task<void> TablePresenter::redeal(int declarer) {
  // Points left from before the redeal would otherwise end up in the next summary that dealScored
  // builds.
  dealPoints_.reset();
  addLogEntry(logRedeal(seatName(declarer)));
  view_.setBanner(redealBanner());
  co_await holdOrConfirm(true);
  view_.setBanner(std::nullopt);
}

Task<void> TablePresenter::gaveUp(int declarer, Points contract) {
  addLogEntry(logGaveUp(seatName(declarer), contract));
  view_.setBanner(gaveUpBanner(declarer, stage_.seatNames(), stage_.seatGenders()));
  co_await holdOrConfirm(declarer == 0, true);
  view_.setBanner(std::nullopt);
}

Task<void> TablePresenter::cardGiven(int declarer, int receiver, Card card, bool shown) {
  // Seat 0 knows a card it gives or receives, so the log names it even when shown is false; only
  // an unshown gift between the two opponents stays unnamed.
  if (!shown && declarer != 0 && receiver != 0) {
    addLogEntry(logGiftUnseen(seatName(declarer), seatName(receiver)));
  } else if (receiver == 0) {
    addLogEntry(logGiftToYou(seatName(declarer), card));
  } else {
    addLogEntry(logGift(seatName(declarer), card, seatName(receiver)));
  }
  view_.setBanner(cardReceivedBanner(receiver, stage_.seatNames()));
  stage_.playSound(TableSound::move);
  co_await view_.giveCard(card, shown, receiver);
  view_.setBanner(std::nullopt);
}

Task<void> TablePresenter::contractRaised(int declarer, Points oldContract, Points newContract) {
  contract_ = newContract;
  addLogEntry(logRaise(seatName(declarer), oldContract, newContract));
  refreshPanels();
  co_return;
}

Task<void> TablePresenter::announceContract(int tricksPlayed) {
  // Only a call before the first trick announces the contract; a later one, or one without a
  // declarer, returns with no log entry or banner.
  if (tricksPlayed != 0 || !declarer_) co_return;
  const int d = *declarer_;
  addLogEntry(d == 0 ? logYouContract(contract_) : logContract(seatName(d), contract_));
  view_.setBanner(playingBanner(d, stage_.seatNames(), contract_));
  co_await holdOrConfirm(d == 0, true);
  view_.setBanner(std::nullopt);
  view_.showSeatBubble(d, contractBubble(contract_, hiddenGame_), false);
}

Task<void> TablePresenter::cardPlayed(int seat, Card card, const Trick& trick) {
  addLogEntry(logPlayed(seatName(seat), card));
  // trick already holds this card, so its last index is the card's place: the third card gets 2.
  // It is read before the pause because trick is a reference, whose target could change during a
  // wait.
  const int position = static_cast<int>(trick.plays.size()) - 1;
  if (seat != 0 && !claimActive_) co_await pause(opponentCardDelay(pace()));
  if (preMovedCard_ && *preMovedCard_ == card && preMove_) {
    // The future is copied out and the record cleared before waiting. Clearing destroys preMove_,
    // and doing it after the wait could wipe a card tapped in the meantime.
    Future<void> move = *preMove_;
    clearPreMovedCard();
    co_await move;
    co_return;
  }
  stage_.playSound(TableSound::move);
  co_await view_.playCardToTrick(card, position);
}

Task<void> TablePresenter::marriageDeclared(int seat, Suit suit, Points points) {
  trumpSuit_ = suit;
  trumpSeat_ = seat;
  dealScores_[static_cast<size_t>(seat)] += points;
  addLogEntry(logMarriage(seatName(seat), suit, points));
  stage_.playSound(TableSound::marriage);
  refreshPanels();
  view_.showBanner(marriageBanner(seat, stage_.seatNames(), suit, points));
  co_return;
}

Task<void> TablePresenter::fourAcesLed(int seat) {
  dealScores_[static_cast<size_t>(seat)] += 200;
  addLogEntry(logFourAces(seatName(seat)));
  refreshPanels();
  view_.showBanner(fourAcesBanner(seat, stage_.seatNames()));
  co_return;
}

Task<void> TablePresenter::trickTaken(int winner, Points trickPoints) {
  dealScores_[static_cast<size_t>(winner)] += trickPoints;
  addLogEntry(logTrick(seatName(winner), trickPoints));
  refreshPanels();
  // Fast forward and claims skip only the hold; the view is told to collect the trick in every
  // case.
  if (!fastForward_ && !claimActive_) {
    if (confirmStepsApply()) {
      auto prompt = std::make_shared<ContinuePrompt>(PromptAnchor::belowTableCards);
      co_await stage_.prompts().showPrompt(prompt);
    } else {
      co_await pause(trickSweepDelay(pace()));
    }
  }
  co_await view_.collectTrick(winner);
}

Task<void> TablePresenter::remainingTricksClaimed(int claimer, std::vector<Card> hand) {
  const std::string name = seatName(claimer);
  addLogEntry(claimer == 0 ? logYouClaim(hand) : logClaim(name, hand));
  // The prompt comes before claimActive_ and the setting are switched, so an opponent's hand is
  // shown before the remaining tricks start to run fast.
  if (!fastForward_ && claimer != 0) {
    auto prompt = std::make_shared<ClaimShownPrompt>(name, hand);
    co_await stage_.prompts().showPrompt(prompt);
  }
  claimActive_ = true;
  // The flag records that the claim turned the setting on. If it was on already, the flag stays as
  // it is and dealEnded does not switch off the player's own choice.
  if (!settings_.fastForward()) {
    settings_.setFastForward(true);
    claimStartedFastForward_ = true;
  }
}

Task<void> TablePresenter::dealEnded(DealOutcome outcome) {
  if (claimStartedFastForward_) settings_.setFastForward(false);
  claimStartedFastForward_ = false;
  claimActive_ = false;
  dealPoints_ = outcome.points;
  co_return;
}

Task<void> TablePresenter::dealScored(const HandRecord& record) {
  // Moving from an optional leaves it holding a value, so the reset is needed to keep these points
  // out of a later summary.
  std::optional<DealPoints> points = std::move(dealPoints_);
  dealPoints_.reset();
  RoundSummary summary;
  summary.declarerSeat = record.declarerSeat;
  summary.contract = record.contract;
  summary.madeContract = record.madeContract;
  summary.distributed = record.distributed;
  summary.goldenDouble = record.goldenDouble;
  for (size_t i = 0; i < record.scoresAfter.size(); ++i) {
    // The change is measured from the start of the deal: 340 after 220 gives 120. Seats past the
    // third have no starting total and count from 0.
    summary.deltas.push_back(record.scoresAfter[i] - (i < 3 ? scoresAtDealStart_[i] : 0));
  }
  summary.scoresAfter = record.scoresAfter;
  if (points) {
    summary.trickPoints.assign(points->trickPoints.begin(), points->trickPoints.end());
    summary.marriagePoints.assign(points->marriagePoints.begin(), points->marriagePoints.end());
  }
  summary.scoreEvents = record.scoreEvents;
  // Comes before summary is moved into the prompt, and before the fast forward exit, so the round
  // is logged even when no prompt appears.
  logRound(record, summary);
  for (size_t i = 0; i < 3 && i < record.scoresAfter.size(); ++i) {
    runningScores_[i] = record.scoresAfter[i];
  }
  refreshPanels();
  if (fastForward_) co_return;
  auto prompt = std::make_shared<RoundOverPrompt>(std::move(summary));
  co_await stage_.prompts().showPrompt(prompt);
}

void TablePresenter::logRound(const HandRecord& record, const RoundSummary& summary) {
  // A distributed deal gets no made or failed line, only the score lines of the seats.
  if (!record.distributed) {
    const std::string name = seatName(record.declarerSeat);
    addLogEntry(record.madeContract ? logMade(name, record.contract)
                                    : logFailed(name, record.contract));
  }
  for (size_t i = 0; i < 3; ++i) {
    // Record lists shorter than three seats are filled up with 0, false and none, so the three
    // seats are logged without reading past an end.
    const Points delta = i < summary.deltas.size() ? summary.deltas[i] : 0;
    const Points total = i < record.scoresAfter.size() ? record.scoresAfter[i] : 0;
    const bool bolt = i < record.tookBolt.size() && record.tookBolt[i];
    const ScoreEvent event =
        i < record.scoreEvents.size() ? record.scoreEvents[i] : ScoreEvent::none;
    for (auto& entry : logSeatScoreLines(seatName(static_cast<int>(i)), delta, total, bolt, event,
                                         stage_.seatGenders()[i])) {
      addLogEntry(std::move(entry));
    }
  }
}

Task<void> TablePresenter::matchFinished(const MatchResult& result) {
  // The test is for a value, not for a nonzero seat, so a win by seat 0 is named too.
  addLogEntry(result.winnerSeat ? logWinner(seatName(*result.winnerSeat)) : logMatchOver());
  MatchSummary summary{result.winnerSeat, result.finalScores, result.history};
  co_await stage_.showGameOver(std::move(summary));
}

}  // namespace vellisar
