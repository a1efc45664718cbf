#pragma once
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "base/future.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "game/match_presenter.h"
#include "l10n/app_strings.h"
#include "l10n/name_gender.h"
#include "table/game_log.h"
#include "table/pacing.h"
#include "table/table_prompts.h"
#include "table/table_summaries.h"
#include "table/table_view.h"

namespace vellisar {

enum class TableSound { shuffle, move, marriage };

// What the presenter needs of its table game besides the view and the log.
class TableStage {
 public:
  virtual ~TableStage() = default;
  virtual TablePrompts& prompts() = 0;
  // The match-end hook, then the game-over prompt.
  virtual Task<void> showGameOver(MatchSummary summary) = 0;
  // Names by local seat; index 0 is the local player.
  virtual std::span<const std::string> seatNames() const = 0;
  // The genders the texts give those names; unmarked unless the table chose the names itself.
  virtual SeatGenders seatGenders() const { return {}; }
  virtual void playSound(TableSound sound) = 0;
};

// Turns the events of a deal and of a match into what the player sees and hears, and paces them.
class TablePresenter : public MatchPresenter {
 public:
  TablePresenter(TableView& view, GameLog& log, TableStage& stage,
                 std::function<void()> refreshPanels, SettingsStore& settings, Scheduler& scheduler,
                 bool isLocal = true);

  void setRunningTotals(const std::array<Points, 3>& totals) override;
  Task<void> dealStarted(const Deal& deal, int firstBidder) override;
  Task<void> goldenDealAnnounced() override;
  Task<void> bidMade(int seat, AuctionCall call) override;
  Task<void> auctionWon(int declarer, Points contract) override;
  Task<void> darkGameChosen(int declarer, Points contract) override;
  Task<void> talonShown(std::vector<Card> widow, bool shown) override;
  Task<void> backedOutOfDark(int declarer, Points contract, bool reopens) override;
  Task<void> talonTaken(int declarer) override;
  Task<void> redeal(int declarer) override;
  Task<void> gaveUp(int declarer, Points contract) override;
  Task<void> cardGiven(int declarer, int receiver, Card card, bool shown) override;
  Task<void> contractRaised(int declarer, Points oldContract, Points newContract) override;
  Task<void> announceContract(int tricksPlayed) override;
  Task<void> cardPlayed(int seat, Card card, const Trick& trick) override;
  Task<void> marriageDeclared(int seat, Suit suit, Points points) override;
  Task<void> fourAcesLed(int seat) override;
  Task<void> trickTaken(int winner, Points trickPoints) override;
  Task<void> remainingTricksClaimed(int claimer, std::vector<Card> hand) override;
  Task<void> dealEnded(DealOutcome outcome) override;
  Task<void> dealScored(const HandRecord& record) override;
  Task<void> matchFinished(const MatchResult& result) override;

  // While on: no pauses and no prompts but the game-over one.
  void setFastForward(bool on) { fastForward_ = on; }
  bool fastForward() const { return fastForward_; }
  bool isLocal() const { return isLocal_; }
  void clearPreMovedCard();
  // The running scores alone; the deal-start scores stay (a network table's resync).
  void setRunningScores(const std::array<Points, 3>& scores) { runningScores_ = scores; }
  // A network table's tap: the card starts for the trick before the server confirms it.
  void moveTappedCard(Card card, int position);

  Task<void> pause(Micros duration);
  Task<void> holdOrConfirm(bool longer, bool force = false);
  void refreshPanels();
  void addLogEntry(GameLogEntry entry);
  std::string seatName(int seat) const;

  const std::array<Points, 3>& runningScores() const { return runningScores_; }
  const std::array<Points, 3>& dealScores() const { return dealScores_; }
  const std::array<Points, 3>& scoresAtDealStart() const { return scoresAtDealStart_; }
  // The developer panel's new score: shown at once, and the next round counts from it.
  void setSeatScore(int seat, Points value) {
    runningScores_.at(seat) = value;
    scoresAtDealStart_.at(seat) = value;
  }
  std::optional<Suit> trumpSuit() const { return trumpSuit_; }
  std::optional<int> trumpSeat() const { return trumpSeat_; }
  std::optional<int> declarer() const { return declarer_; }
  Points contract() const { return contract_; }
  bool goldenDeal() const { return goldenDeal_; }
  bool hiddenGame() const { return hiddenGame_; }
  bool claimActive() const { return claimActive_; }

 private:
  bool confirmStepsApply() const { return isLocal_ && settings_.confirmSteps(); }
  MotionPace pace() const { return motionPace(settings_); }
  void logRound(const HandRecord& record, const RoundSummary& summary);

  TableView& view_;
  GameLog& log_;
  TableStage& stage_;
  std::function<void()> refreshPanels_;
  SettingsStore& settings_;
  Scheduler& scheduler_;
  bool fastForward_ = false;
  bool isLocal_;
  std::optional<Suit> trumpSuit_;
  std::optional<int> trumpSeat_;
  std::optional<int> declarer_;
  Points contract_ = 0;
  bool goldenDeal_ = false;
  bool hiddenGame_ = false;
  std::optional<DealPoints> dealPoints_;
  std::array<Points, 3> runningScores_{};
  std::array<Points, 3> dealScores_{};
  std::array<Points, 3> scoresAtDealStart_{};
  std::optional<Card> preMovedCard_;
  std::optional<Future<void>> preMove_;
  bool claimActive_ = false;
  bool claimStartedFastForward_ = false;
};

}  // namespace vellisar
