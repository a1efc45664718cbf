#include "table/table_game.h"

#include <algorithm>
#include <utility>

#include "app/sound_effects.h"
#include "base/debug_log.h"
#include "game/auction.h"
#include "game/deal_scorer.h"
#include "table/seat_names.h"
#include "table/table_texts.h"

namespace vellisar {

using namespace std::chrono_literals;

namespace {
constexpr Millis kAutoPassAfter{1800};
constexpr Millis kAutoAcceptGiftsAfter{1750};

// Lies over the table and takes the taps that land on a card the player may pick now.
class CardTapLayer : public Component {
 public:
  explicit CardTapLayer(TableGame& game) : game_(game) {}
  bool onTapDown(const PointerEvent& e) override {
    return game_.cardAt(e.canvasPosition).has_value();
  }
  void onTapUp(const PointerEvent& e) override { game_.tapUpAt(e.canvasPosition); }

 private:
  TableGame& game_;
};
}  // namespace

std::optional<Suit> marriageSuitOf(Card card, const PlayContext& request) {
  if (card.rank != Rank::king && card.rank != Rank::queen) return std::nullopt;
  const auto& suits = request.declarableMarriages;
  if (std::find(suits.begin(), suits.end(), card.suit) == suits.end()) return std::nullopt;
  return card.suit;
}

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
                    }}),
      giveAwayMoves_(readyFuture()),
      classicLandscapeSeen_(settings.classicLandscape()),
      largeCardIndexSeen_(settings.largeCardIndex()),
      match_(*this, settings, scheduler, std::move(setup)) {}

TableGame::~TableGame() {
  dispose();
  detach();
}

Task<void> TableGame::onLoad() {
  co_await match_.startMatch();
  loaded_ = true;
}

void TableGame::onGameResize(Vec2 size) {
  felt_->setSize(size);
  if (tapLayer_) tapLayer_->setSize(size);
  if (!view_) return;
  view_->setSize(size);
  view_->relayout();
}

void TableGame::onRemove() { dispose(); }

void TableGame::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // The match clears the run-time fast-forward flag once, as it stops; a successor that set it
  // again keeps it.
  match_.stop();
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

void TableGame::resetGameLog(std::optional<int64_t> matchKey, int dealCounterBase, bool forced) {
  log_.reset(matchKey ? GameLog::keyForSeed(*matchKey) : GameLog::uniqueKey(), dealCounterBase,
             forced);
}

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
  for (int seat = 0; seat < 3; ++seat) {
    const bool hidden = seat == 0 && !settings_.showYouOnTable();
    view_->setSeatName(seat, hidden ? std::string() : seatNames_[static_cast<size_t>(seat)]);
  }
}

void TableGame::refreshSeatPanels() {
  if (!view_ || !presenter_) return;
  for (int seat = 0; seat < 3; ++seat) {
    const auto i = static_cast<size_t>(seat);
    SeatFigures figures;
    figures.score = presenter_->runningScores()[i];
    figures.dealPoints = presenter_->dealScores()[i];
    figures.golden = presenter_->goldenDeal();
    if (presenter_->trumpSeat() == seat) figures.trump = presenter_->trumpSuit();
    view_->updateSeatPanel(seat, figures);
  }
  if (onChanged_) onChanged_();
}

void TableGame::listenToSettings() {
  if (settingsListener_ || disposed_) return;
  settingsListener_ = settings_.addListener([this] { tasks().spawn(onSettingsChanged()); });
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
  while (settingsAgain_ && !disposed_) {
    settingsAgain_ = false;
    co_await settingsPass();
  }
  settingsRunning_ = false;
}

Task<void> TableGame::settingsPass() {
  if (!loaded_ || !view_) co_return;
  const Locale locale = currentAppLocale(settings_);
  if (locale != loadedLocale_) {
    loadedLocale_ = locale;
    AppStrings::load(locale);
  }
  if (seatNamesSource_) {
    if (auto names = seatNamesSource_()) {
      for (size_t i = 0; i < std::min<size_t>(3, names->size()); ++i) seatNames_[i] = (*names)[i];
    }
  }
  applySeatNames();
  if (settings_.classicLandscape() != classicLandscapeSeen_) {
    classicLandscapeSeen_ = settings_.classicLandscape();
    view_->applyLayoutSetting();
  }
  if (settings_.largeCardIndex() != largeCardIndexSeen_) {
    largeCardIndexSeen_ = settings_.largeCardIndex();
    view_->refreshAllFaces();
  }
  const bool rebuilt = co_await art_.refreshFaces();
  if (rebuilt && !disposed_ && view_) view_->replaceFacePictures(art_.faces());
}

void TableGame::setInsets(TableInsets insets) {
  if (insets == insets_) return;
  insets_ = insets;
  if (!view_) return;
  view_->setInsets(insets);
  view_->relayout();
}

void TableGame::setSideReserve(double reserve) {
  if (reserve == sideReserve_) return;
  sideReserve_ = reserve;
  if (!view_) return;
  view_->setSideReserve(reserve);
  view_->relayout();
}

void TableGame::setReservedRect(std::optional<Rect> rect) {
  if (rect == reservedRect_ || disposed_) return;
  reservedRect_ = rect;
  if (!view_) return;
  view_->setReservedRect(rect);
  view_->relayout();
}

// Prompts.

Task<void> TableGame::showContinue(PromptAnchor anchor) {
  auto prompt = std::make_shared<ContinuePrompt>(anchor);
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showTalonPrompt(int declarer) {
  if (declarer != 0) {
    co_await showContinue(PromptAnchor::belowTableCards);
    co_return;
  }
  auto prompt = std::make_shared<TalonPrompt>();
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showAuctionResult(int seat, Points contract) {
  auto prompt = std::make_shared<AuctionResultPrompt>(
      contract, seatNames_[static_cast<size_t>(seat)], seat == 0);
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showClaimShown(int seat, std::vector<Card> cards) {
  auto prompt =
      std::make_shared<ClaimShownPrompt>(seatNames_[static_cast<size_t>(seat)], std::move(cards));
  co_await prompts_.showPrompt(prompt);
}

Task<void> TableGame::showGameOver(MatchSummary summary) {
  if (!disposed_ && !match_.stopped() && match_.setup().onMatchEnd) match_.setup().onMatchEnd();
  auto prompt = std::make_shared<GameOverPrompt>(std::move(summary));
  co_await prompts_.showPrompt(prompt);
}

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
  const bool onBarrel = seat < request.onBarrel.size() && request.onBarrel[seat];
  const std::vector<Card>& hand = *request.hand;
  const auto legal = rules.minimumLegalBid(hand, request.currentHigh, onBarrel);
  if (request.mustOpen && !settings_.confirmSteps() && legal) co_return AuctionCall::bid(*legal);
  match_.markUndoPoint();
  const Points maximum = rules.maximumBid(hand, request.currentHigh, onBarrel);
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

Task<bool> TableGame::askPlayOrGiveUp(DistributionRequest request) {
  match_.markUndoPoint();
  const auto declarer = static_cast<size_t>(request.seat);
  const DealScorer scorer(request.rules);
  const auto settlement =
      scorer.distributionSettlement(request.distributionCounts[declarer], request.contract);
  auto prompt = std::make_shared<PlayOrGiveUpPrompt>(request.contract, settlement.opponentGain,
                                                     settlement.declarerLoss);
  clearPresetRaise();
  const bool giveUp = co_await prompts_.showPrompt(prompt);
  if (giveUp) co_return true;
  std::vector<CardGift> gifts = co_await chooseGifts(request);
  const bool hidden = presenter_ && presenter_->hiddenGame();
  if (hidden || (request.goldenDeal && !request.rules.allowRaiseInGolden)) {
    storedGifts_ = std::move(gifts);
    co_return false;
  }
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
  if (contract->gaveUp()) {
    for (const CardGift& g : gifts) returnToHand(g.card);
    if (view_) {
      view_->setBanner(std::nullopt);
      view_->highlightSeat(std::nullopt);
    }
    co_return true;
  }
  storedGifts_ = std::move(gifts);
  presetRaise_ = raise;
  hasPresetRaise_ = true;
  co_return false;
}

Task<std::vector<CardGift>> TableGame::askDistribution(DistributionRequest request) {
  if (storedGifts_) {
    std::vector<CardGift> gifts = std::move(*storedGifts_);
    storedGifts_.reset();
    co_return gifts;
  }
  match_.markUndoPoint();
  auto gifts = co_await chooseGifts(std::move(request));
  co_return gifts;
}

Task<std::vector<CardGift>> TableGame::chooseGifts(DistributionRequest request) {
  std::vector<CardGift> gifts;
  for (;;) {
    std::vector<Card> cards = co_await requestCardsToGive(request);
    gifts.clear();
    for (size_t j = 0; j < cards.size() && j < request.opponents.size(); ++j) {
      gifts.push_back(CardGift{cards[j], request.opponents[j]});
    }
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
  pendingPlayRequest_ = std::move(context);
  auto answer = co_await play;
  co_return answer;
}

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

bool TableGame::answerPendingAutomatically() {
  if (pendingPlay_ && pendingPlayRequest_ && !pendingPlayRequest_->legalCards.empty()) {
    const Card card = pendingPlayRequest_->legalCards.front();
    const CardPlay play{card, marriageSuitOf(card, *pendingPlayRequest_)};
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
  if (pendingChoice_ && choiceCandidates_.size() >= static_cast<size_t>(cardsToChoose_)) {
    Completer<std::vector<Card>> done = std::move(*pendingChoice_);
    pendingChoice_.reset();
    done.complete(
        std::vector<Card>(choiceCandidates_.begin(), choiceCandidates_.begin() + cardsToChoose_));
    return true;
  }
  return prompts_.answerCurrentAutomatically();
}

// Card input.

void TableGame::playCard(Card card) {
  if (disposed_ || !pendingPlay_ || !pendingPlayRequest_) return;
  const auto& legal = pendingPlayRequest_->legalCards;
  if (std::find(legal.begin(), legal.end(), card) == legal.end()) return;
  const CardPlay play{card, marriageSuitOf(card, *pendingPlayRequest_)};
  const int trickPosition = static_cast<int>(pendingPlayRequest_->trick.plays.size());
  Completer<CardPlay> done = std::move(*pendingPlay_);
  pendingPlay_.reset();
  pendingPlayRequest_.reset();
  // Online the card sets off for the trick at once; the server's confirmation finds it there.
  if (isOnline() && presenter_) presenter_->moveTappedCard(card, trickPosition);
  if (view_) {
    view_->setSelectableCards({}, card);
    view_->highlightSeat(std::nullopt);
  }
  done.complete(play);
}

void TableGame::chooseGiftCard(Card card) {
  if (disposed_ || !pendingChoice_) return;
  if (std::find(choiceCandidates_.begin(), choiceCandidates_.end(), card) ==
          choiceCandidates_.end() ||
      std::find(chosenCards_.begin(), chosenCards_.end(), card) != chosenCards_.end()) {
    return;
  }
  chosenCards_.push_back(card);
  const int index = static_cast<int>(chosenCards_.size()) - 1;
  if (view_) giveAwayMoves_ = view_->moveChosenCard(card, index);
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
  done.complete(chosenCards_);
}

std::optional<Card> TableGame::cardAt(Vec2 point) const {
  if (!view_) return std::nullopt;
  std::shared_ptr<CardSprite> top;
  for (const auto& s : view_->cards()) {
    if (s->zone != 0 || !view_->selectableCards().contains(s->card())) continue;
    auto local = s->toLocal(point);
    if (!local || !s->containsLocalPoint(*local)) continue;
    if (!top || s->priority() >= top->priority()) top = s;
  }
  if (!top) return std::nullopt;
  return top->card();
}

bool TableGame::tapUpAt(Vec2 point) {
  auto card = cardAt(point);
  if (!card) return false;
  if (pendingPlay_) {
    playCard(*card);
    return true;
  }
  if (pendingChoice_) {
    chooseGiftCard(*card);
    return true;
  }
  return false;
}

}  // namespace vellisar
