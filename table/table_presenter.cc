#include "table/table_presenter.h"

#include <memory>
#include <utility>

#include "game/deal_outcome.h"
#include "game/hand_record.h"

namespace vellisar {

namespace {

std::string cardsText(const std::vector<Card>& cards) {
  std::string out;
  for (const Card& c : cards) {
    if (!out.empty()) out += ' ';
    out += c.toString();
  }
  return out;
}

int asInt(Points p) { return static_cast<int>(p); }

}  // namespace

std::string scoreDeltaText(Points delta) {
  if (delta > 0) return "+" + std::to_string(delta);
  if (delta < 0) return "\u2212" + std::to_string(-delta);
  return "0";
}

TablePresenter::TablePresenter(TableView& view, TableStage& stage,
                               std::function<void()> refreshPanels, SettingsStore& settings,
                               Scheduler& scheduler, bool isLocal)
    : view_(view),
      stage_(stage),
      refreshPanels_(std::move(refreshPanels)),
      settings_(settings),
      scheduler_(scheduler),
      isLocal_(isLocal) {}

void TablePresenter::setRunningTotals(const std::array<Points, 3>& totals) {
  runningScores_ = totals;
  scoresAtDealStart_ = totals;
}

void TablePresenter::clearPreMovedCard() {
  preMovedCard_.reset();
  preMove_.reset();
}

void TablePresenter::moveTappedCard(Card card, int position) {
  preMovedCard_ = card;
  stage_.playSound(TableSound::move);
  preMove_ = view_.playCardToTrick(card, position);
}

Task<void> TablePresenter::pause(Micros duration) {
  if (fastForward_) co_return;
  co_await sleepFor(scheduler_, std::chrono::ceil<Millis>(duration));
}

Task<void> TablePresenter::holdOrConfirm(bool longer, bool force) {
  if (fastForward_) co_return;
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

void TablePresenter::addLogEntry(TableStage::LogText text, LogKind kind) {
  stage_.addLogEntry(std::move(text), kind);
}

Task<void> TablePresenter::dealStarted(const Deal& deal, int firstBidder) {
  declarer_.reset();
  trumpSuit_.reset();
  trumpSeat_.reset();
  contract_ = 0;
  goldenDeal_ = false;
  hiddenGame_ = false;
  dealScores_ = {0, 0, 0};
  scoresAtDealStart_ = runningScores_;
  stage_.appendDeal(deal);
  const std::string yours = cardsText(deal.hands[0]);
  addLogEntry([yours](const AppStrings& s) { return s.logYourCards(yours); });
  const std::string first = seatName(firstBidder);
  addLogEntry([first](const AppStrings& s) { return s.logFirstBidder(first); });
  co_await view_.dealCards(deal.hands, deal.widow);
  stage_.playSound(TableSound::shuffle);
  refreshPanels();
  co_await pause(animationStepDelay(pace()));
}

Task<void> TablePresenter::goldenDealAnnounced() {
  goldenDeal_ = true;
  addLogEntry([](const AppStrings& s) { return s.logGoldenDeal(); });
  refreshPanels();
  stage_.showBanner(AppStrings::current().bannerGoldenDeal());
  co_return;
}

Task<void> TablePresenter::bidMade(int seat, AuctionCall call) {
  const std::string name = seatName(seat);
  std::string bubble;
  if (call.pass) {
    addLogEntry([name](const AppStrings& s) { return s.logPass(name); });
    bubble = AppStrings::current().bidPassed();
  } else {
    const int value = asInt(call.value);
    addLogEntry([name, value](const AppStrings& s) { return s.logBid(name, value); });
    bubble = std::to_string(call.value);
  }
  stage_.showSeatBubble(seat, bubble, call.pass);
  co_await pause(bidPauseDelay(pace()));
}

Task<void> TablePresenter::auctionWon(int declarer, Points contract) {
  declarer_ = declarer;
  contract_ = contract;
  const std::string name = seatName(declarer);
  const int value = asInt(contract);
  addLogEntry([name, value](const AppStrings& s) { return s.logAuctionWon(name, value); });
  refreshPanels();
  if (fastForward_) co_return;
  if (confirmStepsApply()) {
    auto prompt = std::make_shared<AuctionResultPrompt>(contract, name, declarer == 0);
    co_await stage_.prompts().showPrompt(prompt);
    co_return;
  }
  const auto& s = AppStrings::current();
  stage_.showBanner(declarer == 0 ? s.bannerYouPlaying(value) : s.bannerPlaying(name, value));
  co_await pause(announcementDelay(pace(), declarer == 0));
}

Task<void> TablePresenter::darkGameChosen(int declarer, Points contract) {
  hiddenGame_ = true;
  const std::string name = seatName(declarer);
  const int value = asInt(contract);
  addLogEntry([name, value](const AppStrings& s) { return s.logHiddenGame(name, value); });
  contract_ = contract;
  refreshPanels();
  const auto& s = AppStrings::current();
  stage_.showBanner(declarer == 0 ? s.bannerYouPlayDark() : s.bannerPlaysDark(name));
  co_return;
}

Task<void> TablePresenter::talonShown(std::vector<Card> widow, bool shown) {
  stage_.clearBubbles();
  stage_.setBanner(std::nullopt);
  const int d = declarer_.value_or(0);
  if (!shown && d != 0) {
    const std::string name = seatName(d);
    addLogEntry([name](const AppStrings& s) { return s.logTalonUnseen(name); });
    co_await pause(animationStepDelay(pace()));
    co_return;
  }
  const std::string cards = cardsText(widow);
  addLogEntry([cards](const AppStrings& s) { return s.logTalon(cards); });
  view_.turnTalonUp();
  if (fastForward_) co_return;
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
  const std::string name = seatName(declarer);
  const int value = asInt(contract);
  addLogEntry([name, value](const AppStrings& s) { return s.logUnhide(name, value); });
  if (reopens) addLogEntry([](const AppStrings& s) { return s.logAuctionReopened(); });
  contract_ = contract;
  refreshPanels();
  const auto& s = AppStrings::current();
  stage_.showBanner(declarer == 0 ? s.bannerYouUnhide() : s.bannerUnhide(name));
  co_return;
}

Task<void> TablePresenter::talonTaken(int declarer) {
  stage_.clearBubbles();
  stage_.setBanner(std::nullopt);
  stage_.playSound(TableSound::move);
  co_await view_.takeTalon(declarer);
}

Task<void> TablePresenter::redeal(int declarer) {
  dealPoints_.reset();
  const std::string name = seatName(declarer);
  addLogEntry([name](const AppStrings& s) { return s.logRedeal(name); });
  stage_.setBanner(AppStrings::current().bannerRedeal());
  co_await holdOrConfirm(true);
  stage_.setBanner(std::nullopt);
}

Task<void> TablePresenter::gaveUp(int declarer, Points contract) {
  const std::string name = seatName(declarer);
  const int value = asInt(contract);
  addLogEntry([name, value](const AppStrings& s) { return s.logGaveUp(name, value); });
  const auto& s = AppStrings::current();
  stage_.setBanner(declarer == 0 ? s.bannerYouGaveUp() : s.bannerGaveUp(name));
  co_await holdOrConfirm(declarer == 0, true);
  stage_.setBanner(std::nullopt);
}

Task<void> TablePresenter::cardGiven(int declarer, int receiver, Card card, bool shown) {
  const std::string giver = seatName(declarer);
  const std::string to = seatName(receiver);
  if (!shown && declarer != 0 && receiver != 0) {
    addLogEntry([giver, to](const AppStrings& s) { return s.logGiftUnseen(giver, to); });
  } else {
    const std::string label = card.toString();
    addLogEntry([giver, label, to](const AppStrings& s) { return s.logGift(giver, label, to); });
  }
  const auto& s = AppStrings::current();
  stage_.setBanner(receiver == 0 ? s.bannerGiftToYou() : s.bannerGiftTo(to));
  stage_.playSound(TableSound::move);
  co_await view_.giveCard(card, shown, receiver);
  stage_.setBanner(std::nullopt);
}

Task<void> TablePresenter::contractRaised(int declarer, Points oldContract, Points newContract) {
  contract_ = newContract;
  const std::string name = seatName(declarer);
  const int from = asInt(oldContract);
  const int to = asInt(newContract);
  addLogEntry([name, from, to](const AppStrings& s) { return s.logRaise(name, from, to); });
  refreshPanels();
  co_return;
}

Task<void> TablePresenter::announceContract(int tricksPlayed) {
  if (tricksPlayed != 0 || !declarer_) co_return;
  const int d = *declarer_;
  const std::string name = seatName(d);
  const int value = asInt(contract_);
  addLogEntry([name, value](const AppStrings& s) { return s.logContract(name, value); });
  const auto& s = AppStrings::current();
  stage_.setBanner(d == 0 ? s.bannerYouPlaying(value) : s.bannerPlaying(name, value));
  co_await holdOrConfirm(d == 0, true);
  stage_.setBanner(std::nullopt);
  const auto& now = AppStrings::current();
  stage_.showSeatBubble(d, hiddenGame_ ? now.bubbleContractDark(value) : now.bubbleContract(value),
                        false);
}

Task<void> TablePresenter::cardPlayed(int seat, Card card, const Trick& trick) {
  const std::string name = seatName(seat);
  const std::string label = card.toString();
  addLogEntry([name, label](const AppStrings& s) { return s.logPlayed(name, label); });
  const int position = static_cast<int>(trick.plays.size()) - 1;
  if (seat != 0 && !claimActive_) co_await pause(opponentCardDelay(pace()));
  if (preMovedCard_ && *preMovedCard_ == card && preMove_) {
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
  dealScores_[seat] += points;
  const std::string name = seatName(seat);
  const std::string symbol(suitSymbol(suit));
  const int value = asInt(points);
  addLogEntry(
      [name, symbol, value](const AppStrings& s) { return s.logMarriage(name, symbol, value); });
  stage_.playSound(TableSound::marriage);
  refreshPanels();
  const auto& s = AppStrings::current();
  const std::string suitName = toString(suit);
  stage_.showBanner(seat == 0 ? s.bannerYouMarriage(suitName, value)
                              : s.bannerMarriage(name, suitName, value));
  co_return;
}

Task<void> TablePresenter::fourAcesLed(int seat) {
  dealScores_[seat] += 200;
  const std::string name = seatName(seat);
  addLogEntry([name](const AppStrings& s) { return s.logFourAces(name); });
  refreshPanels();
  const auto& s = AppStrings::current();
  stage_.showBanner(seat == 0 ? s.bannerYouFourAces() : s.bannerFourAces(name));
  co_return;
}

Task<void> TablePresenter::trickTaken(int winner, Points trickPoints) {
  dealScores_[winner] += trickPoints;
  const std::string name = seatName(winner);
  const int value = asInt(trickPoints);
  addLogEntry([name, value](const AppStrings& s) { return s.logTrick(name, value); });
  refreshPanels();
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
  const std::string cards = cardsText(hand);
  addLogEntry([name, cards](const AppStrings& s) { return s.logClaim(name, cards); });
  if (!fastForward_ && claimer != 0) {
    auto prompt = std::make_shared<ClaimShownPrompt>(name, hand);
    co_await stage_.prompts().showPrompt(prompt);
  }
  claimActive_ = true;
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
  std::optional<DealPoints> points = std::move(dealPoints_);
  dealPoints_.reset();
  RoundSummary summary;
  summary.declarerSeat = record.declarerSeat;
  summary.contract = record.contract;
  summary.madeContract = record.madeContract;
  summary.distributed = record.distributed;
  summary.goldenDouble = record.goldenDouble;
  for (size_t i = 0; i < record.scoresAfter.size(); ++i) {
    summary.deltas.push_back(record.scoresAfter[i] - (i < 3 ? scoresAtDealStart_[i] : 0));
  }
  summary.scoresAfter = record.scoresAfter;
  if (points) {
    summary.trickPoints.assign(points->trickPoints.begin(), points->trickPoints.end());
    summary.marriagePoints.assign(points->marriagePoints.begin(), points->marriagePoints.end());
  }
  summary.scoreEvents = record.scoreEvents;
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
  if (!record.distributed) {
    const std::string name = seatName(record.declarerSeat);
    const int value = asInt(record.contract);
    if (record.madeContract) {
      addLogEntry([name, value](const AppStrings& s) { return s.logMade(name, value); },
                  LogKind::score);
    } else {
      addLogEntry([name, value](const AppStrings& s) { return s.logFailed(name, value); },
                  LogKind::score);
    }
  }
  for (int seat = 0; seat < 3; ++seat) {
    const std::string name = seatName(seat);
    const size_t i = static_cast<size_t>(seat);
    const std::string delta = scoreDeltaText(i < summary.deltas.size() ? summary.deltas[i] : 0);
    const int total = asInt(i < record.scoresAfter.size() ? record.scoresAfter[i] : 0);
    addLogEntry(
        [name, delta, total](const AppStrings& s) { return s.logScore(name, delta, total); },
        LogKind::score);
    if (i < record.tookBolt.size() && record.tookBolt[i]) {
      addLogEntry([name](const AppStrings& s) { return s.logBolt(name); }, LogKind::score);
    }
    const ScoreEvent event =
        i < record.scoreEvents.size() ? record.scoreEvents[i] : ScoreEvent::none;
    if (event == ScoreEvent::none) continue;
    addLogEntry(
        [name, event](const AppStrings& s) {
          std::string note;
          switch (event) {
            case ScoreEvent::mountedBarrel:
              note = s.roundNoteMountedBarrel();
              break;
            case ScoreEvent::fellOffBarrel:
              note = s.roundNoteFellOffBarrel();
              break;
            case ScoreEvent::barrelZeroed:
              note = s.roundNoteBarrelZeroed();
              break;
            case ScoreEvent::boltPenalty:
              note = s.roundNoteBoltPenalty();
              break;
            case ScoreEvent::trap:
              note = s.roundNoteTrap();
              break;
            case ScoreEvent::fourNinesBonus:
              note = s.roundNoteFourNines();
              break;
            case ScoreEvent::none:
              break;
          }
          return name + ": " + note;
        },
        LogKind::score);
  }
}

Task<void> TablePresenter::matchFinished(const MatchResult& result) {
  if (result.winnerSeat) {
    const std::string name = seatName(*result.winnerSeat);
    addLogEntry([name](const AppStrings& s) { return s.logWinner(name); }, LogKind::score);
  } else {
    addLogEntry([](const AppStrings& s) { return s.logMatchOver(); }, LogKind::score);
  }
  MatchSummary summary{result.winnerSeat, result.finalScores, result.history};
  co_await stage_.showGameOver(std::move(summary));
}

}  // namespace vellisar
