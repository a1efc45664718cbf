/*
 * Connects a match with the screen and with the human player. Loading runs the match's start; the
 * view, the card art and the presenter are created through methods here. An ask is a coroutine
 * that shows a prompt and awaits its answer or, for cards, leaves a completer that a later tap or
 * an automatic answer fulfils. Gift choice and card play share one input path, split by which ask
 * is pending. Gifts and a contract settled early are stored and handed out by the later asks. Work
 * that resumes after a wait checks again whether the view still exists or the table is disposed.
 */
#include "table/table_game.h"

#include <algorithm>
#include <utility>

#include "app/sound_effects.h"
#include "base/debug_log.h"
#include "game/auction.h"
#include "game/match_runner.h"
#include "game/match_state.h"
#include "online/network_table.h"
#include "platform/asset_store.h"
#include "players/neural_worker.h"
#include "table/cheats_controller.h"
#include "table/seat_figures.h"
#include "table/seat_names.h"
#include "table/table_texts.h"

namespace vellisar {

using namespace std::chrono_literals;

namespace {
// Both waits count only while step confirmation is off: this one for a bid prompt that leaves
// nothing but a pass, the next for the undo prompt after the gifts.
constexpr Millis kAutoPassAfter{1800};
constexpr Millis kAutoAcceptGiftsAfter{1750};

// Lies over the table and hands every tap and drag to the card input: the hand's own hit
// test decides what a touch means, so a press that began before an ask still counts.
class CardTapLayer : public Component {
 public:
  explicit CardTapLayer(TableGame& game) : game_(game) {}
  bool onTapDown(const PointerEvent& e) override {
    game_.onCardTapDown(e.canvasPosition);
    return true;
  }
  void onTapUp(const PointerEvent& e) override { game_.onCardTapUp(e.canvasPosition); }
  void onTapCancel(const PointerEvent&) override { game_.onCardTapCancel(); }
  // The tap down has raised the card already.
  bool onDragStart(const PointerEvent&) override { return true; }
  void onDragUpdate(const PointerEvent& e) override { game_.onCardDragUpdate(e.canvasPosition); }
  void onDragEnd(const PointerEvent&) override { game_.commitRaisedCard(); }
  // A cancelled drag commits the raised card just as a finished one does, whereas a cancelled tap
  // only lowers it.
  void onDragCancel(const PointerEvent&) override { game_.commitRaisedCard(); }

 private:
  // Not owned: the game creates this layer and has to outlive it.
  TableGame& game_;
};
}  // namespace

// Playing a king or queen declares the marriage by itself if its suit is among the declarable
// ones; the player is not asked separately. With hearts declarable, the queen of hearts gives
// hearts, while the ace of hearts gives none.
std::optional<Suit> marriageSuitOf(Card card, const PlayContext& request) {
  if (card.rank != Rank::king && card.rank != Rank::queen) return std::nullopt;
  const auto& suits = request.declarableMarriages;
  if (std::find(suits.begin(), suits.end(), card.suit) == suits.end()) return std::nullopt;
  return card.suit;
}

// The callbacks given to the prompts read loaded_ and view_ when they are called, so it does no
// harm that neither is set yet. giveAwayMoves_ starts as a finished future, so the first gift can
// move at once and awaiting it without any gift does not block. The "seen" values start from the
// current settings, so the first settings pass finds no change in them.
TableGame::TableGame(SettingsStore& settings, Scheduler& scheduler, CardArtStore& art,
                     TableMatchSetup setup, std::array<std::string, 3> seatNames, GameLog& log)
    : settings_(settings),
      scheduler_(scheduler),
      art_(art),
      log_(log),
      seatNames_(std::move(seatNames)),
      felt_(std::make_shared<FeltBackground>(settings, scheduler)),
      prompts_(scheduler, overlays(),
               {.loaded = [this] { return loaded_; },
                .bannerWaiter = [this]() -> std::optional<Future<void>> {
                  if (!view_) return std::nullopt;
                  return view_->bannerWaiter();
                },
                .promptGone =
                    [this] {
                      if (view_) view_->liftHandForPanel(0);
                    },
                // The game over is the player's to read, whoever played the deal out.
                .answersItself =
                    [this](const Prompt& p) {
                      return autopilotHasSeat() &&
                             dynamic_cast<const GameOverPrompt*>(&p) == nullptr;
                    }}),
      giveAwayMoves_(readyFuture()),
      classicLandscapeSeen_(settings.classicLandscape()),
      largeCardIndexSeen_(settings.largeCardIndex()),
      match_(*this, settings, scheduler, std::move(setup)) {}

// dispose() returns at once if onRemove() has already run it; the call covers a game that is
// destroyed without being removed.
TableGame::~TableGame() {
  dispose();
  detach();
}

Task<void> TableGame::onLoad() {
  co_await match_.startMatch();
  // Set only once the match has started; until then a settings pass returns without doing
  // anything. If the start throws, it stays false.
  loaded_ = true;
}

void TableGame::onGameResize(Vec2 size) {
  felt_->setSize(size);
  // The tap layer has to keep the size of the table, or touches in a newly gained area would miss
  // it.
  if (tapLayer_) tapLayer_->setSize(size);
  if (!view_) return;
  view_->setSize(size);
  view_->relayout();
  addFrameTick();
}

void TableGame::onRemove() { dispose(); }

void TableGame::dispose() {
  if (disposed_) return;
  // Marked before anything is stopped, so that a call coming back in during the steps below
  // returns at once and resumed work sees a disposed table.
  disposed_ = true;
  // The match clears the run-time fast-forward flag once, as it stops; a successor that set it
  // again keeps it.
  match_.stop();
  // The listener captures this object, while the settings store is only referenced and may live
  // longer, so the registration must end here.
  if (settingsListener_) settings_.removeListener(*settingsListener_);
  settingsListener_.reset();
  prompts_.dispose();
}

void TableGame::preloadSounds() {
  // Not awaited: the table plays without sounds until they are there.
  (void)vellisar::preloadSounds();
}

void TableGame::playSound(TableSound sound) {
  if (disposed_) return;
  switch (sound) {
    case TableSound::shuffle:
      playShuffleSound();
      break;
    case TableSound::move:
      playMoveSound();
      break;
    case TableSound::marriage:
      playMarriageSound();
      break;
  }
}

void TableGame::sizeFelt() {
  felt_->setSize(size());
  add(felt_);
}

Task<void> TableGame::loadCardArt() {
  co_await art_.load();
  co_await art_.refreshFaces();
}

// Insets, side reserve and reserved rectangle may have been set before there was a view; their
// setters keep the values in members, and they are applied here before the layout is chosen, so
// that the choice takes account of them. The layout is done again once the view has finished
// loading.
Task<void> TableGame::buildView() {
  view_ = std::make_shared<TableView>(settings_, art_.faces(), art_.atlas(), art_.statusIcons());
  view_->setSize(size());
  view_->setInsets(insets_);
  if (view_->sideReserve() != sideReserve_) view_->setSideReserve(sideReserve_);
  view_->setReservedRect(reservedRect_);
  view_->chooseLayout();
  add(view_);
  tapLayer_ = std::make_shared<CardTapLayer>(*this);
  tapLayer_->setSize(size());
  tapLayer_->setPriority(1);
  add(tapLayer_);
  co_await view_->loaded();
  view_->relayout();
}

Task<std::unique_ptr<NeuralWorkerClient>> TableGame::startNeuralWorker() {
  // The loader runs only while the worker starts; the art's asset cache outlives that.
  std::shared_ptr<AssetCache> assets = art_.sources().assets;
  ModelAssetLoader loader = [assets](const std::string& path) {
    return loadModelAsset(assets->store(), path);
  };
  std::unique_ptr<NeuralWorkerClient> client =
      co_await vellisar::startNeuralWorker(scheduler_, std::move(loader));
  co_return client;
}

void TableGame::resetGameLog(std::optional<int64_t> matchKey, int dealCounterBase, bool forced) {
  log_.reset(matchKey ? GameLog::keyForSeed(*matchKey) : GameLog::uniqueKey(), dealCounterBase,
             forced);
}

// Needs buildView() to have run, since the view is dereferenced. A second call destroys the
// presenter before it, so an earlier returned reference must not be used afterwards.
TablePresenter& TableGame::createPresenter(bool local) {
  presenter_ = std::make_unique<TablePresenter>(
      *view_, log_, *this, [this] { refreshSeatPanels(); }, settings_, scheduler_, local);
  return *presenter_;
}

void TableGame::setPresenterFastForward(bool on) {
  if (presenter_) presenter_->setFastForward(on);
}

void TableGame::applySeatNames() {
  if (!view_) return;
  for (int seat = 0; seat < 3; ++seat) view_->setSeatName(seat, tableSeatLabel(seat));
}

// An empty label stands for the human's seat when the setting hides it. The seat must be 0 to 2,
// as it indexes the names directly.
std::string TableGame::tableSeatLabel(int seat) const {
  if (seat == 0 && !settings_.showYouOnTable()) return {};
  return seatNames_[static_cast<size_t>(seat)];
}

void TableGame::copySeatNames() {
  if (!seatNamesSource_) return;
  if (auto names = seatNamesSource_()) {
    // A shorter list replaces only the first names: with two names given, seat 2 keeps the one it
    // had.
    for (size_t i = 0; i < std::min<size_t>(3, names->size()); ++i) seatNames_[i] = (*names)[i];
  }
}

// Combines three sources: the presenter's figures, which are what the table currently shows, the
// runner's bolt counters, which exist only when there is a runner, and the cheat overrides if
// cheats are attached. Without a view or a presenter it returns early, and then onChanged_ is not
// called either.
void TableGame::refreshSeatPanels() {
  if (!view_ || !presenter_) return;
  const std::vector<HandRecord> history = handHistory();
  PresenterFigures shown;
  shown.runningScores.assign(presenter_->runningScores().begin(),
                             presenter_->runningScores().end());
  shown.dealScores.assign(presenter_->dealScores().begin(), presenter_->dealScores().end());
  shown.goldenDeal = presenter_->goldenDeal();
  shown.trumpSuit = presenter_->trumpSuit();
  shown.trumpSeat = presenter_->trumpSeat();
  std::optional<RunnerBoltCounters> counters;
  if (const MatchRunner* runner = match_.runner()) {
    const MatchState& state = runner->state();
    counters = RunnerBoltCounters{{state.boltCounts.begin(), state.boltCounts.end()},
                                  {state.boltsInARow.begin(), state.boltsInARow.end()}};
  }
  std::array<SeatFigureOverrides, 3> overrides{};
  if (cheats != nullptr) {
    for (size_t seat = 0; seat < 3; ++seat) {
      overrides[seat] = {cheats->boltOverrides()[seat], cheats->passOverrides()[seat],
                         cheats->barrelTryOverrides()[seat]};
    }
  }
  const auto figures =
      computeSeatFigures(history, match_.setup().rules, shown, counters, overrides);
  for (int seat = 0; seat < 3; ++seat)
    view_->updateSeatPanel(seat, figures[static_cast<size_t>(seat)]);
  if (onChanged_) onChanged_();
}

std::vector<HandRecord> TableGame::handHistory() const {
  // A runner takes precedence; the network table's own history is used only without one, and with
  // neither the history is empty.
  if (const MatchRunner* runner = match_.runner()) return runner->history();
  if (network_) return network_->ownHistory();
  return {};
}

void TableGame::listenToSettings() {
  // The first test makes repeated calls harmless: a second registration would run each change
  // twice and lose track of the first listener.
  if (settingsListener_ || disposed_) return;
  settingsListener_ = settings_.addListener([this] { tasks().spawn(onSettingsChanged()); });
}

void TableGame::runEnded() {
  if (onChanged_) onChanged_();
}

void TableGame::clearSeatHighlight() {
  if (view_) view_->highlightSeat(std::nullopt);
}

Task<void> TableGame::onSettingsChanged() {
  // One run at a time: a change during a run is taken up by one more pass after it, so the
  // last language set is the one that stays.
  settingsAgain_ = true;
  if (settingsRunning_) co_return;
  settingsRunning_ = true;
  // A pass that fails must not leave the table deaf to every later change.
  struct RunningMark {
    bool& running;
    ~RunningMark() { running = false; }
  } mark{settingsRunning_};
  // Three changes during one pass set the same flag three times, so a single further pass covers
  // them. The flag is cleared before the pass and not after it, or a change arriving in the middle
  // would be lost.
  while (settingsAgain_ && !disposed_) {
    settingsAgain_ = false;
    co_await settingsPass();
  }
}

// Compares the settings with the values last seen, so that a new layout or new faces are made only
// on a real change. The seat names are applied on each full pass, because the human's label
// depends on a setting that is not compared here.
Task<void> TableGame::settingsPass() {
  if (!loaded_ || !view_) co_return;
  const Locale locale = currentAppLocale(settings_);
  if (locale != loadedLocale_) {
    loadedLocale_ = locale;
    AppStrings::load(locale);
  }
  copySeatNames();
  applySeatNames();
  if (settings_.classicLandscape() != classicLandscapeSeen_) {
    classicLandscapeSeen_ = settings_.classicLandscape();
    view_->applyLayoutSetting();
    addFrameTick();
  }
  if (settings_.largeCardIndex() != largeCardIndexSeen_) {
    largeCardIndexSeen_ = settings_.largeCardIndex();
    view_->refreshAllFaces();
  }
  bool rebuilt = false;
  try {
    rebuilt = co_await art_.refreshFaces();
  } catch (const std::exception& e) {
    // The store keeps the previous faces: the cards stay as they are.
    debugLog(std::string("Card faces not rebuilt: ") + e.what());
  }
  // Rebuilding the faces may have suspended this pass, so the table can have been disposed in the
  // meantime and is tested again.
  if (rebuilt && !disposed_ && view_) view_->replaceFacePictures(art_.faces());
}

void TableGame::setInsets(TableInsets insets) {
  if (insets == insets_) return;
  // Stored before the view is tested, so that a value arriving early is still there when
  // buildView() applies it.
  insets_ = insets;
  if (!view_) return;
  view_->setInsets(insets);
  view_->relayout();
  addFrameTick();
}

void TableGame::setSideReserve(double reserve) {
  if (reserve == sideReserve_) return;
  sideReserve_ = reserve;
  if (!view_) return;
  view_->setSideReserve(reserve);
  view_->relayout();
  addFrameTick();
}

void TableGame::setReservedRect(std::optional<Rect> rect) {
  if (rect == reservedRect_ || disposed_) return;
  reservedRect_ = rect;
  if (!view_) return;
  view_->setReservedRect(rect);
  view_->relayout();
  addFrameTick();
}

// Raises the tick only after the frame, so that whoever watches it reads positions from a finished
// layout. The callback runs later than this call, which is why it checks again that the table is
// still mounted and not disposed.
void TableGame::addFrameTick() {
  addPostFrameCallback([this] {
    if (isMounted() && !disposed_) layoutTick_.set(layoutTick_.value() + 1);
  });
}

void TableGame::liftHandForPanel(double extent) {
  if (view_ && !disposed_) view_->liftHandForPanel(extent);
}

std::optional<double> TableGame::promptAnchorY(PromptAnchor anchor) const {
  if (!isLoaded()) return std::nullopt;
  if (anchor == PromptAnchor::belowBanner) {
    const TableBanner& banner = view_->banner();
    if (banner.visible()) return banner.position().y + banner.size().y / 2 + 14;
    return view_->widowSlotPosition(0).y;
  }
  if (const auto& classic = view_->classicLayout()) {
    return classic->screenY(737.5 - classic->yOffset());
  }
  // 38 is the height of a prompt button.
  const double a = view_->layout().centreRowTop() + 135 * view_->layout().scale();
  const double b = view_->handBaseline();
  // a is the bottom of the centre row and b the top of the hand. With a = 383.4 and b = 552 the
  // button goes to 411.4, since that is at most 502. With b = 450 the roomy place no longer fits
  // and the button is centred in the gap, at 397.7. With b = 410 centring gives 377.7, which would
  // overlap the row, so it goes to 368, just above the hand.
  if (a + 28 <= b - 12 - 38) return a + 28;
  const double between = (a + b - 38) / 2;
  if (between >= a) return between;
  return b - 4 - 38;
}

// Prompts.

Task<void> TableGame::showContinue(PromptAnchor anchor) {
  auto prompt = std::make_shared<ContinuePrompt>(anchor);
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showTalonPrompt(int declarer) {
  // Seat 0 is the human: only as declarer does the player get the talon prompt, otherwise a plain
  // continue.
  if (declarer != 0) {
    co_await showContinue(PromptAnchor::belowTableCards);
    co_return;
  }
  auto prompt = std::make_shared<TalonPrompt>();
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showAuctionResult(int seat, Points contract) {
  auto prompt =
      std::make_shared<AuctionResultPrompt>(contract, seatNames_[static_cast<size_t>(seat)],
                                            seat == 0, seatGenders_[static_cast<size_t>(seat)]);
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showClaimShown(int seat, std::vector<Card> cards) {
  auto prompt =
      std::make_shared<ClaimShownPrompt>(seatNames_[static_cast<size_t>(seat)], std::move(cards));
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showGameOver(MatchSummary summary) {
  // Reported before the prompt is shown, so that it does not wait for the player to close the game
  // over. A table that was disposed or stopped reports nothing.
  if (!disposed_ && !match_.stopped() && match_.setup().onMatchEnd) match_.setup().onMatchEnd();
  auto prompt = std::make_shared<GameOverPrompt>(std::move(summary));
  co_await prompts_.showPrompt(prompt);
}

// An empty presetRaise_ can mean that the player decided against a raise, so hasPresetRaise_
// records separately whether a decision was made. The stored gifts go as well, so that leftovers
// of an earlier deal cannot answer a later ask.
void TableGame::clearPresetRaise() {
  storedGifts_.reset();
  presetRaise_.reset();
  hasPresetRaise_ = false;
}

// The asks.

Task<AuctionCall> TableGame::askBid(BidRequest request) {
  clearPresetRaise();
  const AuctionRules rules(request.rules);
  const auto seat = static_cast<size_t>(request.seat);
  // The list may be shorter than the seat number; such a seat counts as not on the barrel.
  const bool onBarrel = seat < request.onBarrel.size() && request.onBarrel[seat];
  const std::vector<Card>& hand = *request.hand;
  const auto legal = rules.minimumLegalBid(hand, request.currentHigh, onBarrel);
  // An opening that is forced anyway is made at the lowest legal bid without a prompt, and without
  // an undo point, since the player decided nothing.
  if (request.mustOpen && !settings_.confirmSteps() && legal) co_return AuctionCall::bid(*legal);
  match_.markUndoPoint();
  const Points maximum = rules.maximumBid(hand, request.currentHigh, onBarrel);
  // Without a legal bid the minimum is pushed at least one increment above the maximum: with a
  // maximum of 120 and an increment of 5 it is 125 or more. The test maximum < minimum below
  // relies on this to recognise that only a pass is left.
  const Points minimum = legal ? *legal
                               : std::max(rules.nextMinimumBid(request.currentHigh, onBarrel),
                                          maximum + request.rules.bidIncrement);
  const bool autoPass = !settings_.confirmSteps();
  auto prompt = std::make_shared<BidPrompt>(autoPass, request.mustOpen, minimum, maximum,
                                            request.currentHigh);
  if (view_) view_->highlightSeat(0);
  if (maximum < minimum && autoPass) {
    auto answer = co_await prompts_.showPrompt<BidPrompt>(prompt, kAutoPassAfter,
                                                          [](BidPrompt& p) { p.pass(); });
    co_return answer;
  }
  auto answer = co_await prompts_.showPrompt(prompt);
  co_return answer;
}

Task<bool> TableGame::askPlayDark(HiddenGameRequest request) {
  match_.markUndoPoint();
  auto prompt = std::make_shared<HiddenGamePrompt>(request.hiddenContract);
  if (view_) view_->highlightSeat(0);
  auto answer = co_await prompts_.showPrompt(prompt);
  co_return answer;
}

Task<bool> TableGame::askUnhide(UnhideRequest request) {
  match_.markUndoPoint();
  auto prompt = std::make_shared<UnhidePrompt>(request.hiddenContract, request.auctionContract,
                                               request.reopensAuction);
  auto answer = co_await prompts_.showPrompt(prompt);
  co_return answer;
}

Task<bool> TableGame::askClaim(ClaimRequest) {
  match_.markUndoPoint();
  auto prompt = std::make_shared<ClaimPrompt>();
  if (view_) view_->highlightSeat(0);
  auto answer = co_await prompts_.showPrompt(prompt);
  co_return answer;
}

// Leads through up to three steps: play or give up, choosing the gifts, and the final contract.
// The results are stored, so that askDistribution() and askFinalContract() return them without
// asking again. True means giving up. The autopilot is checked again after the waits, because it
// can take the seat while a prompt is open.
Task<bool> TableGame::askPlayOrGiveUp(DistributionRequest request) {
  match_.markUndoPoint();
  const auto declarer = static_cast<size_t>(request.seat);
  // The match as the scorer will see it; a network table knows only what the request says.
  MatchState state;
  if (const MatchRunner* runner = match_.runner()) {
    state = runner->state();
  } else {
    state.scores = request.runningScores;
    for (size_t s = 0; s < 3; ++s) state.distributionCounts[s] = request.distributionCounts[s];
    state.goldenRingArmed = request.goldenDeal;
  }
  const bool dark = presenter_ && presenter_->hiddenGame();
  auto prompt = std::make_shared<PlayOrGiveUpPrompt>(
      request.contract, request.seat,
      state.giveUpChanges(request.rules, request.seat, request.contract, dark));
  clearPresetRaise();
  const bool giveUp = co_await prompts_.showPrompt(prompt);
  if (giveUp) co_return true;
  // From here on an autopilot that took the seat makes the gifts and the final contract itself.
  if (autopilotHasSeat()) co_return false;
  std::vector<CardGift> gifts = co_await chooseGifts(request);
  if (autopilotHasSeat()) {
    takeBackGifts(gifts);
    co_return false;
  }
  const bool hidden = presenter_ && presenter_->hiddenGame();
  // No contract is asked for in a hidden game or in a golden deal that forbids raising. Only the
  // gifts are stored; hasPresetRaise_ stays false, so askFinalContract() works out its own answer.
  if (hidden || (request.goldenDeal && !request.rules.allowRaiseInGolden)) {
    storedGifts_ = std::move(gifts);
    co_return false;
  }
  // The request's hand still contains the cards being given away. The highest contract must rest
  // on the cards that are kept, so the gifts are taken out first.
  std::vector<Card> rest;
  for (const Card& c : *request.hand) {
    const bool given =
        std::any_of(gifts.begin(), gifts.end(), [&](const CardGift& g) { return g.card == c; });
    if (!given) rest.push_back(c);
  }
  const AuctionRules rules(request.rules);
  const Points maximum = rules.handBacking(rest);
  const auto floor = rules.barrelFloorRaise(rest, request.contract, request.onBarrel[declarer]);
  auto contract = std::make_shared<ContractPrompt>(request.contract, maximum, floor, true);
  const std::optional<Points> raise = co_await prompts_.showPrompt(contract);
  // Giving up is still possible at this point: the gifts go back into the hand and nothing is
  // stored.
  if (contract->gaveUp()) {
    for (const CardGift& g : gifts) returnToHand(g.card);
    if (view_) {
      view_->setBanner(std::nullopt);
      view_->highlightSeat(std::nullopt);
    }
    co_return true;
  }
  if (autopilotHasSeat()) {
    takeBackGifts(gifts);
    co_return false;
  }
  storedGifts_ = std::move(gifts);
  presetRaise_ = raise;
  hasPresetRaise_ = true;
  co_return false;
}

Task<std::vector<CardGift>> TableGame::askDistribution(DistributionRequest request) {
  // Stored gifts answer exactly one ask; they are cleared as they are handed out, so the next deal
  // asks anew.
  if (storedGifts_) {
    std::vector<CardGift> gifts = std::move(*storedGifts_);
    storedGifts_.reset();
    co_return gifts;
  }
  match_.markUndoPoint();
  auto gifts = co_await chooseGifts(std::move(request));
  co_return gifts;
}

// Repeats the choice until the player keeps it. The order of choosing decides who receives what:
// the first card goes to the first opponent in the request, the second to the next.
Task<std::vector<CardGift>> TableGame::chooseGifts(DistributionRequest request) {
  std::vector<CardGift> gifts;
  for (;;) {
    std::vector<Card> cards = co_await requestCardsToGive(request);
    // An automatic answer passes over the cards tapped before it: they go back to the hand,
    // which takes no more taps.
    const std::vector<Card> tapped = chosenCards_;
    // Walks over the copy, because returnToHand() erases from chosenCards_.
    for (const Card& c : tapped) {
      if (std::find(cards.begin(), cards.end(), c) == cards.end()) returnToHand(c);
    }
    // The two lists differ only if a card went back above. returnToHand() made that card
    // selectable again, which has to be undone because this choice is already answered.
    if (view_ && tapped != chosenCards_) view_->setSelectableCards({});
    gifts.clear();
    for (size_t j = 0; j < cards.size() && j < request.opponents.size(); ++j) {
      gifts.push_back(CardGift{cards[j], request.opponents[j]});
    }
    // Waits until the chosen cards have finished moving, so that the undo prompt does not appear
    // over cards still in flight.
    co_await giveAwayMoves_;
    const std::optional<Millis> after =
        settings_.confirmSteps() ? std::nullopt : std::optional<Millis>(kAutoAcceptGiftsAfter);
    auto prompt = std::make_shared<UndoPrompt>(after);
    bool keep = false;
    if (after) {
      keep = co_await prompts_.showPrompt<UndoPrompt>(prompt, after,
                                                      [](UndoPrompt& p) { p.accept(); });
    } else {
      keep = co_await prompts_.showPrompt(prompt);
    }
    if (keep) break;
    for (const Card& c : cards) returnToHand(c);
    if (view_) view_->setBanner(std::nullopt);
  }
  if (view_) view_->highlightSeat(std::nullopt);
  co_return gifts;
}

Task<std::vector<Card>> TableGame::requestCardsToGive(const DistributionRequest& request) {
  chosenCards_.clear();
  cardsToChoose_ = static_cast<int>(request.opponents.size());
  choiceCandidates_ = *request.hand;
  pendingChoice_.emplace();
  // The future is taken right away, because whoever answers moves the completer out of
  // pendingChoice_ and resets it.
  Future<std::vector<Card>> choice = pendingChoice_->future();
  if (view_) {
    view_->highlightSeat(0);
    view_->setSelectableCards(*request.hand);
    view_->setBanner(giveAwayBanner(cardsToChoose_));
  }
  auto cards = co_await choice;
  co_return cards;
}

Task<std::optional<Points>> TableGame::askFinalContract(RaiseRequest request) {
  if (hasPresetRaise_) {
    const std::optional<Points> raise = presetRaise_;
    clearPresetRaise();
    co_return raise;
  }
  match_.markUndoPoint();
  const AuctionRules rules(request.rules);
  auto prompt = std::make_shared<ContractPrompt>(request.contract, rules.handBacking(*request.hand),
                                                 request.minimum, false);
  // A prompt is shown only if there is a range to choose from. With contract 100 and both floor
  // and maximum at 120 the answer is 120 without asking; with all three at 100 there is no raise.
  if (prompt->floor < prompt->maximum) {
    auto answer = co_await prompts_.showPrompt(prompt);
    co_return answer;
  }
  if (prompt->floor > prompt->contract) co_return prompt->floor;
  co_return std::nullopt;
}

Task<CardPlay> TableGame::requestCardPlay(PlayContext context) {
  match_.markUndoPoint();
  pendingPlay_.emplace();
  Future<CardPlay> play = pendingPlay_->future();
  if (view_) {
    view_->highlightSeat(0);
    view_->setSelectableCards(context.legalCards);
  }
  // Moved only after the view has taken the legal cards from it. Both pendingPlay_ and this
  // request must be set for a card to be accepted.
  pendingPlayRequest_ = std::move(context);
  auto answer = co_await play;
  co_return answer;
}

// Puts a chosen card back and makes it selectable again. The zone is changed before the relayout,
// so that the layout already sees the card in its new place. Callers that want no further taps
// must clear the selectable cards afterwards.
void TableGame::returnToHand(Card card) {
  if (!view_) return;
  auto sprite = view_->spriteOf(card);
  if (!sprite) return;
  sprite->zone = 0;
  std::vector<Card> selectable(view_->selectableCards().begin(), view_->selectableCards().end());
  selectable.push_back(card);
  view_->setSelectableCards(selectable);
  view_->relayout();
  std::erase(chosenCards_, card);
}

// Without a human seat there is no autopilot to speak of, and the answer is false.
bool TableGame::autopilotHasSeat() {
  const HumanSeatPlayer* human = match_.humanSeat();
  return human != nullptr && human->fullAutopilot;
}

void TableGame::takeBackGifts(const std::vector<CardGift>& gifts) {
  for (const CardGift& g : gifts) returnToHand(g.card);
  if (view_) {
    // Each returned card was made selectable again above; the autopilot decides from here, so the
    // hand must not react to taps.
    view_->setSelectableCards({});
    view_->setBanner(std::nullopt);
    view_->highlightSeat(std::nullopt);
  }
}

// Answers whatever is waiting, in the order card play, gift choice, prompt, and tells whether
// there was anything to answer. A play takes the first legal card, a choice the first candidates:
// with two opponents, the first two cards of the hand.
bool TableGame::answerPendingAutomatically() {
  if (pendingPlay_ && pendingPlayRequest_ && !pendingPlayRequest_->legalCards.empty()) {
    const Card card = pendingPlayRequest_->legalCards.front();
    const CardPlay play{card, marriageSuitOf(card, *pendingPlayRequest_)};
    // The completer is moved out and the pending state cleared before it is completed, because
    // completing may resume the asking coroutine, which can lead to the next ask setting these
    // same members.
    Completer<CardPlay> done = std::move(*pendingPlay_);
    pendingPlay_.reset();
    pendingPlayRequest_.reset();
    if (view_) {
      view_->setSelectableCards({});
      view_->highlightSeat(std::nullopt);
    }
    done.complete(play);
    return true;
  }
  // The size test keeps the range copied below inside the candidates.
  if (pendingChoice_ && choiceCandidates_.size() >= static_cast<size_t>(cardsToChoose_)) {
    Completer<std::vector<Card>> done = std::move(*pendingChoice_);
    pendingChoice_.reset();
    if (view_) {
      view_->setSelectableCards({});
      view_->setBanner(std::nullopt);
    }
    done.complete(
        std::vector<Card>(choiceCandidates_.begin(), choiceCandidates_.begin() + cardsToChoose_));
    return true;
  }
  return prompts_.answerCurrentAutomatically();
}

// Card input.

void TableGame::onCardTapDown(Vec2 point) {
  // No selectable cards means that no ask for a card is open, and the touch is ignored without
  // feedback.
  if (disposed_ || !view_ || view_->selectableCards().empty()) return;
  auto hit = view_->cardAt(point);
  if (!hit) return;
  if (!view_->isSelectable(hit->card())) {
    invalidCardFeedback();
    return;
  }
  view_->raiseCard(hit);
}

void TableGame::onCardDragUpdate(Vec2 point) {
  if (disposed_ || !view_ || view_->selectableCards().empty()) return;
  // Away from the cards nothing is found, and raising nothing lowers the card that was up. Whether
  // the card may be chosen is tested only when it is committed.
  view_->raiseCard(view_->cardAt(point));
}

void TableGame::onCardTapUp(Vec2 point) {
  if (!view_) return;
  // A raised card wins over the point of release, so a finger that slipped a little still plays
  // the card it lifted. The shared pointer keeps the sprite alive during the commit.
  std::shared_ptr<CardSprite> sprite =
      view_->raisedCard() ? view_->spriteOf(view_->raisedCard()->card()) : view_->cardAt(point);
  commitCard(sprite.get());
}

void TableGame::onCardTapCancel() {
  // Between asks the hand does not react: a card a cancelled drag has just played stays raised.
  if (disposed_ || !view_ || view_->selectableCards().empty()) return;
  view_->raiseCard(nullptr);
}

void TableGame::commitRaisedCard() {
  if (view_) commitCard(view_->raisedCard());
}

// A pending gift choice takes the card first. With no ask open at all, playCard() merely lowers
// the raised card.
void TableGame::commitCard(CardSprite* sprite) {
  if (pendingChoice_) {
    chooseGiftCard(sprite);
  } else {
    playCard(sprite);
  }
}

void TableGame::playCard(CardSprite* sprite) {
  if (sprite && !disposed_ && pendingPlay_ && pendingPlayRequest_ && view_) {
    if (view_->isSelectable(sprite->card())) {
      takePlay(sprite->card());
      return;
    }
    invalidCardFeedback();
  }
  if (view_) view_->lowerRaisedCard();
}

// Takes a card without a sprite, so it is checked against the request's legal cards and not
// against the view. A card that is not legal is ignored without feedback.
void TableGame::playCard(Card card) {
  if (disposed_ || !pendingPlay_ || !pendingPlayRequest_) return;
  const auto& legal = pendingPlayRequest_->legalCards;
  if (std::find(legal.begin(), legal.end(), card) == legal.end()) return;
  takePlay(card);
}

void TableGame::takePlay(Card card) {
  // The play and the position are read from the request before it is cleared below. The position
  // is the number of cards already in the trick: 0 when leading, 2 when playing last.
  const CardPlay play{card, marriageSuitOf(card, *pendingPlayRequest_)};
  const int position = static_cast<int>(pendingPlayRequest_->trick.plays.size());
  Completer<CardPlay> done = std::move(*pendingPlay_);
  pendingPlay_.reset();
  pendingPlayRequest_.reset();
  if (view_) {
    view_->setSelectableCards({}, card);
    view_->highlightSeat(std::nullopt);
  }
  lightHaptic();
  // A network table's card starts for the trick at the tap (before the answer resumes anyone,
  // so that the presenter's step finds the move); a local one stays raised until the presenter
  // moves it.
  if (presenter_ && !presenter_->isLocal() && !disposed_)
    presenter_->moveTappedCard(card, position);
  done.complete(play);
}

void TableGame::chooseGiftCard(CardSprite* sprite) {
  if (sprite && !disposed_ && pendingChoice_ && view_) {
    if (view_->isSelectable(sprite->card())) {
      takeGiftCard(sprite->card());
      return;
    }
    invalidCardFeedback();
  }
  if (view_) view_->lowerRaisedCard();
}

// Rejects cards outside the hand and cards already chosen, so the same card cannot be given twice.
void TableGame::chooseGiftCard(Card card) {
  if (disposed_ || !pendingChoice_) return;
  if (std::find(choiceCandidates_.begin(), choiceCandidates_.end(), card) ==
          choiceCandidates_.end() ||
      std::find(chosenCards_.begin(), chosenCards_.end(), card) != chosenCards_.end()) {
    return;
  }
  takeGiftCard(card);
}

namespace {
// Runs one move after another. The arguments are taken by value, so they live in the coroutine for
// as long as it is suspended. A failure of the previous move is swallowed, so that this one still
// runs; its own failure is passed on through the completer.
Task<void> chainedMove(Future<void> previous, std::function<Future<void>()> start,
                       Completer<void> done) {
  try {
    co_await previous;
  } catch (...) {
  }
  try {
    Future<void> move = start();
    co_await move;
    done.complete();
  } catch (...) {
    done.completeError(std::current_exception());
  }
}
}  // namespace

void TableGame::takeGiftCard(Card card) {
  chosenCards_.push_back(card);
  // The place in the order of choosing, from 0; the same index later picks the receiving opponent
  // in chooseGifts().
  const int index = static_cast<int>(chosenCards_.size()) - 1;
  lightHaptic();
  if (view_) {
    std::vector<Card> rest;
    for (const Card& c : view_->selectableCards())
      if (c != card) rest.push_back(c);
    if (!rest.empty()) view_->setSelectableCards(rest);
    // The moves run one after another, in the order chosen.
    std::function<Future<void>()> start = [this, card, index] {
      // A chained move starts later than the tap, so the view is tested again at that time.
      if (!view_) return readyFuture();
      return view_->moveChosenCard(card, index);
    };
    // If the last move has finished, this one starts within the tap; otherwise it is queued behind
    // it. Either way giveAwayMoves_ then stands for the newest move, so awaiting it waits for all
    // of them.
    if (giveAwayMoves_.isCompleted()) {
      giveAwayMoves_ = start();
    } else {
      Completer<void> done;
      Future<void> chained = done.future();
      tasks().spawn(chainedMove(giveAwayMoves_, std::move(start), std::move(done)));
      giveAwayMoves_ = std::move(chained);
    }
  }
  // With two opponents the first tap leaves 1 and only changes the banner; the second leaves 0 and
  // completes the choice.
  const int remaining = cardsToChoose_ - static_cast<int>(chosenCards_.size());
  if (remaining > 0) {
    if (view_) view_->setBanner(giveAwayBanner(remaining));
    return;
  }
  Completer<std::vector<Card>> done = std::move(*pendingChoice_);
  pendingChoice_.reset();
  if (view_) {
    view_->setSelectableCards({});
    view_->setBanner(std::nullopt);
  }
  // chosenCards_ is not cleared here, because chooseGifts() still compares it with the answer; the
  // next request empties it.
  done.complete(chosenCards_);
}

// Reports only a card that may be chosen at the moment; a card that is merely lying there counts
// as none.
std::optional<Card> TableGame::cardAt(Vec2 point) const {
  if (!view_) return std::nullopt;
  auto hit = view_->cardAt(point);
  if (!hit || !view_->isSelectable(hit->card())) return std::nullopt;
  return hit->card();
}

}  // namespace vellisar
