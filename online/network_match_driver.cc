#include "online/network_match_driver.h"

#include <algorithm>
#include <exception>

#include "base/debug_log.h"
#include "game/protocol_exception.h"
#include "online/game_client.h"
#include "online/local_requests.h"

namespace vellisar {
namespace {

constexpr int kHandSize = 7;

// An exception_ptr can only be read by throwing it again. The pointer must not be null; runQueue
// checks that before it calls.
std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

// mySeat is the player's seat as the server counts it; rotation_ maps it to local seat 0.
NetworkMatchDriver::NetworkMatchDriver(BotName botName, GameClient& client, NetworkTable& table,
                                       int mySeat, Agreements rules)
    : botName_(std::move(botName)),
      client_(client),
      table_(table),
      rotation_(mySeat),
      rules_(std::move(rules)) {}

// The body runs before any member is destroyed, so the suspended coroutine goes while the queue
// and the other members it uses still exist.
NetworkMatchDriver::~NetworkMatchDriver() { scope_.cancelAll(); }

void NetworkMatchDriver::enqueue(ServerMessage message) {
  queue_.push_back(std::move(message));
  if (running_) return;
  // Set before the spawn, because runQueue can run to its end inside that call and clear the flag;
  // set afterwards it would stay true with nothing running, and later messages would never be
  // handled.
  running_ = true;
  // What a single message throws is caught inside runQueue, so an error here comes from elsewhere,
  // such as a load that throws. The queued messages stay, and the next enqueue starts a new run.
  scope_.spawn(runQueue(), [this](std::exception_ptr error) {
    running_ = false;
    debugLog("NetworkMatchDriver: " + describe(error));
  });
}

Task<void> NetworkMatchDriver::runQueue() {
  const Future<void> loaded = table_.loaded();
  co_await loaded;
  while (!queue_.empty()) {
    ServerMessage message = std::move(queue_.front());
    // Popped before it is handled, so a message that throws is not tried again and the loop moves
    // on.
    queue_.pop_front();
    std::exception_ptr error;
    try {
      co_await handleMessage(std::move(message));
    } catch (...) {
      error = std::current_exception();
    }
    if (error) debugLog("NetworkMatchDriver: " + describe(error));
  }
  // Nothing suspends between the last empty check and this line, so on the loop no message can
  // slip in between and be left without a runner.
  running_ = false;
}

// The get_if pointers point into the message parameter, which lives in the coroutine's frame. A
// throw from any branch, also from the rotation itself, ends in runQueue's log.
Task<void> NetworkMatchDriver::handleMessage(ServerMessage message) {
  if (std::holds_alternative<ResyncEndMessage>(message)) {
    table_.setPresenterFastForward(false);
  } else if (auto* resync = std::get_if<ResyncStartMessage>(&message)) {
    co_await applyResync(std::move(*resync));
  } else if (auto* request = std::get_if<DecisionRequestMessage>(&message)) {
    // With own server seat 1, server seat 2 becomes local 1 and server seat 0 becomes local 2.
    ServerRequest local = request->request.rotated(rotation_);
    co_await answerRequest(std::move(local));
  } else if (auto* event = std::get_if<GameEventMessage>(&message)) {
    GameEvent local = event->event.rotated(rotation_);
    co_await applyEvent(std::move(local));
  } else if (auto* room = std::get_if<RoomStateMessage>(&message)) {
    co_await applySeatNames(std::move(*room));
  } else if (auto* error = std::get_if<ServerErrorMessage>(&message)) {
    // The server refused the stored answer: a repeat of the request must ask the player again
    // rather than send the refused answer once more.
    if (error->code == "illegal_move") {
      lastRequestId_.reset();
      lastAnswer_.reset();
    }
  }
}

Task<void> NetworkMatchDriver::answerRequest(ServerRequest request) {
  const int64_t id = request.id();
  // An empty optional equals no id. The queue finishes one ask before it handles the next request,
  // so this stops a direct second call made while an ask is open.
  if (pendingRequestId_ == id) co_return;
  // Only the newest answer is kept: a repeat of that id is answered from the store, while any
  // older id would be asked again.
  if (lastRequestId_ == id && lastAnswer_) {
    client_.send(*lastAnswer_);
    co_return;
  }
  pendingRequestId_ = id;
  std::unique_ptr<ClientMessage> answer;
  std::exception_ptr error;
  try {
    answer = co_await askTable(std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  pendingRequestId_.reset();  // also after a failed ask, so that a repeat asks again
  // Leaves before the answer is stored or sent, so the last good id and answer remain as they
  // were.
  if (error) std::rethrow_exception(error);
  // Stored before it is sent, so that a repeat of the id finds the answer even if the send throws.
  lastRequestId_ = id;
  lastAnswer_ = std::move(answer);
  client_.send(*lastAnswer_);
}

// Finds the request's kind by trying one after another, converts it to the table's own request
// type, awaits the ask and packs the value with the id. The id is what lets the server match the
// answer to its question.
Task<std::unique_ptr<ClientMessage>> NetworkMatchDriver::askTable(ServerRequest request) {
  HumanSeatQuestions& table = table_.questions();
  const int64_t id = request.id();
  if (const auto* r = request.as<ServerPlayRequest>()) {
    PlayContext context = toPlayContext(*r, rules_);
    const CardPlay play = co_await table.requestCardPlay(std::move(context));
    co_return std::make_unique<PlayAnswerMessage>(id, play);
  }
  if (const auto* r = request.as<ServerClaimRequest>()) {
    const ClaimRequest claim = toClaimRequest(*r);
    const bool value = co_await table.askClaim(claim);
    co_return std::make_unique<BoolAnswerMessage>(id, value);
  }
  if (const auto* r = request.as<ServerRaiseRequest>()) {
    RaiseRequest raise = toRaiseRequest(*r, rules_);
    const std::optional<Points> value = co_await table.askFinalContract(std::move(raise));
    co_return std::make_unique<RaiseAnswerMessage>(id, value);
  }
  if (const auto* r = request.as<ServerDiscardRequest>()) {
    DistributionRequest distribution = toDistributionRequest(*r, rules_);
    std::vector<CardGift> gifts = co_await table.askDistribution(std::move(distribution));
    // The player chose local seats, but the server expects its own: with own server seat 1, local
    // 1 goes back as 2 and local 2 as 0.
    for (CardGift& gift : gifts) gift.toSeat = rotation_.toServer(gift.toSeat);
    co_return std::make_unique<DiscardAnswerMessage>(id, std::move(gifts));
  }
  if (const auto* r = request.as<ServerDistributeRequest>()) {
    DistributionRequest distribution = toDistributionRequest(*r, rules_);
    const bool value = co_await table.askPlayOrGiveUp(std::move(distribution));
    co_return std::make_unique<BoolAnswerMessage>(id, value);
  }
  if (const auto* r = request.as<ServerUnhideRequest>()) {
    UnhideRequest unhide = toUnhideRequest(*r, rules_);
    const bool value = co_await table.askUnhide(std::move(unhide));
    co_return std::make_unique<BoolAnswerMessage>(id, value);
  }
  if (const auto* r = request.as<ServerHiddenGameRequest>()) {
    HiddenGameRequest hidden = toHiddenGameRequest(*r, rules_);
    const bool value = co_await table.askPlayDark(std::move(hidden));
    co_return std::make_unique<BoolAnswerMessage>(id, value);
  }
  // The last kind needs no test: std::get throws std::bad_variant_access if the request holds
  // anything but a bid request.
  const auto& r = std::get<ServerBidRequest>(request.value);
  BidRequest bid = toBidRequest(r, rules_);
  const AuctionCall call = co_await table.askBid(std::move(bid));
  co_return std::make_unique<BidAnswerMessage>(BidAnswerMessage::fromCall(id, call));
}

// Updates the driver's own state and the table, then awaits the presenter, so the next message
// waits until the step has been shown. e points into the event parameter, which the coroutine's
// frame keeps alive during that wait. An event kind without a branch is ignored.
Task<void> NetworkMatchDriver::applyEvent(GameEvent event) {
  MatchPresenter& presenter = table_.presenter();
  const auto seat = [](int64_t s) { return static_cast<int>(s); };  // rotated: 0 to 2

  if (const auto* e = event.as<DealEvent>()) {
    // Comes first because it throws on a bad hand: trump, trick, seen cards and highlight then
    // keep their old values.
    const Deal deal = buildPlaceholderDeal(e->hand);
    trump_.reset();
    currentTrick_.reset();
    seenCards_.clear();
    // The player's own cards count as seen from the start, so none of them is ever taken for a
    // placeholder.
    for (const Card card : e->hand) seenCards_.insert(card.code());
    table_.highlightSeat(std::nullopt);
    co_await presenter.dealStarted(deal, seat(e->firstBidder));
  } else if (event.as<GoldenDealEvent>()) {
    co_await presenter.goldenDealAnnounced();
  } else if (const auto* e = event.as<BidEvent>()) {
    const AuctionCall call = bidFromEvent(*e);
    co_await presenter.bidMade(seat(e->seat), call);
  } else if (const auto* e = event.as<AuctionWonEvent>()) {
    co_await presenter.auctionWon(seat(e->seat), e->contract);
  } else if (const auto* e = event.as<WidowRevealedEvent>()) {
    // A widow the server keeps hidden gives an empty list: nothing is swapped, but the presenter
    // still gets its step.
    std::vector<Card> widow = e->widow.value_or(std::vector<Card>{});
    for (const Card card : widow) {
      revealCardAtSeat(card, kNetworkWidowZone);
      // Marked card by card, so the next card of the same widow cannot push out one that was just
      // put in place.
      seenCards_.insert(card.code());
    }
    co_await presenter.talonShown(std::move(widow), e->shownToTable);
  } else if (const auto* e = event.as<WidowTakenEvent>()) {
    co_await presenter.talonTaken(seat(e->seat));
  } else if (const auto* e = event.as<HiddenGameEvent>()) {
    co_await presenter.darkGameChosen(seat(e->seat), e->contract);
  } else if (const auto* e = event.as<UnhideEvent>()) {
    co_await presenter.backedOutOfDark(seat(e->seat), e->contract, e->auctionReopened);
  } else if (const auto* e = event.as<RedealEvent>()) {
    co_await presenter.redeal(seat(e->seat));
  } else if (const auto* e = event.as<DistributeEvent>()) {
    co_await presenter.gaveUp(seat(e->seat), e->contract);
  } else if (const auto* e = event.as<GiftEvent>()) {
    const int from = seat(e->fromSeat);
    // A card this client may not see: one of the seat's placeholders travels face down.
    const Card card = e->card ? *e->card : placeholderAtSeat(from);
    if (e->card) {
      // Seat 0 holds real cards, so a gift from the player needs no swap.
      if (from != 0) revealCardAtSeat(card, from);
      seenCards_.insert(card.code());
    }
    co_await presenter.cardGiven(from, seat(e->toSeat), card, e->revealed);
  } else if (const auto* e = event.as<ContractRaisedEvent>()) {
    co_await presenter.contractRaised(seat(e->seat), e->from, e->to);
  } else if (const auto* e = event.as<TrickStartEvent>()) {
    // The trick takes the trump known so far, which MarriageEvent sets and DealEvent clears.
    currentTrick_ = Trick{seat(e->leader), trump_, {}};
    co_await presenter.announceContract(static_cast<int>(e->trickIndex));
  } else if (const auto* e = event.as<CardPlayedEvent>()) {
    const int player = seat(e->seat);
    if (player != 0) {
      revealCardAtSeat(e->card, player);
      seenCards_.insert(e->card.code());
    }
    // After a resynchronisation the deal may go on in the middle of a trick.
    if (!currentTrick_) currentTrick_ = Trick{player, trump_, {}};
    // Added before the presenter is called, so the trick it receives already contains this card.
    currentTrick_->addPlay(player, e->card);
    co_await presenter.cardPlayed(player, e->card, *currentTrick_);
  } else if (const auto* e = event.as<MarriageEvent>()) {
    trump_ = e->suit;
    co_await presenter.marriageDeclared(seat(e->seat), e->suit, e->value);
  } else if (const auto* e = event.as<FourAcesEvent>()) {
    co_await presenter.fourAcesLed(seat(e->seat));
  } else if (const auto* e = event.as<ClaimEvent>()) {
    std::vector<Card> hand = e->hand;
    co_await presenter.remainingTricksClaimed(seat(e->seat), std::move(hand));
  } else if (const auto* e = event.as<TrickWonEvent>()) {
    co_await presenter.trickTaken(seat(e->seat), e->points);
    // Cleared so that a card arriving without a TrickStartEvent opens a new trick instead of
    // joining the finished one.
    currentTrick_.reset();
  } else if (const auto* e = event.as<HandFinishedEvent>()) {
    DealOutcome outcome;
    outcome.redealt = e->redealt;
    outcome.contract = e->contract;
    outcome.declarerSeat = seat(e->declarerSeat);
    outcome.distributed = e->distributed;
    outcome.hiddenGame = e->hiddenGame;
    // Marriage points count only together with trick points; without trick points the outcome has
    // no points at all.
    if (e->trickPoints) {
      DealPoints points;
      points.trickPoints = toSeatArray<Points>(*e->trickPoints, "trickPoints");
      if (e->marriagePoints) {
        points.marriagePoints = toSeatArray<Points>(*e->marriagePoints, "marriagePoints");
      }
      outcome.points = points;
    }
    co_await presenter.dealEnded(outcome);
  } else if (const auto* e = event.as<HandScoredEvent>()) {
    table_.ownHistory().push_back(e->record);
    co_await presenter.dealScored(e->record);
  } else if (const auto* e = event.as<MatchFinishedEvent>()) {
    MatchResult result;
    if (e->winner) result.winnerSeat = seat(*e->winner);
    result.finalScores = e->scores;
    result.history = table_.ownHistory();
    // The table has the result, with a copy of the history, before the presenter's last step
    // begins.
    table_.setMatchResult(result);
    table_.highlightSeat(std::nullopt);
    co_await presenter.matchFinished(result);
  } else if (const auto* e = event.as<TurnEvent>()) {
    // The player's own asks highlight seat 0.
    if (e->seat != 0) table_.highlightSeat(seat(e->seat));
  }
}

Task<void> NetworkMatchDriver::applyResync(ResyncStartMessage resync) {
  table_.clearPreMovedCard();
  table_.setPresenterFastForward(true);
  std::vector<HandRecord> history;
  history.reserve(resync.history.size());
  for (const HandRecord& record : resync.history) {
    HandRecord local = record;
    local.declarerSeat = rotation_.toLocal(record.declarerSeat);
    local.scoresAfter = rotation_.rotateSeatList(record.scoresAfter);
    local.tookBolt = rotation_.rotateSeatList(record.tookBolt);
    local.scoreEvents = rotation_.rotateSeatList(record.scoreEvents);
    // Records restored here carry no barrel attempts, while one that arrives later in a
    // HandScoredEvent keeps its own.
    local.barrelAttemptsAfter.clear();
    history.push_back(std::move(local));
  }
  // Converted before history or scores are stored, so a list that is too short throws with both
  // still unchanged.
  const auto scores = toSeatArray<Points>(rotation_.rotateSeatList(resync.scores), "scores");
  table_.ownHistory() = std::move(history);
  table_.setPresenterRunningScores(scores);
  co_return;
}

Task<void> NetworkMatchDriver::applySeatNames(RoomStateMessage room) {
  for (const RoomSeat& roomSeat : room.seats) {
    const int local = toLocalSeat(roomSeat.seat);
    table_.seatNames()[local] = roomSeat.isAi ? botName_(local) : roomSeat.name;
    // Before the load the name is only stored. The text set on a loaded table comes from
    // tableSeatLabel, which may differ from the name.
    if (table_.isLoaded()) table_.setSeatName(local, table_.tableSeatLabel(local));
  }
  co_return;
}

Deal NetworkMatchDriver::buildPlaceholderDeal(const std::vector<Card>& hand) {
  std::set<int> codes;
  for (const Card card : hand) codes.insert(card.code());
  // Both counts are needed: seven cards with one of them twice have the right size but only six
  // codes.
  if (hand.size() != kHandSize || codes.size() != kHandSize) {
    throw ProtocolException(
        "deal hand is not seven distinct cards: " + std::to_string(hand.size()) + " cards, " +
        std::to_string(codes.size()) + " distinct");
  }
  std::vector<Card> rest;
  for (const Card card : newDeck()) {
    if (!codes.contains(card.code())) rest.push_back(card);
  }
  Deal deal;
  deal.hands[0] = hand;
  // The 24 cards less the hand leave 17: indexes 0 to 6 go to seat 1, 7 to 13 to seat 2 and 14 to
  // 16 to the widow.
  deal.hands[1].assign(rest.begin(), rest.begin() + kHandSize);
  deal.hands[2].assign(rest.begin() + kHandSize, rest.begin() + 2 * kHandSize);
  deal.widow.assign(rest.begin() + 2 * kHandSize, rest.end());
  return deal;
}

void NetworkMatchDriver::revealCardAtSeat(Card card, int zone) {
  const std::vector<CardSlot> slots = table_.cardSlots();
  const auto own =
      std::find_if(slots.begin(), slots.end(), [&](const CardSlot& s) { return s.card == card; });
  // A placeholder deal gives every card a sprite, so this happens when no deal has been laid out.
  if (own == slots.end()) throw StateError("no sprite for " + card.toString());
  if (own->zone == zone) return;
  const auto placeholder = std::find_if(slots.begin(), slots.end(), [&](const CardSlot& s) {
    return s.zone == zone && s.card != card && !seen(s.card);
  });
  // Logged rather than thrown, so the caller goes on and the event is still shown.
  if (placeholder == slots.end()) {
    debugLog("NetworkMatchDriver: no placeholder at seat " + std::to_string(zone) + " for " +
             card.toString());
    return;
  }
  // The two cards trade places, so every zone keeps its number of cards. If seat 2 plays 10♥ while
  // it lies in the widow, Q♦ from seat 2 moves to the widow.
  table_.swapCardSlots(card, placeholder->card);
}

Card NetworkMatchDriver::placeholderAtSeat(int seat) const {
  const std::vector<CardSlot> slots = table_.cardSlots();
  std::optional<Card> first;
  for (const CardSlot& slot : slots) {
    if (slot.zone != seat) continue;
    if (!seen(slot.card)) return slot.card;
    if (!first) first = slot.card;
  }
  // Thrown for an empty zone; the gift that asked for the card is then logged and skipped by the
  // queue.
  if (!first) throw StateError("no card at seat " + std::to_string(seat));
  return *first;
}

}  // namespace vellisar
