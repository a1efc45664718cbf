#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/match_table.h"
#include "app/settings_store.h"
#include "app/table_match.h"
#include "app/table_screen_state.h"
#include "base/future.h"
#include "base/notifier.h"
#include "base/scheduler.h"
#include "engine2d/game.h"
#include "game/human_seat_questions.h"
#include "l10n/locale.h"
#include "table/card_art.h"
#include "table/felt.h"
#include "table/game_log.h"
#include "table/table_presenter.h"
#include "table/table_prompts.h"
#include "table/table_view.h"

namespace vellisar {

class CheatsController;
class NetworkTable;
class NetworkTableGame;

// The marriage a card declares when it is played: a king or queen of a suit the lead may
// declare.
std::optional<Suit> marriageSuitOf(Card card, const PlayContext& request);

// The card table as the 2D engine runs it: felt, view, presenter and prompts, and for a
// single-player game the match that drives them. Every decision of seat 0 is asked here.
class TableGame : public Game,
                  public MatchTable,
                  public HumanSeatQuestions,
                  public TableScreenGame,
                  public TableStage {
 public:
  TableGame(SettingsStore& settings, Scheduler& scheduler, CardArtStore& art, TableMatchSetup setup,
            std::array<std::string, 3> seatNames, GameLog& log = GameLog::instance());
  ~TableGame() override;
  // A table for an online match: no runner and no saved-game hooks; the network match driver
  // drives it through network(). `onChanged` runs after every refresh of the seat panels.
  static std::shared_ptr<TableGame> initOnline(SettingsStore& settings, Scheduler& scheduler,
                                               CardArtStore& art, std::function<void()> onChanged,
                                               std::array<std::string, 3> seatNames,
                                               Agreements rules,
                                               GameLog& log = GameLog::instance());
  bool isOnline() const { return network_ != nullptr; }
  // A StateError on a single-player table.
  NetworkTableGame& network();

  // The game's load: builds the table and starts the match.
  Task<void> onLoad() override;
  void onGameResize(Vec2 size) override;
  void onRemove() override;
  // The table went away: nothing is shown or answered any more. Stops the match first.
  void dispose();
  bool disposed() const { return disposed_; }

  // MatchTable
  void sizeFelt() override;
  void preloadSounds() override;
  Task<void> loadCardArt() override;
  Task<void> buildView() override;
  void resetGameLog(std::optional<int64_t> matchKey, int dealCounterBase, bool forced) override;
  TablePresenter& createPresenter(bool local) override;
  void setPresenterFastForward(bool on) override;
  void applySeatNames() override;
  // Every panel's figures from the match history, the presenter and the runner's counters.
  void refreshSeatPanels() override;
  void listenToSettings() override;
  void clearSeatHighlight() override;
  void runEnded() override;
  HumanSeatQuestions& questions() override { return *this; }
  // Over the model assets of the card art's asset store, which is the bundle's.
  Task<std::unique_ptr<NeuralWorkerClient>> startNeuralWorker() override;

  // HumanSeatQuestions: each marks the match's undo point unless it answers at once.
  Task<AuctionCall> askBid(BidRequest request) override;
  Task<bool> askPlayOrGiveUp(DistributionRequest request) override;
  Task<bool> askPlayDark(HiddenGameRequest request) override;
  Task<bool> askUnhide(UnhideRequest request) override;
  Task<std::vector<CardGift>> askDistribution(DistributionRequest request) override;
  Task<std::optional<Points>> askFinalContract(RaiseRequest request) override;
  Task<CardPlay> requestCardPlay(PlayContext context) override;
  Task<bool> askClaim(ClaimRequest request) override;

  // TableScreenGame
  TableMatch& match() override { return match_; }

  // TableStage
  TablePrompts& prompts() override { return prompts_; }
  Task<void> showGameOver(MatchSummary summary) override;
  std::span<const std::string> seatNames() const override { return seatNames_; }
  SeatGenders seatGenders() const override { return seatGenders_; }
  void playSound(TableSound sound) override;

  // Prompt steps of the presenter and the screen.
  Task<void> showContinue(PromptAnchor anchor);
  Task<void> showTalonPrompt(int declarer);
  Task<void> showAuctionResult(int seat, Points contract);
  Task<void> showClaimShown(int seat, std::vector<Card> cards);
  Future<void> holdPrompts() { return prompts_.holdPrompts(); }
  void releasePrompts() { prompts_.releasePrompts(); }
  void clearPresetRaise();
  // Answers what the player is asked right now as if nobody were there; false when nothing is.
  bool answerPendingAutomatically();

  // Card input: the gestures of the engine in game coordinates, and the commits that answer
  // the waiting card play or gift choice (a card not selectable gets the alert; none, or
  // nothing waiting, only lowers the raised card).
  void onCardTapDown(Vec2 point);
  void onCardDragUpdate(Vec2 point);
  void onCardTapUp(Vec2 point);
  void onCardTapCancel();
  void commitRaisedCard();
  void playCard(CardSprite* sprite);
  void chooseGiftCard(CardSprite* sprite);
  // The same answers without a touch: a card outside the ask is ignored.
  void playCard(Card card);
  void chooseGiftCard(Card card);
  // The selectable hand card under the game point, if any.
  std::optional<Card> cardAt(Vec2 point) const;

  // The table is built and running: its view, anchors and obstacles mean something.
  bool isLoaded() const { return loaded_ && !disposed_ && view_ != nullptr; }
  // The y of a panel placed under the anchor; none until the table is loaded.
  std::optional<double> promptAnchorY(PromptAnchor anchor) const;
  // Raised after the frame that follows each layout change.
  const Observable<int>& layoutTick() const { return layoutTick_; }
  // Moves the hand out of a panel's way while the table is there.
  void liftHandForPanel(double extent);

  void setInsets(TableInsets insets);
  void setSideReserve(double reserve);
  void setReservedRect(std::optional<Rect> rect);
  void setSeatNamesSource(std::function<std::optional<std::vector<std::string>>()> source) {
    seatNamesSource_ = std::move(source);
  }
  // Only a single-player table knows them (its nicknames); otherwise every seat is unmarked.
  void setSeatGenders(SeatGenders genders) { seatGenders_ = genders; }
  // Called after every refresh of the seat panels and when the run ends.
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  // The action the developer panel leaves for the next deal start; none clears it, also from
  // inside the action itself.
  void setAfterRoundHook(std::function<void()> hook) { match_.setDealStartHook(std::move(hook)); }
  // The rest of the deal without pauses, prompts or sounds; the next deal start ends it.
  void startFastForward() { match_.setFastForward(true); }
  // Fresh names from the seat-names source over the first three.
  void copySeatNames();
  // The felt's text for a seat: empty for seat 0 while the player is not shown on the table.
  std::string tableSeatLabel(int seat) const;
  // Runs the listener's work once more when a change comes while it still runs.
  Task<void> onSettingsChanged();

  // The hand records of the match so far, oldest first.
  std::vector<HandRecord> handHistory() const;

  TableView* view() const { return view_.get(); }
  TablePresenter* presenter() const { return presenter_.get(); }
  bool hasPendingPlay() const { return pendingPlay_.has_value(); }
  bool hasPendingChoice() const { return pendingChoice_.has_value(); }
  const std::vector<Card>& chosenCards() const { return chosenCards_; }

  // The developer panel's controller while one is attached (it sets and clears this itself).
  CheatsController* cheats = nullptr;

 private:
  friend class NetworkTableGame;
  void commitCard(CardSprite* sprite);
  void takePlay(Card card);
  void takeGiftCard(Card card);
  Task<std::vector<CardGift>> chooseGifts(DistributionRequest request);
  Task<std::vector<Card>> requestCardsToGive(const DistributionRequest& request);
  void returnToHand(Card card);
  // The developer panel's autopilot plays the player's seat: nothing waits for the player.
  bool autopilotHasSeat();
  // The gifts chosen so far go back to the hand for the autopilot's own.
  void takeBackGifts(const std::vector<CardGift>& gifts);
  Task<void> settingsPass();

  SettingsStore& settings_;
  Scheduler& scheduler_;
  CardArtStore& art_;
  GameLog& log_;
  std::array<std::string, 3> seatNames_;
  std::function<std::optional<std::vector<std::string>>()> seatNamesSource_;
  SeatGenders seatGenders_{};
  std::function<void()> onChanged_;
  std::shared_ptr<FeltBackground> felt_;
  std::shared_ptr<TableView> view_;
  std::shared_ptr<Component> tapLayer_;
  std::unique_ptr<TablePresenter> presenter_;
  TablePrompts prompts_;
  TableInsets insets_;
  double sideReserve_ = 112;
  std::optional<Rect> reservedRect_;

  std::optional<Completer<CardPlay>> pendingPlay_;
  std::optional<PlayContext> pendingPlayRequest_;
  std::optional<Completer<std::vector<Card>>> pendingChoice_;
  std::vector<Card> chosenCards_;
  int cardsToChoose_ = 0;
  std::vector<Card> choiceCandidates_;
  Future<void> giveAwayMoves_;
  std::optional<std::vector<CardGift>> storedGifts_;
  std::optional<Points> presetRaise_;
  bool hasPresetRaise_ = false;

  std::optional<ListenerId> settingsListener_;
  bool settingsRunning_ = false;
  bool settingsAgain_ = false;
  std::optional<Locale> loadedLocale_;
  bool classicLandscapeSeen_;
  bool largeCardIndexSeen_;
  bool loaded_ = false;
  bool disposed_ = false;
  Observable<int> layoutTick_{0};
  void addFrameTick();
  std::shared_ptr<NetworkTable> network_;

  // Last: its run and frames go before anything they use.
  TableMatch match_;
};

}  // namespace vellisar
