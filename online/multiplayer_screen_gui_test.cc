#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_theme.h"
#include "app/buttons.h"
#include "base/debug_log.h"
#include "l10n/ui_text_table.h"
#include "online/multiplayer_screen.h"
#include "online/scripted_game_server.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::card;
using testing::cards;

Json envelope(const std::string& type) {
  Json j = Json::object();
  j["v"] = 1;
  j["type"] = type;
  return j;
}
Json eventFrame(GameEvent::Value value) {
  Json j = envelope("event");
  j["event"] = GameEvent{std::move(value)}.toJson();
  return j;
}
Json requestFrame(ServerRequest::Value value) {
  Json j = envelope("request");
  j["request"] = ServerRequest{std::move(value)}.toJson();
  return j;
}
Json roomFrame(const std::string& code, int yourSeat, int hostSeat,
               const std::vector<RoomSeat>& seats) {
  Json j = envelope("roomState");
  j["code"] = code;
  Json list = Json::array();
  for (const RoomSeat& s : seats) list.push_back(s.toJson());
  j["seats"] = list;
  j["hostSeat"] = hostSeat;
  j["yourSeat"] = yourSeat;
  j["started"] = false;
  return j;
}
Json gameStartedFrame() {
  Json j = envelope("gameStarted");
  j["rules"] = kClassicAgreements.toJson();
  j["seedCommitment"] = "c0ffee";
  return j;
}

std::string createRoomFrame(const std::string& name, int skill) {
  return R"({"v":1,"type":"createRoom","name":")" + name + R"(","aiSkill":)" +
         std::to_string(skill) + R"(,"rules":)" + kClassicAgreements.toJson().dump() +
         R"(,"caps":["claim"]})";
}
std::string playAnswerFrame(int id, Card c) {
  return R"({"v":1,"type":"playAnswer","id":)" + std::to_string(id) + R"(,"card":)" +
         std::to_string(c.code()) + R"(,"declareMarriage":null})";
}

const std::vector<RoomSeat> kSeats{RoomSeat{0, "Bob", false, true}, RoomSeat{1, "Ana", false, true},
                                   RoomSeat{2, "", true, true}};

// The multiplayer screen on a navigator over a blank first page, against the scripted server.
class LobbyGuiTest : public testing::GuiTest {
 protected:
  LobbyGuiTest() : settings_(memory_) {}

  void SetUp() override {
    GuiTest::SetUp();
    AppStrings::load(englishLocale());
    installUiTextTables();
    setDebugLogEcho(false);
    settings_.setAnimationSpeed(AnimationSpeed::instant);
    settings_.setConfirmSteps(true);
  }
  void TearDown() override {
    GuiTest::TearDown();
    testing::pumpLoopPending();
    setDebugLogEcho(true);
  }

  MultiplayerScreen& open(const std::string& url) {
    Navigator::RouteTable routes;
    routes["/"] = [] { return std::make_shared<Gtk::Box>(); };
    routes["/multiplayer"] = [this, url] {
      MultiplayerScreenOptions options;
      options.endpoint = url;
      options.slots = {&onlineMatchActive_, &scoreLogSource_};
      options.clearSavedGame = [this] { ++savedGameCleared_; };
      options.log = &log_;
      auto screen = std::make_shared<MultiplayerScreen>(settings_, scheduler_, testing::tableArt(),
                                                        std::move(options));
      screen_ = screen.get();
      return screen;
    };
    navigator_ = Gtk::make_managed<Navigator>(routes, "/", PageTransition::none());
    auto* scope = Gtk::make_managed<AppThemeScope>();
    scope->pack_start(*navigator_);
    mount(*scope, 1280, 720);
    (void)navigator_->pushNamed("/multiplayer");
    EXPECT_TRUE(testing::pumpUntil([&] { return screen_ && screen_->get_mapped(); }));
    return *screen_;
  }
  bool closed() const { return navigator_->depth() == 1; }

  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return testing::pumpUntil(done, limit);
  }
  Gtk::Widget* visibleText(const std::string& text) {
    auto found = testing::findAllVisible(window(), [&](Gtk::Widget& w) {
      if (auto* label = dynamic_cast<Gtk::Label*>(&w)) return label->get_text() == text;
      if (auto* button = dynamic_cast<Gtk::Button*>(&w)) return button->get_label() == text;
      return false;
    });
    return found.empty() ? nullptr : found.front();
  }
  Gtk::Widget* visibleByName(const std::string& name) {
    auto found =
        testing::findAllVisible(window(), [&](Gtk::Widget& w) { return w.get_name() == name; });
    return found.empty() ? nullptr : found.front();
  }
  // A tap once the button takes taps (a menu button cools down after it appears).
  void press(Gtk::Widget& widget) {
    if (auto* button = dynamic_cast<MenuListButton*>(&widget)) {
      ASSERT_TRUE(waitFor([&] { return button->tapEnabled(); }, 5s));
    }
    ASSERT_TRUE(waitFor([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }));
    testing::settle(widget);
    testing::tap(widget);
  }
  bool showsMessage(const std::string& text) {
    return screen_->messageBar().is_visible() && screen_->messageBar().get_text() == text;
  }
  void typeInto(Gtk::Entry& field, const std::string& text) {
    field.grab_focus();
    field.set_text("");
    for (char c : text) testing::pressKey(field, gdk_unicode_to_keyval(static_cast<guint32>(c)));
    testing::pumpLoopPending(50ms);
  }
  std::vector<std::string> receivedFrames(const testing::ScriptedGameServer& server) const {
    std::vector<std::string> out;
    for (const Json& j : server.received()) out.push_back(j.dump());
    return out;
  }
  // A room with the player at server seat 1 as its host.
  void enterRoom(MultiplayerScreen& screen, testing::ScriptedGameServer& server) {
    screen.createRoom();
    ASSERT_TRUE(waitFor([&] { return server.received().size() == 1; }));
    server.sendJson(testing::sessionTokenFrame("t1", 1));
    server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
    ASSERT_TRUE(waitFor([&] { return screen.inRoom(); }));
  }

  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  GlibScheduler scheduler_;
  GameLog log_;
  Observable<bool> onlineMatchActive_{false};
  std::shared_ptr<ScoreLogSource> scoreLogSource_;
  int savedGameCleared_ = 0;
  Navigator* navigator_ = nullptr;
  MultiplayerScreen* screen_ = nullptr;
  DebugLogCapture log_capture_;
};

// One full deal of an online match through the screen's widgets, with a dropped connection
// after the third trick, to the game-over panel and out of the screen.
TEST_F(LobbyGuiTest, AWholeOnlineDealWithAReconnect) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  typeInto(screen.nameField(), "Ana");
  ASSERT_EQ(screen.nameField().get_text(), "Ana");
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby");

  Gtk::Widget* create = visibleByName("create-room");
  ASSERT_NE(create, nullptr);
  press(*create);
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 1; }));
  server.sendJson(testing::sessionTokenFrame("t1", 1));
  server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
  ASSERT_TRUE(waitFor([&] { return visibleByName("start-game") != nullptr; }));
  EXPECT_EQ(screen.roomCode(), "QZX7");
  EXPECT_NE(visibleText("Ana (you)"), nullptr);
  EXPECT_NE(visibleText("Computer 2"), nullptr);
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-room");

  press(*visibleByName("start-game"));
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 2; }));
  server.sendJson(gameStartedFrame());
  ASSERT_TRUE(waitFor([&] { return screen.tableScreen() && screen.tableScreen()->get_mapped(); }));
  EXPECT_TRUE(onlineMatchActive_.value());
  EXPECT_EQ(savedGameCleared_, 1);
  TableGame& game = *screen.table();
  NetworkTableScreen& table = *screen.tableScreen();
  EXPECT_EQ(game.seatNames()[1], "Computer 1");  // server seat 2 is local seat 1
  EXPECT_EQ(game.seatNames()[2], "Bob");

  // The deal: server seat 0 (Bob) declares; seat 1 is ours.
  const std::vector<Card> hand = cards("9S JS QS KS 10S AS 9C");
  const std::vector<Card> widow = cards("QC KC JC");
  const std::vector<Card> bobs = cards("10C AC 9D JD QD KD QC KC");
  const std::vector<Card> mine = cards("9C JC 9S JS QS KS 10S AS");
  const std::vector<Card> bots = cards("AD 9H JH QH KH 10H AH 10D");
  std::vector<Json> dealSoFar;
  auto sendEvent = [&](GameEvent::Value e) {
    const Json frame = eventFrame(std::move(e));
    dealSoFar.push_back(frame);
    server.sendJson(frame);
  };
  sendEvent(DealEvent{hand, 0});
  sendEvent(BidEvent{0, false, 100});
  ServerBidRequest bid;
  bid.id = 1, bid.seat = 1, bid.hand = hand, bid.currentHigh = 100, bid.currentHighSeat = 0;
  bid.runningScores = {0, 0, 0}, bid.onBarrel = {false, false, false};
  server.sendJson(requestFrame(bid));
  ASSERT_TRUE(waitFor([&] { return visibleText("Pass") != nullptr; }));
  press(*visibleText("Pass"));
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 3; }));
  sendEvent(BidEvent{1, true, 0});
  sendEvent(BidEvent{2, true, 0});
  sendEvent(AuctionWonEvent{0, 100});
  sendEvent(WidowRevealedEvent{widow, true});
  sendEvent(WidowTakenEvent{0});
  sendEvent(GiftEvent{0, 1, card("JC"), false});
  sendEvent(GiftEvent{0, 2, std::nullopt, false});

  int requestId = 10;
  auto playTrick = [&](int k) {
    SCOPED_TRACE("trick " + std::to_string(k));
    const auto i = static_cast<size_t>(k);
    sendEvent(TrickStartEvent{0, k});
    sendEvent(CardPlayedEvent{0, bobs[i]});
    std::vector<Card> inHand(mine.begin() + k, mine.end());
    ServerPlayRequest play;
    play.id = ++requestId, play.seat = 1, play.hand = inHand;
    play.legalCards = {mine[i]};
    play.trickLeader = 0, play.trickPlays = {{0, bobs[i]}};
    play.trickPoints = {0, 0, 0}, play.marriagePoints = {0, 0, 0}, play.contract = 100;
    play.declarerSeat = 0, play.runningScores = {0, 0, 0}, play.onBarrel = {false, false, false};
    play.bids = {100, 0, 0}, play.declaredMarriages = {0, 0, 0};
    server.sendJson(requestFrame(play));
    ASSERT_TRUE(waitFor([&] { return game.hasPendingPlay(); }));
    testing::pumpLoopPending(100ms);  // the hand settles
    const auto sprite = game.view()->spriteOf(mine[i]);
    ASSERT_NE(sprite, nullptr);
    const Vec2 at = sprite->toCanvas({sprite->size().x * 0.5, sprite->size().y * 0.2});
    const size_t before = server.received().size();
    testing::tap(table.gameView(), {at.x, at.y});
    ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
    EXPECT_EQ(server.received().back().dump(), playAnswerFrame(requestId, mine[i]));
    sendEvent(CardPlayedEvent{1, mine[i]});
    sendEvent(CardPlayedEvent{2, bots[i]});
    sendEvent(TrickWonEvent{0, bobs[i].points() + mine[i].points() + bots[i].points()});
  };
  for (int k = 0; k < 3; ++k) {
    playTrick(k);
    if (HasFatalFailure()) return;
  }

  // The server drops the socket and refuses the first rejoin's handshake: the pill shows.
  server.refuseHandshakes(1);
  server.dropConnections();
  ASSERT_TRUE(waitFor([&] { return table.reconnectingPill().is_visible(); }));
  EXPECT_NE(visibleText("Connection lost — reconnecting…"), nullptr);
  ASSERT_TRUE(waitFor([&] { return server.refused() == 1; }));
  testing::Snapshot::ofScreen(window()).writePngIfAsked("online-reconnecting");
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 7; }));
  EXPECT_EQ(server.received().back().dump(),
            R"({"v":1,"type":"rejoin","code":"QZX7","token":"t1","caps":["claim"]})");
  ASSERT_TRUE(waitFor([&] { return !table.reconnectingPill().is_visible(); }));
  server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
  Json resync = envelope("resyncStart");
  resync["scores"] = Json::array({0, 0, 0});
  resync["history"] = Json::array();
  server.sendJson(resync);
  for (const Json& frame : dealSoFar) server.sendJson(frame);
  server.sendJson(envelope("resyncEnd"));
  dealSoFar.clear();
  for (int k = 3; k < 8; ++k) {
    playTrick(k);
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(game.view()->cards().size() == 24u);

  // The end of the deal and of the match.
  HandFinishedEvent finished;
  finished.contract = 100, finished.declarerSeat = 0;
  finished.trickPoints = std::vector<int64_t>{120, 0, 0};
  sendEvent(finished);
  HandRecord record;
  record.declarerSeat = 0, record.contract = 100, record.madeContract = true;
  record.scoresAfter = {1000, 300, 200}, record.tookBolt = {false, false, false};
  record.barrelAttemptsAfter = {0, 0, 0};
  sendEvent(HandScoredEvent{record});
  sendEvent(MatchFinishedEvent{0, {1000, 300, 200}});
  ASSERT_TRUE(waitFor([&] {
    if (Gtk::Widget* next = visibleText("Continue")) press(*next);
    return visibleByName("game-over") != nullptr;
  }));
  EXPECT_TRUE(screen.matchFinished());
  EXPECT_FALSE(onlineMatchActive_.value());
  ASSERT_EQ(game.network().ownHistory().size(), 1u);
  ASSERT_TRUE(scoreLogSource_ && (*scoreLogSource_)());
  EXPECT_EQ((*scoreLogSource_)()->seatNames[2], "Bob");
  EXPECT_FALSE(table.reconnectingPill().is_visible());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("online-game-over");

  // Main Menu on the game-over panel closes the screen, which leaves the room.
  press(*visibleText("Main Menu"));
  ASSERT_TRUE(waitFor([&] { return closed(); }));
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 13; }));
  const std::vector<std::string> frames = receivedFrames(server);
  EXPECT_EQ(frames[0], createRoomFrame("Ana", 1));
  EXPECT_EQ(frames[1], R"({"v":1,"type":"startGame"})");
  EXPECT_EQ(frames[2], R"({"v":1,"type":"bidAnswer","id":1,"pass":true,"value":0})");
  for (int k = 0; k < 8; ++k) {
    const size_t at = k < 3 ? 3 + static_cast<size_t>(k) : 4 + static_cast<size_t>(k);
    EXPECT_EQ(frames[at], playAnswerFrame(11 + k, mine[static_cast<size_t>(k)])) << k;
  }
  EXPECT_EQ(frames[12], R"({"v":1,"type":"leaveRoom"})");
  EXPECT_FALSE(scoreLogSource_);
}

}  // namespace
}  // namespace vellisar
