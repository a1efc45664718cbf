/*
 * Plays short pieces of a match by queueing server messages on the driver and running frames until
 * the table reaches the awaited state. The tests then compare the cards zone by zone and the JSON
 * text that the fake socket collected in sent_. Events and requests carry server seats, while
 * zones, names and results use local ones: local = (server - mySeat_ + 3) % 3. Frames run only
 * when a test asks for them, so a queued message shows no effect on the table until then.
 */
#include "table/network_table_game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "engine2d/headless_host.h"
#include "online/game_client.h"
#include "online/network_match_driver.h"
#include "table/table_game.h"
#include "table/table_view_fixture.h"
#include "testing/card_text.h"
#include "testing/fake_web_socket.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using testing::card;
using testing::cards;
using testing::FakeSocket;

ServerMessage event(GameEvent::Value value) {
  return GameEventMessage{GameEvent{std::move(value)}};
}
ServerMessage request(ServerRequest::Value value) {
  return DecisionRequestMessage{ServerRequest{std::move(value)}};
}

// Seven distinct cards, as a deal must have. Their order matters too, since zone(0) is compared
// with this list card by card.
const std::vector<Card> kHand = cards("9S JS QS KS 10S AS 9C");

// The driver over a real network table in the headless host, the answers checked as the frames
// the server gets.
class NetworkTableGameTest : public ::testing::Test {
 protected:
  NetworkTableGameTest() : settings_(memory_), host_(1280, 720) {
    AppStrings::load(englishLocale());
    // With instant animation and no confirm step, a pass or a tap leads to an answer without
    // further input.
    settings_.setAnimationSpeed(AnimationSpeed::instant);
    settings_.setConfirmSteps(false);
    setDebugLogEcho(false);
    spawn(client_.connect("ws://fake"));
    auto game = TableGame::initOnline(
        settings_, host_.scheduler(), testing::tableArt(), [this] { ++changes_; },
        {"Me", "Anna", "Boris"}, Agreements{}, log_);
    // The local shared pointer goes at the end of the constructor. From then on the host keeps the
    // game alive and game_ only points to it.
    game_ = game.get();
    host_.attach(game);
    driver_ = std::make_unique<NetworkMatchDriver>(
        [](int seat) { return "Computer " + std::to_string(seat); }, client_, game_->network(),
        mySeat_, Agreements{});
  }
  ~NetworkTableGameTest() override {
    // The driver works on the adapter inside the game, so it goes before the host lets go of the
    // game.
    driver_.reset();
    host_.detach();
    setDebugLogEcho(true);
  }

  // The condition is tested before each frame and once more at the end, so one that already holds
  // runs no frame. One that never holds returns false after the frame limit instead of hanging the
  // test.
  bool runUntil(const std::function<bool()>& done, int frames = 20000) {
    for (int i = 0; i < frames && !done(); ++i) host_.runFrame();
    return done();
  }
  // Runs frames until nothing moves any more.
  void settle() { host_.runFrames(10s); }
  std::vector<Card> zone(int z) const {
    std::vector<CardSlot> in;
    for (const CardSlot& s : game_->network().cardSlots())
      if (s.zone == z) in.push_back(s);
    // cardSlots follows the view's list of sprites, so the cards are put in slot order before they
    // are compared.
    std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.order < b.order; });
    std::vector<Card> out;
    for (const CardSlot& s : in) out.push_back(s.card);
    return out;
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  HeadlessHost host_;
  GameLog log_;
  std::vector<std::string> sent_;
  // Declared after host_ and sent_ because it uses both: members are built in this order and
  // destroyed in reverse.
  GameClient client_{host_.scheduler(), [this](const std::string&, WebSocketHandlers handlers) {
                       // Ready is reported inside the factory call, before the caller has the
                       // socket in hand.
                       handlers.onReady();
                       return std::make_unique<FakeSocket>(sent_);
                     }};
  int mySeat_ = 1;
  TableGame* game_ = nullptr;
  std::unique_ptr<NetworkMatchDriver> driver_;
  int changes_ = 0;
  DebugLogCapture capture_;
};

TEST_F(NetworkTableGameTest, ADealOnTheRealTableWithAskTapAndReveal) {
  NetworkTableGame& table = game_->network();
  // No frame has run yet, so the game has not loaded. The deal and the bid request below are
  // queued before that and must still arrive in order.
  EXPECT_FALSE(table.isLoaded());
  // Own server seat 1: server seat 2 is local 1, server seat 0 local 2.
  driver_->enqueue(event(DealEvent{kHand, 1}));
  ServerBidRequest bid;
  bid.id = 4, bid.seat = 1, bid.hand = kHand, bid.currentHigh = 0, bid.mustOpen = false;
  bid.runningScores = {0, 0, 0}, bid.onBarrel = {false, false, false};
  driver_->enqueue(request(bid));
  ASSERT_TRUE(runUntil([&] { return game_->prompts().currentPrompt() != nullptr; }));
  EXPECT_TRUE(table.isLoaded());
  EXPECT_EQ(zone(0), kHand);
  EXPECT_EQ(zone(1).size(), 7u);
  EXPECT_EQ(zone(2).size(), 7u);
  EXPECT_EQ(zone(kNetworkWidowZone).size(), 3u);
  auto* panel = dynamic_cast<BidPrompt*>(game_->prompts().currentPrompt().get());
  ASSERT_NE(panel, nullptr);
  panel->pass();
  ASSERT_TRUE(runUntil([&] { return !sent_.empty(); }));
  EXPECT_EQ(sent_.back(), R"({"v":1,"type":"bidAnswer","id":4,"pass":true,"value":0})");

  // Server seat 0 (local 2) leads a card the client has not seen: it is swapped into seat 2
  // first, then played.
  const Card led = card("AH");
  const std::vector<Card> before2 = zone(2);
  // Makes sure the swap is really tested: had the led card been in local seat 2 by chance, it
  // could be played without one.
  ASSERT_EQ(std::find(before2.begin(), before2.end(), led), before2.end());
  driver_->enqueue(event(TrickStartEvent{0, 0}));
  driver_->enqueue(event(CardPlayedEvent{0, led}));
  ServerPlayRequest play;
  // JS is in the hand but not among the legal cards, which gives the taps below one card of each
  // kind.
  play.id = 5, play.seat = 1, play.hand = kHand, play.legalCards = cards("9S AS");
  play.trickLeader = 0, play.trickPlays = {{0, led}};
  play.trickPoints = {0, 0, 0}, play.marriagePoints = {0, 0, 0}, play.runningScores = {0, 0, 0};
  play.onBarrel = {false, false, false}, play.bids = {0, 0, 0}, play.declaredMarriages = {0, 0, 0};
  driver_->enqueue(request(play));
  ASSERT_TRUE(runUntil([&] { return game_->hasPendingPlay(); }));
  EXPECT_EQ(zone(2).size(), 6u);
  EXPECT_EQ(zone(kZoneTrick), std::vector<Card>{led});

  // A tap on a card that may not be played does nothing; one on a legal card answers and sets
  // the card off for the trick before the server confirms it.
  settle();
  auto spriteAt = [&](Card c) {
    const auto s = game_->view()->spriteOf(c);
    // The point is half across and a fifth down the card, turned into canvas coordinates because
    // the host taps on the canvas.
    return s->toCanvas({s->size().x * 0.5, s->size().y * 0.2});
  };
  const Vec2 illegal = spriteAt(card("JS"));
  host_.tap(illegal.x, illegal.y);
  EXPECT_TRUE(game_->hasPendingPlay());
  const Vec2 legal = spriteAt(card("AS"));
  host_.tap(legal.x, legal.y);
  // The bid answer was the first frame sent, so the play answer makes two.
  ASSERT_TRUE(runUntil([&] { return sent_.size() == 2; }));
  EXPECT_EQ(sent_.back(), R"({"v":1,"type":"playAnswer","id":5,"card":5,"declareMarriage":null})");
  driver_->enqueue(event(CardPlayedEvent{1, card("AS")}));
  settle();
  // The tap and the server's confirmation together move the card once: one AS in the trick, and 7
  // - 1 = 6 cards left in the hand.
  EXPECT_EQ(zone(kZoneTrick), (std::vector<Card>{led, card("AS")}));
  EXPECT_EQ(zone(0).size(), 6u);

  // The match result reaches the table, and the screen hears of it.
  const int before = changes_;
  driver_->enqueue(event(MatchFinishedEvent{1, {1000, 300, 200}}));
  ASSERT_TRUE(runUntil([&] { return table.matchResult().has_value(); }));
  // The winner is server seat 1, the player's own, so the table gets local seat 0: (1 - 1 + 3) %
  // 3.
  EXPECT_EQ(table.matchResult()->winnerSeat, 0);
  EXPECT_GT(changes_, before);
}

TEST_F(NetworkTableGameTest, SlotsSwapNamesAndLabelsOnTheView) {
  NetworkTableGame& table = game_->network();
  driver_->enqueue(event(DealEvent{kHand, 0}));
  ASSERT_TRUE(runUntil([&] { return zone(1).size() == 7u; }));
  const Card a = kHand[0];
  // Taken from another hand, so that the swap shows as a change of zone and not just of order.
  const Card b = zone(1)[3];
  auto in = [&](int z, Card c) {
    const std::vector<Card> cs = zone(z);
    return std::find(cs.begin(), cs.end(), c) != cs.end();
  };
  table.swapCardSlots(a, b);
  EXPECT_TRUE(in(1, a));
  EXPECT_TRUE(in(0, b));
  table.swapCardSlots(a, a);  // the same card: nothing
  EXPECT_TRUE(in(1, a));

  settings_.setShowYouOnTable(false);
  // The setting hides the label of seat 0 alone; the other seats keep theirs.
  EXPECT_EQ(table.tableSeatLabel(0), "");
  EXPECT_EQ(table.tableSeatLabel(2), "Boris");
  settings_.setShowYouOnTable(true);
  EXPECT_EQ(table.tableSeatLabel(0), "Me");

  // A room renames a seat: the stored name and the felt label follow (server seat 0 = local 2).
  RoomStateMessage room;
  room.code = "ABCD";
  // The tags in the first name must come through as plain characters. The second seat, server 2,
  // is local 1: (2 - 1 + 3) % 3. It has an empty name, so the label function given to the driver
  // supplies "Computer 1" in place of "Anna".
  room.seats = {RoomSeat{0, "<b>Zoe</b>", false, true}, RoomSeat{2, "", true, true}};
  driver_->enqueue(room);
  ASSERT_TRUE(runUntil([&] { return table.seatNames()[2] == "<b>Zoe</b>"; }));
  EXPECT_EQ(table.seatNames()[1], "Computer 1");
  EXPECT_EQ(game_->view()->seatPanel(2).nameText(), "<b>Zoe</b>");
}

TEST_F(NetworkTableGameTest, ABadDealHandIsRefusedBeforeTheTableChanges) {
  // 9S comes twice, so a check of the card count alone would accept this hand.
  driver_->enqueue(event(DealEvent{cards("9S JS QS KS 10S AS 9S"), 0}));
  driver_->enqueue(event(DealEvent{cards("9S JS QS"), 0}));
  // A good deal after two refused ones shows that the driver carries on with its queue.
  driver_->enqueue(event(DealEvent{kHand, 0}));
  ASSERT_TRUE(runUntil([&] { return zone(0).size() == 7u; }));
  EXPECT_TRUE(
      capture_.contains("NetworkMatchDriver: ProtocolException: deal hand is not seven "
                        "distinct cards: 7 cards, 6 distinct"));
  EXPECT_TRUE(capture_.contains("deal hand is not seven distinct cards: 3 cards, 3 distinct"));
  // Three hands of seven and a widow of three make 24, so the refused deals left no extra sprites
  // behind.
  EXPECT_EQ(game_->view()->cards().size(), 24u);
}

// A game built directly, not through initOnline, gets no adapter, so network() has to throw rather
// than return a bad reference.
TEST(NetworkTableGameSinglePlayerTest, ASinglePlayerTableHasNoNetworkSide) {
  testing::MemoryKeyValueStore memory;
  SettingsStore settings(memory);
  VirtualScheduler scheduler;
  TableGame game(settings, scheduler, testing::tableArt(), TableMatchSetup{.seed = 1},
                 {"A", "B", "C"});
  EXPECT_FALSE(game.isOnline());
  EXPECT_THROW(game.network(), StateError);
}

}  // namespace
}  // namespace vellisar
