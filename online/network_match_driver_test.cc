/*
 * Runs the real driver and a real GameClient against fakes and compares what comes out at both
 * ends. Frames to the server collect in sent_, table calls in FakeNetworkTable's steps, presenter
 * calls in its shown.events and questions in HeldQuestions. Everything runs on one thread:
 * enqueue, loadTable and release carry the work as far as it can go before they return, so the
 * checks can follow directly. Only a held ask, an unfinished load or a deal pause on the virtual
 * scheduler leaves the driver waiting.
 */
#include "online/network_match_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/debug_log.h"
#include "base/future.h"
#include "base/scheduler.h"
#include "base/spawn.h"
#include "online/game_client.h"
#include "online/local_requests.h"
#include "testing/card_text.h"
#include "testing/fake_web_socket.h"
#include "testing/recording_presenter.h"

namespace vellisar {
namespace {

using testing::card;
using testing::cards;
using testing::FakeSocket;

// The player's side: every ask records its request and answers the value set for it, at once
// or, while `hold` is on, when the test releases it.
class HeldQuestions : public HumanSeatQuestions {
 public:
  // Names of the asks in call order; an ask that then fails is listed too.
  std::vector<std::string> asked;
  bool hold = false;
  // Makes the next ask throw this text, once.
  std::optional<std::string> failWith;
  // Number of answer() coroutines that have started and not yet been destroyed. It lets a test see
  // that dropping the driver really frees a suspended ask.
  std::shared_ptr<int> live = std::make_shared<int>(0);

  AuctionCall bid = AuctionCall::bid(105);
  bool yes = true;
  std::vector<CardGift> gifts;
  std::optional<Points> raise;
  CardPlay play{Card{Suit::hearts, Rank::ace}, std::nullopt};

  std::optional<BidRequest> lastBid;
  std::optional<DistributionRequest> lastDistribution;
  std::optional<PlayContext> lastPlay;

  // True from the moment an ask starts waiting until release() is called.
  bool holding() const { return held_.has_value(); }
  // Must only be called while holding() is true. held_ is emptied before complete() resumes the
  // ask, because the resumed queue may reach another held ask, which puts its own completer there.
  void release() { std::exchange(held_, std::nullopt)->complete(); }

  // Not a coroutine itself: it notes the request and passes on the task of answer(). The value is
  // copied into that task, so changing bid during a hold does not alter the answer under way.
  Task<AuctionCall> askBid(BidRequest r) override {
    lastBid = r;
    return answer("askBid", bid);
  }
  Task<bool> askPlayOrGiveUp(DistributionRequest r) override {
    lastDistribution = r;
    return answer("askPlayOrGiveUp", yes);
  }
  Task<bool> askPlayDark(HiddenGameRequest) override { return answer("askPlayDark", yes); }
  Task<bool> askUnhide(UnhideRequest) override { return answer("askUnhide", yes); }
  Task<std::vector<CardGift>> askDistribution(DistributionRequest r) override {
    lastDistribution = r;
    return answer("askDistribution", gifts);
  }
  Task<std::optional<Points>> askFinalContract(RaiseRequest) override {
    return answer("askFinalContract", raise);
  }
  Task<CardPlay> requestCardPlay(PlayContext c) override {
    lastPlay = c;
    return answer("requestCardPlay", play);
  }
  Task<bool> askClaim(ClaimRequest) override { return answer("askClaim", yes); }

 private:
  // Shared body of all the asks. The name and the value are taken by copy because the coroutine
  // may outlive the call that made it.
  template <typename T>
  Task<T> answer(std::string name, T value) {
    // Counts through its constructor and destructor, so the number falls whether the coroutine
    // returns, throws or is destroyed while it waits.
    struct Live {
      std::shared_ptr<int> count;
      explicit Live(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
      ~Live() { --*count; }
    } alive(live);
    asked.push_back(name);
    // The exchange clears failWith before the throw, so a repeat of the request gets a normal
    // answer.
    if (failWith) throw StateError(*std::exchange(failWith, std::nullopt));
    if (hold) {
      // Each held ask gets a fresh completer, since the last one is already used up.
      held_.emplace();
      const Future<void> wait = held_->future();
      co_await wait;
    }
    co_return value;
  }
  std::optional<Completer<void>> held_;
};

// Declared early because the presenter keeps a reference to the table while the table holds the
// presenter as a member.
class FakeNetworkTable;

// Records like the shared presenter and, as the real table does, lays out one sprite per card.
class PresenterFake : public testing::RecordingPresenter {
 public:
  explicit PresenterFake(FakeNetworkTable& table) : table_(table) {}
  // When set, the deal step lasts this long on the scheduler, as the table's pacing would.
  Scheduler* scheduler = nullptr;
  // Has no effect while scheduler is null.
  Millis dealPause{0};
  std::optional<Deal> lastDeal;
  std::optional<DealOutcome> lastOutcome;
  // A copy, since the driver goes on adding to its own trick and clears it when the trick is won.
  std::optional<Trick> lastTrick;
  std::optional<MatchResult> lastResult;

  Task<void> dealStarted(const Deal& deal, int firstBidder) override;
  Task<void> dealEnded(DealOutcome outcome) override {
    lastOutcome = outcome;
    return RecordingPresenter::dealEnded(outcome);
  }
  Task<void> cardPlayed(int seat, Card c, const Trick& trick) override {
    lastTrick = trick;
    return RecordingPresenter::cardPlayed(seat, c, trick);
  }
  Task<void> matchFinished(const MatchResult& result) override {
    lastResult = result;
    return RecordingPresenter::matchFinished(result);
  }

 private:
  FakeNetworkTable& table_;
};

// Stands in for the screen: it holds the card slots the driver reads and swaps, and notes the
// order of the calls made on it.
class FakeNetworkTable : public NetworkTable {
 public:
  HeldQuestions asks;
  // Built before slots and the members below it, which is fine because PresenterFake only stores
  // the reference.
  PresenterFake shown{*this};
  std::vector<CardSlot> slots;
  std::vector<std::string> steps;  // the table's own calls, in order
  std::array<std::string, 3> names{"You", "West", "East"};
  std::vector<HandRecord> history;
  std::optional<MatchResult> result;
  // Not complete at first, so a driver waits until the test calls loadTable().
  Completer<void> load;

  HumanSeatQuestions& questions() override { return asks; }
  MatchPresenter& presenter() override { return shown; }
  void setPresenterFastForward(bool on) override {
    steps.push_back(on ? "fastForward on" : "fastForward off");
  }
  void setPresenterRunningScores(const std::array<Points, 3>& s) override {
    steps.push_back("runningScores " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " +
                    std::to_string(s[2]));
  }
  void clearPreMovedCard() override { steps.push_back("clearPreMovedCard"); }
  std::vector<CardSlot> cardSlots() const override { return slots; }
  // Trades zone and order but leaves both entries where they are in the vector. cardSlots()
  // therefore keeps the order of the deal, which decides the first unseen placeholder the driver
  // finds.
  void swapCardSlots(Card a, Card b) override {
    steps.push_back("swap " + a.toString() + " " + b.toString());
    if (a == b) return;
    // Both references stay valid, as slotOf only searches and never resizes the vector.
    CardSlot& x = slotOf(a);
    CardSlot& y = slotOf(b);
    std::swap(x.zone, y.zone);
    std::swap(x.order, y.order);
  }
  std::array<std::string, 3>& seatNames() override { return names; }
  // Seat 0 has an empty label, so its step reads "setSeatName 0 " with a space at the end.
  std::string tableSeatLabel(int seat) const override {
    return seat == 0 ? "" : names[static_cast<size_t>(seat)];
  }
  void setSeatName(int seat, const std::string& text) override {
    steps.push_back("setSeatName " + std::to_string(seat) + " " + text);
  }
  void highlightSeat(std::optional<int> seat) override {
    steps.push_back("highlight " + (seat ? std::to_string(*seat) : std::string("none")));
  }
  std::vector<HandRecord>& ownHistory() override { return history; }
  void setMatchResult(MatchResult r) override { result = std::move(r); }
  Future<void> loaded() const override { return load.future(); }
  bool isLoaded() const override { return load.isCompleted(); }

  // Throws for a card that has no slot, so a wrong swap shows up as an error in the log.
  CardSlot& slotOf(Card c) {
    auto it =
        std::find_if(slots.begin(), slots.end(), [&](const CardSlot& s) { return s.card == c; });
    if (it == slots.end()) throw StateError("fake table: no slot for " + c.toString());
    return *it;
  }
  // The cards of a zone in order.
  std::string zoneText(int zone) const {
    std::vector<CardSlot> in;
    for (const CardSlot& s : slots) {
      if (s.zone == zone) in.push_back(s);
    }
    // Sorted by order because after a swap the vector's sequence no longer matches the places
    // within a zone.
    std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.order < b.order; });
    std::vector<Card> out;
    for (const CardSlot& s : in) out.push_back(s.card);
    return testing::cardsText(out);
  }
};

// Defined down here because it needs the complete FakeNetworkTable. It replaces all slots with
// those of the new deal, so cards swapped in an earlier deal leave no trace.
Task<void> PresenterFake::dealStarted(const Deal& deal, int firstBidder) {
  lastDeal = deal;
  table_.slots.clear();
  for (int seat = 0; seat < 3; ++seat) {
    for (size_t i = 0; i < deal.hands[seat].size(); ++i) {
      table_.slots.push_back({deal.hands[seat][i], seat, static_cast<int>(i)});
    }
  }
  for (size_t i = 0; i < deal.widow.size(); ++i) {
    table_.slots.push_back({deal.widow[i], kNetworkWidowZone, static_cast<int>(i)});
  }
  // Recorded before the pause, so a test sees the event while the step is still running.
  co_await RecordingPresenter::dealStarted(deal, firstBidder);
  if (scheduler) co_await sleepFor(*scheduler, dealPause);
}

ServerMessage event(GameEvent::Value value) {
  return GameEventMessage{GameEvent{std::move(value)}};
}
ServerMessage request(ServerRequest::Value value) {
  return DecisionRequestMessage{ServerRequest{std::move(value)}};
}

// Three different values, so a wrong rotation shows: for own server seat 1 they must become 20,
// 30, 10.
const std::vector<int64_t> kScores{10, 20, 30};
const std::vector<bool> kBarrel{false, false, false};

ServerBidRequest bidRequest(int64_t id, int64_t seat) {
  ServerBidRequest r;
  r.id = id;
  r.seat = seat;
  r.hand = cards("9S JS QS KS 10S AS 9C");
  r.currentHigh = 100;
  r.runningScores = kScores;
  r.onBarrel = kBarrel;
  return r;
}

// Serves both ServerDistributeRequest and ServerDiscardRequest, which share these fields.
template <typename R>
R distributionRequest(int64_t id, int64_t seat, std::vector<int64_t> opponents) {
  R r;
  r.id = id;
  r.seat = seat;
  // The seven cards of kHand and three more.
  r.hand = cards("9S JS QS KS 10S AS 9C JC QC KC");
  r.opponents = std::move(opponents);
  r.contract = 110;
  r.runningScores = kScores;
  r.distributionCounts = {0, 0, 0};
  r.onBarrel = kBarrel;
  return r;
}

// The seat leads the trick itself and may play two of its three cards; a test that needs a trick
// under way overwrites these fields.
ServerPlayRequest playRequest(int64_t id, int64_t seat) {
  ServerPlayRequest r;
  r.id = id;
  r.seat = seat;
  r.hand = cards("AH KH 9S");
  r.legalCards = cards("AH KH");
  r.trickLeader = seat;
  r.trickPoints = {0, 0, 0};
  r.marriagePoints = {0, 0, 0};
  r.runningScores = kScores;
  r.onBarrel = kBarrel;
  r.bids = {0, 0, 0};
  r.declaredMarriages = {0, 0, 0};
  return r;
}

// Takes all six spades and the nine of clubs, so the placeholder deal starts with J♣ and its
// contents are easy to predict.
const std::vector<Card> kHand = cards("9S JS QS KS 10S AS 9C");

// The driver is declared after the client and the table and is therefore destroyed before them, as
// it requires.
class NetworkMatchDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugLogEcho(false);
    spawn(client_.connect("ws://fake"));
    // Connected already, because the socket factory calls onReady while connect is still running.
    // If this fails, the test body does not run.
    ASSERT_EQ(client_.status().value(), ConnStatus::connected);
  }
  void TearDown() override { setDebugLogEcho(true); }

  std::unique_ptr<NetworkMatchDriver> makeDriver(int mySeat) {
    // Computer players are named by local seat, so the names in the checks also show which seat
    // number the driver passed.
    return std::make_unique<NetworkMatchDriver>(
        [](int seat) { return "Computer " + std::to_string(seat); }, client_, table_, mySeat,
        Agreements{});
  }
  // Keeps the driver in the fixture; a second call replaces the first one. Tests that drop a
  // driver halfway use makeDriver and hold it themselves.
  NetworkMatchDriver& driver(int mySeat = 0) {
    driver_ = makeDriver(mySeat);
    return *driver_;
  }
  void loadTable() { table_.load.complete(); }

  // Declared before client_, which refers to it and to sent_, so both outlive the client.
  VirtualScheduler scheduler_;
  std::vector<std::string> sent_;
  GameClient client_{scheduler_, [this](const std::string&, WebSocketHandlers handlers) {
                       // Reports ready before the socket has even been returned, which saves the
                       // tests from waiting for a connection.
                       handlers.onReady();
                       return std::make_unique<FakeSocket>(sent_);
                     }};
  FakeNetworkTable table_;
  std::unique_ptr<NetworkMatchDriver> driver_;
  DebugLogCapture log_;
};

// A message that arrives before the load must not touch the table at all, not even its highlight.
TEST_F(NetworkMatchDriverTest, NothingIsHandledBeforeTheLoadThenAllInArrivalOrder) {
  auto& d = driver();
  d.enqueue(event(DealEvent{kHand, 1}));
  d.enqueue(event(BidEvent{1, false, 100}));
  d.enqueue(event(BidEvent{2, true, 0}));
  EXPECT_TRUE(table_.shown.events.empty());
  EXPECT_TRUE(table_.steps.empty());
  // Completing the load resumes the waiting queue at once, so all three events are recorded when
  // this returns.
  loadTable();
  EXPECT_EQ(table_.shown.events,
            (std::vector<std::string>{"dealStarted 1", "bidMade 1 bid 100", "bidMade 2 pass"}));
  d.enqueue(event(AuctionWonEvent{1, 100}));  // a loaded table handles at once
  EXPECT_EQ(table_.shown.events.back(), "auctionWon 1 100");
}

TEST_F(NetworkMatchDriverTest, EachEventStepIsAwaitedBeforeTheNextMessage) {
  loadTable();
  auto& d = driver();
  table_.shown.scheduler = &scheduler_;
  table_.shown.dealPause = Millis(900);
  d.enqueue(event(DealEvent{kHand, 0}));
  d.enqueue(request(bidRequest(1, 0)));
  // One millisecond short of the 900 ms pause: the deal is recorded, but its step has not ended
  // and the bid request still waits.
  scheduler_.advance(Millis(899));
  EXPECT_EQ(table_.shown.events, std::vector<std::string>{"dealStarted 0"});
  EXPECT_TRUE(table_.asks.asked.empty());
  scheduler_.advance(Millis(1));
  EXPECT_EQ(table_.asks.asked, std::vector<std::string>{"askBid"});
  // The ask answers without a hold, so the frame goes out within the same advance.
  EXPECT_EQ(sent_.size(), 1u);
}

// Order matters here because a turn or a bid shown while the player still decides would run ahead
// of the game.
TEST_F(NetworkMatchDriverTest, AWaitingRequestHoldsEveryLaterMessage) {
  loadTable();
  auto& d = driver();
  table_.asks.hold = true;
  d.enqueue(request(bidRequest(7, 0)));
  d.enqueue(event(TurnEvent{1, false}));
  d.enqueue(event(BidEvent{1, true, 0}));
  ASSERT_TRUE(table_.asks.holding());
  EXPECT_EQ(d.pendingRequestId(), 7);
  // The TurnEvent for seat 1 would have highlighted it, so an empty list proves that it is still
  // queued.
  EXPECT_TRUE(table_.steps.empty());
  EXPECT_TRUE(sent_.empty());
  // Runs the answer, the send and both waiting events before it returns.
  table_.asks.release();
  EXPECT_EQ(
      sent_,
      (std::vector<std::string>{R"({"v":1,"type":"bidAnswer","id":7,"pass":false,"value":105})"}));
  EXPECT_EQ(table_.steps, (std::vector<std::string>{"highlight 1"}));
  EXPECT_EQ(table_.shown.events, (std::vector<std::string>{"bidMade 1 pass"}));
  EXPECT_EQ(d.pendingRequestId(), std::nullopt);
  EXPECT_EQ(d.lastRequestId(), 7);
}

TEST_F(NetworkMatchDriverTest, EachRequestKindAsksItsQuestionAndSendsItsAnswer) {
  loadTable();
  // Own server seat 1: the server's seat 1 is local 0, seat 2 local 1, seat 0 local 2.
  auto& d = driver(1);
  table_.asks.gifts = {{card("9S"), 1}, {card("JS"), 2}};
  table_.asks.raise = 120;
  // In the deck's order of suits and ranks K♥ has code 3 * 6 + 3 = 21 and hearts is suit 3; both
  // numbers appear in the expected playAnswer frame.
  table_.asks.play = {card("KH"), Suit::hearts};
  ServerHiddenGameRequest hidden;
  hidden.id = 3, hidden.seat = 1, hidden.hand = kHand, hidden.runningScores = kScores;
  ServerUnhideRequest unhide;
  unhide.id = 4, unhide.seat = 1, unhide.hand = kHand, unhide.runningScores = kScores;
  ServerRaiseRequest raise;
  raise.id = 6, raise.seat = 1, raise.contract = 110;
  ServerClaimRequest claim;
  claim.id = 8, claim.seat = 1, claim.tricksLeft = 3;
  struct Case {
    ServerRequest::Value request;
    const char* ask;
    std::string frame;
  };
  const Case cases[] = {
      {bidRequest(1, 1), "askBid", R"({"v":1,"type":"bidAnswer","id":1,"pass":false,"value":105})"},
      {hidden, "askPlayDark", R"({"v":1,"type":"boolAnswer","id":3,"value":true})"},
      {unhide, "askUnhide", R"({"v":1,"type":"boolAnswer","id":4,"value":true})"},
      {distributionRequest<ServerDistributeRequest>(5, 1, {0, 2}), "askPlayOrGiveUp",
       R"({"v":1,"type":"boolAnswer","id":5,"value":true})"},
      // Local seats 1 and 2 go back as server seats 2 and 0.
      {distributionRequest<ServerDiscardRequest>(9, 1, {0, 2}), "askDistribution",
       R"({"v":1,"type":"discardAnswer","id":9,"gifts":[{"card":0,"toSeat":2},{"card":1,"toSeat":0}]})"},
      {raise, "askFinalContract", R"({"v":1,"type":"raiseAnswer","id":6,"value":120})"},
      {playRequest(2, 1), "requestCardPlay",
       R"({"v":1,"type":"playAnswer","id":2,"card":21,"declareMarriage":3})"},
      {claim, "askClaim", R"({"v":1,"type":"boolAnswer","id":8,"value":true})"},
  };
  // One driver serves all cases. Their ids all differ, since a repeated id would be answered from
  // the stored answer without any ask.
  for (const Case& c : cases) {
    table_.asks.asked.clear();
    sent_.clear();
    d.enqueue(request(c.request));
    EXPECT_EQ(table_.asks.asked, std::vector<std::string>{c.ask}) << c.ask;
    EXPECT_EQ(sent_, std::vector<std::string>{c.frame}) << c.ask;
  }
  // The questions see local seats: the discard's opponents were server seats 0 and 2.
  ASSERT_TRUE(table_.asks.lastDistribution);
  EXPECT_EQ(table_.asks.lastDistribution->seat, 0);
  // Server seats 0 and 2 are local 2 and 1, yet 1, 2 is expected: the opponents come in ascending
  // local order.
  EXPECT_EQ(table_.asks.lastDistribution->opponents, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(table_.asks.lastDistribution->runningScores, (std::array<Points, 3>{20, 30, 10}));
}

// Checks the conversion alone, without driver or table.
TEST_F(NetworkMatchDriverTest, ThePlayContextCarriesTheTrickAndABeliefOfTheOwnHandOnly) {
  ServerPlayRequest r = playRequest(1, 0);
  r.trickLeader = 1;
  r.trickPlays = {{1, card("QH")}, {2, card("9H")}};
  r.trump = Suit::clubs;
  r.declarableMarriages = {Suit::hearts, Suit::spades};
  r.trumpDeclarerSeat = 2;
  const PlayContext c = toPlayContext(r, Agreements{});
  EXPECT_EQ(c.trick.leader, 1);
  EXPECT_EQ(c.trick.trump, Suit::clubs);
  EXPECT_EQ(c.trick.plays, (std::vector<TrickPlay>{{1, card("QH")}, {2, card("9H")}}));
  // The request lists hearts first, but the context gives the suits in deck order, spades before
  // hearts.
  EXPECT_EQ(c.declarableMarriages, (std::vector<Suit>{Suit::spades, Suit::hearts}));
  EXPECT_EQ(c.trumpDeclarerSeat, 2);
  ASSERT_TRUE(c.belief);
  EXPECT_EQ(c.belief->total, (std::array<int, 3>{3, 10, 10}));
  EXPECT_EQ(c.belief->known[0], 3);
  // The 24 cards less the three in the own hand. Q♥ and 9♥ on the table still count as unseen
  // here.
  EXPECT_EQ(c.belief->unseen, 21);
  EXPECT_EQ(c.unseenPool, c.belief->pool);
  // Bits follow the rank order 9 J Q K 10 A, so clearing 5 and 3 takes out the ace and the king of
  // hearts held in the hand.
  EXPECT_EQ(c.unseenPool[suitIndex(Suit::hearts)], kFullSuitMask & ~(1 << 5) & ~(1 << 3));
}

// Walks one id through all its states: ask open, answered, refused, answered again. Each stage
// relies on the one before it.
TEST_F(NetworkMatchDriverTest, RepeatedRequestsAreResentPendingOnesIgnoredRefusedOnesAskedAgain) {
  loadTable();
  auto& d = driver();
  const std::string answer = R"({"v":1,"type":"bidAnswer","id":7,"pass":false,"value":105})";

  // While its ask is pending, the same id is ignored.
  table_.asks.hold = true;
  d.enqueue(request(bidRequest(7, 0)));
  // Called directly, because through enqueue the repeat would only wait behind the held ask and
  // never meet the pending check.
  spawn(d.handleMessage(request(bidRequest(7, 0))));
  EXPECT_EQ(table_.asks.asked.size(), 1u);
  table_.asks.release();
  table_.asks.hold = false;
  EXPECT_EQ(sent_, std::vector<std::string>{answer});

  // After a reconnect the server repeats it: the stored answer goes out at once, unasked.
  d.enqueue(request(bidRequest(7, 0)));
  EXPECT_EQ(table_.asks.asked.size(), 1u);
  EXPECT_EQ(sent_, (std::vector<std::string>{answer, answer}));

  // Once the server refuses it, the repeat asks the player again.
  d.enqueue(ServerErrorMessage{"illegal_move", "no"});
  EXPECT_FALSE(d.hasLastAnswer());
  // A different answer from before, so the next frame shows whether the player was really asked or
  // the old bid was resent.
  table_.asks.bid = AuctionCall::passCall();
  d.enqueue(request(bidRequest(7, 0)));
  EXPECT_EQ(table_.asks.asked.size(), 2u);
  EXPECT_EQ(sent_.back(), R"({"v":1,"type":"bidAnswer","id":7,"pass":true,"value":0})");

  // Another error code keeps the stored answer.
  d.enqueue(ServerErrorMessage{"not_your_turn", "no"});
  d.enqueue(request(bidRequest(7, 0)));
  EXPECT_EQ(table_.asks.asked.size(), 2u);
  // The fourth frame is the stored pass sent once more: two bids, then two passes.
  EXPECT_EQ(sent_.size(), 4u);
}

// Without the reset of the pending id, the repeat would be ignored as still open and the server
// would never get an answer.
TEST_F(NetworkMatchDriverTest, AFailedAskIsLoggedClearsThePendingIdAndTheRepeatAsksAgain) {
  loadTable();
  auto& d = driver();
  table_.asks.failWith = "prompt answered twice";
  d.enqueue(request(bidRequest(7, 0)));
  EXPECT_TRUE(log_.contains("NetworkMatchDriver: prompt answered twice"));
  EXPECT_EQ(d.pendingRequestId(), std::nullopt);
  EXPECT_TRUE(sent_.empty());
  // The failure left no stored answer, so the same id leads to a second ask, which now succeeds.
  d.enqueue(request(bidRequest(7, 0)));
  EXPECT_EQ(table_.asks.asked.size(), 2u);
  EXPECT_EQ(sent_.size(), 1u);
}

// Without the hand the deck runs from J♣ to A♥, 17 cards, which are cut in that order into seven,
// seven and three.
TEST_F(NetworkMatchDriverTest, APlaceholderDealGivesEveryCardASpriteAndTheHandToSeatZero) {
  const Deal deal = NetworkMatchDriver::buildPlaceholderDeal(kHand);
  EXPECT_EQ(deal.hands[0], kHand);
  EXPECT_EQ(deal.hands[1], cards("JC QC KC 10C AC 9D JD"));
  EXPECT_EQ(deal.hands[2], cards("QD KD 10D AD 9H JH QH"));
  EXPECT_EQ(deal.widow, cards("KH 10H AH"));
}

TEST_F(NetworkMatchDriverTest, ABadDealHandIsRefusedAndTheQueueGoesOn) {
  loadTable();
  auto& d = driver();
  // Six cards, eight cards, and seven cards of which A♠ comes twice.
  const std::vector<Card> bad[] = {cards("9S JS QS KS 10S AS"), cards("9S JS QS KS 10S AS 9C JC"),
                                   cards("9S JS QS KS 10S AS AS")};
  for (const auto& hand : bad) d.enqueue(event(DealEvent{hand, 0}));
  EXPECT_EQ(log_.lines().size(), 3u);
  EXPECT_TRUE(
      log_.contains("NetworkMatchDriver: ProtocolException: deal hand is not seven "
                    "distinct cards: 7 cards, 6 distinct"));
  EXPECT_TRUE(table_.shown.events.empty());
  // Not even the highlight was cleared, since the hand is checked before anything else is done.
  EXPECT_TRUE(table_.steps.empty());
  // A good deal after three failures shows that the queue still runs.
  d.enqueue(event(DealEvent{kHand, 0}));
  EXPECT_EQ(table_.shown.events, std::vector<std::string>{"dealStarted 0"});
}

// Follows the sprites through one deal. Every step builds on the swaps and seen cards left by the
// steps before it, so their order cannot be changed freely.
TEST_F(NetworkMatchDriverTest, RevealedCardsTakeThePlaceOfUnseenPlaceholders) {
  loadTable();
  auto& d = driver();
  d.enqueue(event(DealEvent{kHand, 0}));
  EXPECT_EQ(table_.steps, std::vector<std::string>{"highlight none"});
  table_.steps.clear();

  // Seat 0 plays its own card: no swap.
  d.enqueue(event(TrickStartEvent{0, 0}));
  d.enqueue(event(CardPlayedEvent{0, card("AS")}));
  EXPECT_TRUE(table_.steps.empty());
  // Seat 2 plays the ten of hearts, a widow placeholder: it swaps with seat 2's first card.
  d.enqueue(event(CardPlayedEvent{2, card("10H")}));
  EXPECT_EQ(table_.steps, std::vector<std::string>{"swap 10♥ Q♦"});
  EXPECT_EQ(table_.zoneText(2), "10♥ K♦ 10♦ A♦ 9♥ J♥ Q♥");
  // Q♦ took the middle place that 10♥ had in the widow; the other two cards did not move.
  EXPECT_EQ(table_.zoneText(kNetworkWidowZone), "K♥ Q♦ A♥");
  EXPECT_EQ(table_.shown.events.back(), "cardPlayed 2 10♥");
  ASSERT_TRUE(table_.shown.lastTrick);
  // A♠ and 10♥: the driver adds a card to the trick before it shows it.
  EXPECT_EQ(table_.shown.lastTrick->plays.size(), 2u);
  table_.steps.clear();

  // The widow shows Q♦ (already there) and 10♦: 10♦ takes an unseen widow slot; the seen 10♥ at
  // seat 2 is never taken as a placeholder again.
  d.enqueue(event(WidowRevealedEvent{cards("QD 10D"), true}));
  EXPECT_EQ(table_.steps, std::vector<std::string>{"swap 10♦ K♥"});
  EXPECT_EQ(table_.zoneText(kNetworkWidowZone), "10♦ Q♦ A♥");
  EXPECT_EQ(table_.shown.events.back(), "talonShown Q♦ 10♦ shown");
  table_.steps.clear();

  // A hidden gift from seat 1 to seat 2 moves seat 1's first unseen card; a shown one from seat 1
  // is first swapped into seat 1.
  d.enqueue(event(GiftEvent{1, 2, std::nullopt, false}));
  EXPECT_EQ(table_.shown.events.back(), "cardGiven 1 2 J♣ hidden");
  // The fake does not move the slot of a given card, so J♣ still lies at seat 1 and is again the
  // first unseen card there.
  d.enqueue(event(GiftEvent{1, 0, card("AH"), true}));
  EXPECT_EQ(table_.steps, std::vector<std::string>{"swap A♥ J♣"});
  EXPECT_EQ(table_.shown.events.back(), "cardGiven 1 0 A♥ shown");
  EXPECT_TRUE(d.seenCards().contains(card("AH").code()));
  EXPECT_FALSE(d.seenCards().contains(card("JC").code()));
}

TEST_F(NetworkMatchDriverTest, WhatCannotBeRevealedIsLoggedAndLeftWhereItLies) {
  loadTable();
  auto& d = driver();
  d.enqueue(event(WidowRevealedEvent{std::nullopt, false}));
  // Two spaces, because the list of cards between them is empty.
  EXPECT_EQ(table_.shown.events, std::vector<std::string>{"talonShown  hidden"});
  // Before any deal there is no sprite at all: the gift fails, its step is skipped.
  d.enqueue(event(GiftEvent{1, 2, std::nullopt, false}));
  EXPECT_TRUE(log_.contains("NetworkMatchDriver: no card at seat 1"));
  // The missing sprite throws before the card reaches the trick or the presenter, so the event
  // count below stays at one.
  d.enqueue(event(CardPlayedEvent{1, card("AH")}));
  EXPECT_TRUE(log_.contains("NetworkMatchDriver: no sprite for A♥"));
  EXPECT_EQ(table_.shown.events.size(), 1u);

  d.enqueue(event(DealEvent{kHand, 0}));
  // Seat 1 holds seven placeholders; once all are seen a further card finds none.
  for (const Card c : cards("9H JH QH KH 10H AH 10D")) d.enqueue(event(CardPlayedEvent{1, c}));
  d.enqueue(event(CardPlayedEvent{1, card("QD")}));
  EXPECT_TRUE(log_.contains("NetworkMatchDriver: no placeholder at seat 1 for Q♦"));
  // Q♦ stays with seat 2, where the placeholder deal put it, although seat 1 is shown playing it.
  EXPECT_EQ(table_.slotOf(card("QD")).zone, 2);
  EXPECT_EQ(table_.shown.events.back(), "cardPlayed 1 Q♦");
}

TEST_F(NetworkMatchDriverTest, TricksFollowTheEventsAndStartWithoutATrickStartAfterAResync) {
  loadTable();
  auto& d = driver();
  d.enqueue(event(DealEvent{kHand, 0}));
  // No TrickStartEvent came first, so the driver opens the trick itself with the player of this
  // card as leader.
  d.enqueue(event(CardPlayedEvent{2, card("AH")}));
  ASSERT_TRUE(d.currentTrick());
  EXPECT_EQ(d.currentTrick()->leader, 2);
  d.enqueue(event(TrickWonEvent{2, 11}));
  EXPECT_FALSE(d.currentTrick());
  d.enqueue(event(MarriageEvent{0, Suit::spades, 40}));
  // Comes after the marriage, so the new trick must already carry spades as trump.
  d.enqueue(event(TrickStartEvent{0, 1}));
  EXPECT_EQ(d.currentTrick()->trump, Suit::spades);
  d.enqueue(event(DealEvent{kHand, 1}));
  EXPECT_FALSE(d.trump());
  EXPECT_FALSE(d.currentTrick());
  // Only the real TrickStartEvent is announced; the trick the driver opened by itself is not.
  EXPECT_EQ(table_.shown.eventsStartingWith("announceContract"),
            std::vector<std::string>{"announceContract 1"});
}

// Own server seat 1 makes the first entry of a server list the last local one, so 60, 40, 20 must
// come out as 40, 20, 60.
TEST_F(NetworkMatchDriverTest, HandFinishedGivesPointsOnlyWithTrickPoints) {
  loadTable();
  auto& d = driver(1);
  struct Case {
    const char* name;
    std::optional<std::vector<int64_t>> trickPoints, marriagePoints;
    std::optional<DealPoints> points;
  };
  const Case cases[] = {
      {"no points", std::nullopt, std::vector<int64_t>{1, 2, 3}, std::nullopt},
      {"no marriages", std::vector<int64_t>{60, 40, 20}, std::nullopt,
       DealPoints{{40, 20, 60}, {0, 0, 0}}},
      {"both, rotated", std::vector<int64_t>{60, 40, 20}, std::vector<int64_t>{0, 100, 0},
       DealPoints{{40, 20, 60}, {100, 0, 0}}},
  };
  for (const Case& c : cases) {
    HandFinishedEvent e;
    e.contract = 120, e.declarerSeat = 1, e.hiddenGame = true;
    e.trickPoints = c.trickPoints, e.marriagePoints = c.marriagePoints;
    d.enqueue(event(e));
    ASSERT_TRUE(table_.shown.lastOutcome) << c.name;
    EXPECT_EQ(table_.shown.lastOutcome->points, c.points) << c.name;
    EXPECT_EQ(table_.shown.lastOutcome->declarerSeat, 0) << c.name;
    EXPECT_TRUE(table_.shown.lastOutcome->hiddenGame) << c.name;
  }
}

TEST_F(NetworkMatchDriverTest, TurnsHighlightOpponentsInLocalSeats) {
  loadTable();
  auto& d = driver(1);
  // The player's own turn leaves no step, so three events give only two highlights.
  for (int64_t serverSeat : {0, 1, 2}) d.enqueue(event(TurnEvent{serverSeat, true}));
  // Server seat 0 is local 2, server seat 1 is the player (nothing), server seat 2 local 1.
  EXPECT_EQ(table_.steps, (std::vector<std::string>{"highlight 2", "highlight 1"}));
}

// Own server seat 1 shifts every per-seat list by one: 120, 0, -5 becomes 0, -5, 120.
TEST_F(NetworkMatchDriverTest, AResyncRestoresTheHistoryInLocalSeatsWithoutBarrelAttempts) {
  loadTable();
  auto& d = driver(1);
  table_.history.push_back(HandRecord{});  // from before the drop: replaced
  HandRecord server;
  server.declarerSeat = 0;
  server.contract = 120;
  server.madeContract = true;
  server.goldenDouble = true;
  server.scoresAfter = {120, 0, -5};
  server.tookBolt = {false, true, false};
  server.scoreEvents = {ScoreEvent::none, ScoreEvent::boltPenalty, ScoreEvent::trap};
  server.barrelAttemptsAfter = {0, 1, 2};
  d.enqueue(ResyncStartMessage{{120, 0, -5}, {server}});
  // Fast forward goes on before the scores are set, and the pre-moved card is cleared before both.
  EXPECT_EQ(table_.steps, (std::vector<std::string>{"clearPreMovedCard", "fastForward on",
                                                    "runningScores 0 -5 120"}));
  ASSERT_EQ(table_.history.size(), 1u);
  const HandRecord& local = table_.history[0];
  EXPECT_EQ(local.declarerSeat, 2);
  EXPECT_EQ(local.scoresAfter, (std::vector<int64_t>{0, -5, 120}));
  EXPECT_EQ(local.tookBolt, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(local.scoreEvents,
            (std::vector<ScoreEvent>{ScoreEvent::boltPenalty, ScoreEvent::trap, ScoreEvent::none}));
  EXPECT_TRUE(local.barrelAttemptsAfter.empty());
  EXPECT_EQ(local.contract, 120);
  EXPECT_TRUE(local.madeContract && local.goldenDouble && !local.distributed);

  d.enqueue(ResyncEndMessage{});
  EXPECT_EQ(table_.steps.back(), "fastForward off");
  // A record scored afterwards keeps its barrel attempts; the match result copies the history.
  d.enqueue(event(HandScoredEvent{server}));
  ASSERT_EQ(table_.history.size(), 2u);
  // Rotated like the other lists, from 0, 1, 2 to 1, 2, 0, but not cleared as it is in a restored
  // record.
  EXPECT_EQ(table_.history[1].barrelAttemptsAfter, (std::vector<int64_t>{1, 2, 0}));
  d.enqueue(event(MatchFinishedEvent{2, {1000, 500, 200}}));
  ASSERT_TRUE(table_.result);
  // Winner 2 on the server is local seat 1, and 1000 stands at that seat's... index in the server
  // list, which moves to the end below.
  EXPECT_EQ(table_.result->winnerSeat, 1);
  EXPECT_EQ(table_.result->finalScores, (std::vector<int64_t>{500, 200, 1000}));
  EXPECT_EQ(table_.result->history, table_.history);
  EXPECT_EQ(table_.shown.lastResult, table_.result);
  EXPECT_EQ(table_.steps.back(), "highlight none");
}

// Both lists hold two values instead of three, and the rotation throws before any use is made of
// them.
TEST_F(NetworkMatchDriverTest, BadPerSeatListsAreLoggedAndAskNothing) {
  loadTable();
  auto& d = driver(1);
  d.enqueue(ResyncStartMessage{{1, 2}, {}});
  ServerBidRequest shortScores = bidRequest(3, 1);
  shortScores.runningScores = {1, 2};
  d.enqueue(request(shortScores));
  EXPECT_EQ(log_.lines().size(), 2u);
  EXPECT_TRUE(log_.contains("NetworkMatchDriver: per-seat list too short to re-index"));
  EXPECT_TRUE(table_.asks.asked.empty());
  // The request fails while it is being rotated, before answerRequest is reached, so no id was
  // ever set as pending.
  EXPECT_EQ(d.pendingRequestId(), std::nullopt);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NetworkMatchDriverTest, RoomStateNamesSeatsByLocalSeat) {
  auto& d = driver(1);
  RoomStateMessage room;
  // The third field marks a computer player: seat 2 gets its name from the driver's callback, and
  // the one in the message is not used.
  room.seats = {{0, "Ann", false, true}, {1, "Me", false, true}, {2, "ignored", true, false}};
  // Before the load the names wait with the rest of the queue; handled directly they are only
  // stored.
  spawn(d.applySeatNames(room));
  EXPECT_EQ(table_.names, (std::array<std::string, 3>{"Me", "Computer 1", "Ann"}));
  EXPECT_TRUE(table_.steps.empty());
  room.seats[0].name = "Bea";
  // Enqueued as a copy with the new name; it waits for the load, after which the labels are set as
  // well.
  d.enqueue(room);
  loadTable();
  // The steps follow the order of the message, server seats 0, 1, 2, which are local 2, 0, 1.
  EXPECT_EQ(table_.steps, (std::vector<std::string>{"setSeatName 2 Bea", "setSeatName 0 ",
                                                    "setSeatName 1 Computer 1"}));
}

TEST_F(NetworkMatchDriverTest, DroppingTheDriverDestroysItsWaitingAndQueuedSteps) {
  loadTable();
  auto d = makeDriver(0);
  table_.asks.hold = true;
  d->enqueue(request(bidRequest(7, 0)));
  d->enqueue(event(BidEvent{1, true, 0}));
  // One ask is suspended, with the queue's coroutine waiting on it.
  ASSERT_EQ(*table_.asks.live, 1);
  d.reset();
  // The ask was destroyed without being released, so no answer can be sent for it later.
  EXPECT_EQ(*table_.asks.live, 0);
  // A presenter step that was waiting on a timer is gone with it.
  auto paced = makeDriver(0);
  table_.shown.scheduler = &scheduler_;
  table_.shown.dealPause = Millis(900);
  paced->enqueue(event(DealEvent{kHand, 0}));
  paced->enqueue(event(BidEvent{1, true, 0}));
  // Dropped in the middle of the 900 ms pause, with the bid still in the queue.
  paced.reset();
  // The deal was recorded before its pause began; it is cleared so that only late events would
  // show below.
  table_.shown.events.clear();
  // Goes past the end of the pause: a step that had survived would now resume and show the queued
  // bid.
  scheduler_.advance(Millis(1000));
  EXPECT_TRUE(table_.shown.events.empty());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NetworkMatchDriverTest, DroppingTheDriverBeforeTheLoadLeavesTheLoadHarmless) {
  auto d = makeDriver(0);
  d->enqueue(event(DealEvent{kHand, 0}));
  // Here the queue's coroutine is still waiting for the load and has handled nothing.
  d.reset();
  // Completing the load must find no one left to resume.
  loadTable();
  EXPECT_TRUE(table_.shown.events.empty());
  EXPECT_TRUE(table_.steps.empty());
}

}  // namespace
}  // namespace vellisar
