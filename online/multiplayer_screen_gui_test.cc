/*
 * Drives the multiplayer screen through its real widgets while each test plays the server's part
 * over a local socket. The helpers at the top build the frames a test sends and the exact text it
 * expects back, and the fixture owns the settings, the navigator and the screen under test. A
 * typical test opens the screen, triggers an action, waits until the server has counted the
 * resulting frame, sends a reply and then checks widgets and state. The running count of received
 * frames is the shared clock: waits and indexes depend on it, so one more or one fewer client
 * frame shifts every later expectation in that test.
 */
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
#include "table/prompt_widgets.h"
#include "table/table_side_buttons.h"
#include "table/table_view_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::card;
using testing::cards;

// Json here is the ordered kind, so keys stay in the order they are added and "v" and "type" come
// first in each frame.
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
// Seat numbers here are the server's, not the table's local ones. "started" stays false even when
// this frame is sent in the middle of a match after a rejoin; the match itself begins with
// gameStartedFrame.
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
// The message text is the same for each code, because the screen picks what it shows by the code.
// A test that cares about the message builds its own frame.
Json errorFrame(const std::string& code) {
  Json j = envelope("error");
  j["code"] = code;
  j["message"] = "from the server";
  return j;
}
Json gameStartedFrame() {
  Json j = envelope("gameStarted");
  j["rules"] = kClassicAgreements.toJson();
  j["seedCommitment"] = "c0ffee";
  return j;
}

// The exact text of a createRoom frame, key order included. The name is pasted in without JSON
// escaping, so pass only names without quotes, backslashes or control characters.
// createRoomFrame("Zoe", 2) begins {"v":1,"type":"createRoom","name":"Zoe","aiSkill":2 and goes on
// with the rules.
std::string createRoomFrame(const std::string& name, int skill) {
  return R"({"v":1,"type":"createRoom","name":")" + name + R"(","aiSkill":)" +
         std::to_string(skill) + R"(,"rules":)" + kClassicAgreements.toJson().dump() +
         R"(,"caps":["claim"]})";
}
// The card travels as its numeric code, not as text such as "9C". The marriage field is fixed at
// null, so this fits only plays that declare none, as in the one deal played here.
std::string playAnswerFrame(int id, Card c) {
  return R"({"v":1,"type":"playAnswer","id":)" + std::to_string(id) + R"(,"card":)" +
         std::to_string(c.code()) + R"(,"declareMarriage":null})";
}

// Bob at server seat 0, the player at 1 and a computer at 2. The computer's name is empty, so the
// screen has to supply one: the tests expect "Computer 2" in the room view and "Computer 1" at the
// table, where seats are counted from the player.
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
    installAppTheme(Gdk::Screen::get_default());
    setDebugLogEcho(false);
    settings_.setAnimationSpeed(AnimationSpeed::instant);
    settings_.setConfirmSteps(true);
  }
  // Main-loop work still queued after the base teardown runs here, while the fixture's members,
  // which it may refer to, still exist. The log echo comes back last so that this work stays quiet
  // too.
  void TearDown() override {
    GuiTest::TearDown();
    testing::pumpLoopPending();
    setDebugLogEcho(true);
  }

  // Pushes a new multiplayer screen and returns it once it is mapped. The settings are captured by
  // reference and the screen keeps that reference, so a store passed in must outlive the screen: a
  // test with a local store has to call closeScreen() before the store goes out of scope.
  MultiplayerScreen& open(const std::string& url, SettingsStore* settings = nullptr) {
    SettingsStore& store = settings ? *settings : settings_;
    Navigator::RouteTable routes;
    routes["/"] = [] { return std::make_shared<Gtk::Box>(); };
    routes["/multiplayer"] = [this, url, &store] {
      MultiplayerScreenOptions options;
      options.endpoint = url;
      options.clearSavedGame = [this] { ++savedGameCleared_; };
      options.log = &log_;
      auto screen = std::make_shared<MultiplayerScreen>(store, scheduler_, testing::tableArt(),
                                                        std::move(options));
      screen_ = screen.get();
      return screen;
    };
    // Cleared before the push so that the wait below can only be satisfied by the screen this call
    // builds, not by a pointer left from an earlier one.
    screen_ = nullptr;
    // One navigator per test; each open builds the route afresh with its own endpoint.
    routes_ = std::move(routes);
    if (!navigator_) {
      Navigator::RouteTable table;
      table["/"] = [] { return std::make_shared<Gtk::Box>(); };
      // The navigator is built once with this table, so its entry looks the builder up in routes_
      // at push time. Capturing the builder directly would tie each later open() to the first
      // one's endpoint and settings.
      table["/multiplayer"] = [this] { return routes_["/multiplayer"](); };
      navigator_ = Gtk::make_managed<Navigator>(table, "/", PageTransition::none());
      auto* scope = Gtk::make_managed<AppThemeScope>();
      scope->pack_start(*navigator_);
      // With a plain window set, the page goes into that window instead of the harness's own. This
      // is decided only when the navigator is first made, so openInPlainWindow() has to be the
      // first open of a test.
      if (plainWindow_ != nullptr) {
        gtk_container_add(GTK_CONTAINER(plainWindow_), GTK_WIDGET(scope->gobj()));
        gtk_window_set_default_size(GTK_WINDOW(plainWindow_), 1280, 720);
        gtk_widget_show_all(plainWindow_);
      } else {
        mount(*scope, 1280, 720);
      }
    }
    (void)navigator_->pushNamed("/multiplayer");
    EXPECT_TRUE(testing::pumpUntil([&] { return screen_ && screen_->get_mapped(); }));
    return *screen_;
  }
  // Depth 1 means that only the blank "/" page is left on the navigator.
  bool closed() const { return navigator_->depth() == 1; }
  // Pops the screen and waits until its page is gone (the navigator drops it on an idle turn).
  void closeScreen() {
    navigator_->pop();
    ASSERT_TRUE(waitFor([&] { return closed(); }));
    testing::pumpLoopPending(200ms);
    screen_ = nullptr;
  }

  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return testing::pumpUntil(done, limit);
  }
  // Finds a visible label or button by its exact text, or gives null. A label is compared by the
  // text it displays, so markup tags would not be part of the match.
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
  void shoot(const std::string& name) {
    testing::settle(window());
    testing::pumpLoopPending(100ms);
    testing::settle(window());
    testing::Snapshot::ofScreen(window()).writePngIfAsked(name);
  }
  // A tap once the button takes taps (a menu button cools down after it appears).
  void press(Gtk::Widget& widget) {
    if (auto* button = dynamic_cast<MenuListButton*>(&widget)) {
      ASSERT_TRUE(waitFor([&] { return button->tapEnabled(); }, 5s));
    }
    if (auto* action = dynamic_cast<PromptAction*>(&widget)) {
      ASSERT_TRUE(waitFor([&] { return action->state() && action->state()->ready(); }, 5s));
    }
    // GTK reports a width of 1 for a widget that has not been given its space yet, so a mapped
    // widget alone is not enough: a tap aimed by such an allocation would land in the wrong place.
    ASSERT_TRUE(waitFor([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }));
    testing::settle(widget);
    testing::tap(widget);
  }
  // A tap on an answer of the prompt panel, through the overlay that draws the panel (scaled
  // or not) and maps the pointer back into it.
  void tapPanel(PromptOverlay& overlay, const std::string& name,
                const std::function<bool()>& answered) {
    // Up to three clicks, each given three seconds to take effect. The condition must stay true
    // once the answer is in, or a click that worked would be followed by another on a panel that
    // may have changed. A fatal failure inside clickPanel ends the loop at once, since an ASSERT
    // there returns only from that helper.
    for (int attempt = 0; attempt < 3; ++attempt) {
      clickPanel(overlay, name);
      if (HasFatalFailure() || waitFor(answered, 3s)) return;
    }
    ADD_FAILURE() << "three clicks on " << name << " did not answer";
  }
  void clickPanel(PromptOverlay& overlay, const std::string& name) {
    Gtk::Widget* action = nullptr;
    // The action is looked up again on each poll because the panel may appear or be rebuilt
    // meanwhile. The wait also guarantees that panelRect() holds a value before it is dereferenced
    // below.
    ASSERT_TRUE(waitFor([&] {
      action = overlay.panel() ? testing::findByName(*overlay.panel(), name) : nullptr;
      return action && overlay.panelRect() && action->get_allocated_width() > 1;
    }));
    if (auto* prompt = dynamic_cast<PromptAction*>(action)) {
      ASSERT_TRUE(waitFor([&] { return prompt->state() && prompt->state()->ready(); }, 5s));
    }
    testing::settle(overlay);
    int ax = 0;
    int ay = 0;
    action->translate_coordinates(*overlay.panel(), 0, 0, ax, ay);
    const Rect panel = *overlay.panelRect();
    const double s = overlay.panelScale();
    // The action's centre is measured in the panel's unscaled coordinates, then scaled and shifted
    // to where the overlay draws the panel. With the panel at (100, 50), scale 0.5 and a 120 by 30
    // action at (40, 200), the click goes to x = 100 + (40 + 60) * 0.5 = 150 and y = 50 + (200 +
    // 15) * 0.5 = 157.5.
    const testing::Point at{panel.x + (ax + action->get_allocated_width() / 2.0) * s,
                            panel.y + (ay + action->get_allocated_height() / 2.0) * s};
    // A real click: the overlay maps the X server's pointer events into its offscreen panel.
    testing::realClick(overlay, at);
  }
  bool showsMessage(const std::string& text) {
    return screen_->messageBar().is_visible() && screen_->messageBar().get_text() == text;
  }
  // Types through key events, one for each byte, so the text must be ASCII: a multi-byte UTF-8
  // character would be split into several wrong keys. The field is emptied first so that a default
  // such as "Player" does not mix with the typed text.
  void typeInto(Gtk::Entry& field, const std::string& text) {
    field.grab_focus();
    field.set_text("");
    for (char c : text) testing::pressKey(field, gdk_unicode_to_keyval(static_cast<guint32>(c)));
    testing::pumpLoopPending(50ms);
  }
  // Dumps the parsed frames again as compact text. Key order survives, so comparing with a literal
  // checks it; spacing in what the client sent does not.
  std::vector<std::string> receivedFrames(const testing::ScriptedGameServer& server) const {
    std::vector<std::string> out;
    for (const Json& j : server.received()) out.push_back(j.dump());
    return out;
  }
  // A room with the player at server seat 1 as its host.
  void enterRoom(MultiplayerScreen& screen, testing::ScriptedGameServer& server) {
    // Counting from the current total lets a test enter a room after earlier traffic. Exactly one
    // frame, createRoom, is added on the client's side.
    const size_t before = server.received().size();
    screen.createRoom();
    ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
    // The token "t1" is what the client must present when it rejoins after a lost connection, as
    // the reconnect test checks.
    server.sendJson(testing::sessionTokenFrame("t1", 1));
    server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
    ASSERT_TRUE(waitFor([&] { return screen.inRoom(); }));
  }

  // The screen in a window of GTK's own, as the launcher makes it: closed, it is destroyed
  // with everything in it (a gtkmm window would only hide).
  MultiplayerScreen& openInPlainWindow(const std::string& url) {
    plainWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The weak pointer makes GLib set plainWindow_ to null when the window is destroyed, which is
    // how closeWindowAndExpectLeave() learns that it has really gone.
    g_object_add_weak_pointer(G_OBJECT(plainWindow_), reinterpret_cast<gpointer*>(&plainWindow_));
    return open(url);
  }
  // Closes the plain window the way the window manager's close button does.
  void closeWindowAndExpectLeave(testing::ScriptedGameServer& server) {
    const size_t before = server.received().size();
    gtk_window_close(GTK_WINDOW(plainWindow_));
    ASSERT_TRUE(waitFor([&] { return plainWindow_ == nullptr; }));
    // The screen and the navigator were destroyed with the window, so both raw pointers are
    // dropped before anything can use them.
    screen_ = nullptr;
    navigator_ = nullptr;
    // Exactly one more frame may arrive, and it must be leaveRoom. The connection has to close
    // afterwards, so the farewell is sent before the socket goes.
    ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
    EXPECT_EQ(server.received().back().dump(), R"({"v":1,"type":"leaveRoom"})");
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
  }

  // Declared before settings_, which is constructed on it and so must be destroyed first. Tests
  // also write to it and read it directly, to plant stored values and to see what the screen
  // saved.
  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_;
  GlibScheduler scheduler_;
  GameLog log_;
  // A reference to the application's shared flag, not a copy, so a test reads whatever the screen
  // last set.
  Observable<bool>& onlineMatchActive_ = onlineMatchActive();
  int savedGameCleared_ = 0;
  Navigator* navigator_ = nullptr;
  GtkWidget* plainWindow_ = nullptr;
  Navigator::RouteTable routes_;
  // Not owned: the navigator's page holds the screen. Null before the first open() and after
  // closeScreen().
  MultiplayerScreen* screen_ = nullptr;
  DebugLogCapture log_capture_;
};

// One full deal of an online match through the screen's widgets, with a dropped connection
// after the third trick, to the game-over panel and out of the screen.
TEST_F(LobbyGuiTest, AWholeOnlineDealWithAReconnect) {
  // The client's frames in this test are counted from start to end: createRoom, startGame, the
  // pass, three plays, the rejoin, five plays and leaveRoom, 13 in all.
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  typeInto(screen.nameField(), "Ana");
  ASSERT_EQ(screen.nameField().get_text(), "Ana");
  shoot("lobby");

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
  shoot("lobby-room");

  press(*visibleByName("start-game"));
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 2; }));
  server.sendJson(gameStartedFrame());
  ASSERT_TRUE(waitFor([&] { return screen.tableScreen() && screen.tableScreen()->get_mapped(); }));
  EXPECT_TRUE(onlineMatchActive_.value());
  EXPECT_EQ(savedGameCleared_, 1);
  TableGame& game = *screen.table();
  NetworkTableScreen& table = *screen.tableScreen();
  // Kept as an address to compare after the reconnect, when the very same view must still be in
  // use.
  const GameView* gameView = &table.gameView();
  EXPECT_EQ(game.seatNames()[1], "Computer 1");  // server seat 2 is local seat 1
  // Local seats count on from the player's own, modulo three: Bob's server seat 0 becomes (0 - 1 +
  // 3) % 3 = 2.
  EXPECT_EQ(game.seatNames()[2], "Bob");

  // The deal: server seat 0 (Bob) declares; seat 1 is ours.
  const std::vector<Card> hand = cards("9S JS QS KS 10S AS 9C");
  // The declarer's ten cards are his seven and these three, and he gives two away to be left with
  // eight. JC comes to us, which is why it is in our playing hand but not in the dealt one; QC and
  // KC stay with Bob.
  const std::vector<Card> widow = cards("QC KC JC");
  const std::vector<Card> bobs = cards("10C AC 9D JD QD KD QC KC");
  // Our eight cards in the order they are played: trick k uses index k of each of the three lists,
  // so the cards from k onward are what we still hold at that point.
  const std::vector<Card> mine = cards("9C JC 9S JS QS KS 10S AS");
  const std::vector<Card> bots = cards("AD 9H JH QH KH 10H AH 10D");
  std::vector<Json> dealSoFar;
  // Each event is remembered as it is sent, so that the resync can replay the deal word for word.
  // Requests go out directly and are not part of the replay.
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
  ASSERT_TRUE(waitFor([&] { return visibleByName("prompt-action/pass") != nullptr; }));
  shoot("online-bid");
  tapPanel(table.promptOverlay(), "prompt-action/pass",
           [&] { return server.received().size() == 3; });
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 3; }));
  sendEvent(BidEvent{1, true, 0});
  sendEvent(BidEvent{2, true, 0});
  sendEvent(AuctionWonEvent{0, 100});
  sendEvent(WidowRevealedEvent{widow, true});
  sendEvent(WidowTakenEvent{0});
  sendEvent(GiftEvent{0, 1, card("JC"), false});
  // The player does not see a card passed between two others, so the event carries none.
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
    // Just one card is offered as legal, so the tap has to hit exactly that sprite to give the
    // expected answer.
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
    // The point is taken in the sprite's own coordinates, halfway across and a fifth of the way
    // down, and then converted to the canvas where the tap is made.
    const Vec2 at = sprite->toCanvas({sprite->size().x * 0.5, sprite->size().y * 0.2});
    const size_t before = server.received().size();
    testing::tap(table.gameView(), {at.x, at.y});
    ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
    EXPECT_EQ(server.received().back().dump(), playAnswerFrame(requestId, mine[i]));
    sendEvent(CardPlayedEvent{1, mine[i]});
    sendEvent(CardPlayedEvent{2, bots[i]});
    // Bob takes each trick, so he gathers the points of all 24 cards, which the end of the deal
    // reports as {120, 0, 0}.
    sendEvent(TrickWonEvent{0, bobs[i].points() + mine[i].points() + bots[i].points()});
  };
  for (int k = 0; k < 3; ++k) {
    playTrick(k);
    // A fatal assertion inside playTrick returns only from the lambda, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
  }

  // The server drops the socket and refuses the first rejoin's handshake: the pill shows.
  server.refuseHandshakes(1);
  server.dropConnections();
  ASSERT_TRUE(waitFor([&] { return table.reconnectingPill().is_visible(); }));
  EXPECT_NE(visibleText("Connection lost — reconnecting…"), nullptr);
  ASSERT_TRUE(waitFor([&] { return server.refused() == 1; }));
  shoot("online-reconnecting");
  // Six frames came before the drop: createRoom, startGame, the pass and three plays. The seventh
  // is the rejoin that got through after the refused handshake.
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 7; }));
  EXPECT_EQ(server.received().back().dump(),
            R"({"v":1,"type":"rejoin","code":"QZX7","token":"t1","caps":["claim"]})");
  ASSERT_TRUE(waitFor([&] { return !table.reconnectingPill().is_visible(); }));
  server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
  // The resync restores the match between its start and end frames: scores and finished deals
  // first, both blank because this is the first deal, then the events of the running deal.
  Json resync = envelope("resyncStart");
  resync["scores"] = Json::array({0, 0, 0});
  resync["history"] = Json::array();
  server.sendJson(resync);
  for (const Json& frame : dealSoFar) server.sendJson(frame);
  server.sendJson(envelope("resyncEnd"));
  dealSoFar.clear();
  // Every status change and the room's state rebuilt the screen in place: same table, same view.
  EXPECT_EQ(screen.tableScreen(), &table);
  EXPECT_EQ(screen.table(), &game);
  EXPECT_EQ(&screen.tableScreen()->gameView(), gameView);
  for (int k = 3; k < 8; ++k) {
    playTrick(k);
    if (HasFatalFailure()) return;
  }
  // Eight tricks of three cards. A replay that duplicated or lost a sprite would change this
  // number.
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
  // The round-over prompt may come before the game-over panel or not at all, so either one ends
  // the wait.
  ASSERT_TRUE(waitFor(
      [&] { return visibleByName("prompt-action/ok") || visibleByName("gameover/main-menu"); }));
  if (visibleByName("prompt-action/ok")) {
    shoot("online-round-over");
    // The prompt is held on to so that the click can be judged by this prompt's own state, even
    // after another has replaced it. With none current there is nothing left to answer.
    const auto roundOver = game.prompts().currentPrompt();
    tapPanel(table.promptOverlay(), "prompt-action/ok",
             [&] { return !roundOver || roundOver->answered(); });
  }
  ASSERT_TRUE(waitFor([&] { return visibleByName("gameover/main-menu") != nullptr; }));
  EXPECT_TRUE(screen.matchFinished());
  // The flag falls when the match finishes, although the table is still on screen with its final
  // panel.
  EXPECT_FALSE(onlineMatchActive_.value());
  ASSERT_EQ(game.network().ownHistory().size(), 1u);
  ASSERT_TRUE(currentScoreLogSource().isSet());
  const auto scoreLog = currentScoreLogSource().operation()();
  ASSERT_TRUE(scoreLog);
  EXPECT_EQ(scoreLog->seatNames[2], "Bob");
  EXPECT_EQ(scoreLog->hands.size(), 1u);
  EXPECT_EQ(scoreLog->agreements, kClassicAgreements);
  EXPECT_FALSE(table.reconnectingPill().is_visible());
  testing::pumpFor(1500ms);  // the panel's entrance
  shoot("online-game-over");

  // Main Menu on the game-over panel closes the screen, which leaves the room.
  tapPanel(table.promptOverlay(), "gameover/main-menu", [&] { return closed(); });
  ASSERT_TRUE(waitFor([&] { return closed(); }));
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 13; }));
  const std::vector<std::string> frames = receivedFrames(server);
  EXPECT_EQ(frames[0], createRoomFrame("Ana", 1));
  EXPECT_EQ(frames[1], R"({"v":1,"type":"startGame"})");
  EXPECT_EQ(frames[2], R"({"v":1,"type":"bidAnswer","id":1,"pass":true,"value":0})");
  for (int k = 0; k < 8; ++k) {
    // The rejoin occupies index 6, between the third and fourth plays. Tricks 0 to 2 are therefore
    // at 3 to 5 and tricks 3 to 7 at 7 to 11. Request ids start at 11 because the counter is
    // raised from 10 before its first use.
    const size_t at = k < 3 ? 3 + static_cast<size_t>(k) : 4 + static_cast<size_t>(k);
    EXPECT_EQ(frames[at], playAnswerFrame(11 + k, mine[static_cast<size_t>(k)])) << k;
  }
  EXPECT_EQ(frames[12], R"({"v":1,"type":"leaveRoom"})");
  EXPECT_FALSE(currentScoreLogSource().isSet());
}

TEST_F(LobbyGuiTest, FormCasesNameCodeAndSkill) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  // An empty or blank code asks for one and does not connect.
  for (const char* code : {"", "   "}) {
    screen.codeField().set_text(code);
    screen.joinByCode();
    EXPECT_TRUE(showsMessage("Enter a room code")) << '"' << code << '"';
  }
  testing::pumpLoopPending(100ms);
  EXPECT_EQ(server.accepted(), 0);

  // A code is trimmed and upper-cased; a blank name goes out as "Player" and is not stored.
  screen.nameField().set_text("   ");
  screen.codeField().set_text("  ab12 ");
  screen.joinByCode();
  // The form counts as busy as soon as the call returns, before the connection is up.
  EXPECT_TRUE(screen.busy());
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 1; }));
  EXPECT_EQ(server.received()[0].dump(),
            R"({"v":1,"type":"joinRoom","code":"AB12","name":"Player","caps":["claim"]})");
  EXPECT_FALSE(memory_.values().contains("mp_display_name"));
  EXPECT_NE(visibleText("Connecting…"), nullptr);

  // A skill chip selects the skill and stores it as decimal text.
  screen.cancelConnect();
  // Cancelling frees the form at once and sends nothing: the next frame the server sees, at index
  // 1, is the createRoom below.
  EXPECT_FALSE(screen.busy());
  auto* hard = dynamic_cast<Gtk::ToggleButton*>(visibleByName("skill-2"));
  ASSERT_NE(hard, nullptr);
  press(*hard);
  ASSERT_TRUE(waitFor([&] { return screen.aiSkill() == 2; }));
  EXPECT_EQ(std::get<std::string>(memory_.values().at("mp_ai_skill")), "2");
  EXPECT_FALSE(dynamic_cast<Gtk::ToggleButton*>(visibleByName("skill-1"))->get_active());
  screen.nameField().set_text(" Zoe ");
  screen.createRoom();
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 2; }));
  // The spaces around the name are trimmed both in the frame and in the stored value, and the chip
  // chosen above decides the skill that is sent.
  EXPECT_EQ(server.received()[1].dump(), createRoomFrame("Zoe", 2));
  EXPECT_EQ(std::get<std::string>(memory_.values().at("mp_display_name")), "Zoe");
}

// The lobby's column takes the window's width up to 440 and no more; the join button shows the
// game's own log-in icon.
TEST_F(LobbyGuiTest, TheColumnIsAtMost440WideAndJoinShowsALogInIcon) {
  addShippedIcons(VELLISAR_ASSETS_DIR);  // as the application's start does
  testing::ScriptedGameServer server;
  open(server.url());
  Gtk::Widget* column = visibleByName("lobby-column");
  ASSERT_NE(column, nullptr);
  testing::settle(window());
  EXPECT_EQ(column->get_allocated_width(), 440) << "on a 1280-wide window";
  shoot("lobby-1280x720");
  window().resize(360, 640);
  // A resize is only a request until the windowing system has carried it out, so the new width is
  // awaited before measuring.
  ASSERT_TRUE(testing::pumpUntil([&] { return window().get_allocated_width() == 360; }));
  testing::settle(window());
  EXPECT_LE(column->get_allocated_width(), 360);
  // A column wider than the window could be centred with its left part cut off, which the width
  // alone would not reveal.
  EXPECT_GE(testing::boundsInWindow(*column).get_x(), 0);
  shoot("lobby-360x640");

  auto* join = dynamic_cast<Gtk::Button*>(visibleByName("join-room"));
  ASSERT_NE(join, nullptr);
  auto* icon = dynamic_cast<Gtk::Image*>(join->get_image());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->get_icon_name(), "vellisar-log-in-symbolic");
  EXPECT_TRUE(Gtk::IconTheme::get_default()->lookup_icon(icon->get_icon_name(), 16,
                                                         Gtk::IconLookupFlags()));
}

TEST_F(LobbyGuiTest, AStoredSkillCountsOnlyAsOneOfTheFourLevels) {
  EXPECT_EQ(parseStoredAiSkill("2"), 2);
  EXPECT_EQ(parseStoredAiSkill("0"), 0);
  for (const char* bad : {"x", "7", "-1", "2x", "", " 2"})
    EXPECT_EQ(parseStoredAiSkill(bad), std::nullopt) << bad;
  // Easy corresponds to skill 0, while the screen's initial value is 1. A stored text that is
  // refused must therefore end at 0, which shows that the fallback is this setting and not the
  // initial value.
  settings_.setAiDifficulty(AiDifficulty::easy);
  struct Case {
    const char* stored;
    int skill;
  };
  for (const Case c : {Case{"2", 2}, Case{"x", 0}, Case{"7", 0}}) {
    memory_.values()["mp_ai_skill"] = std::string(c.stored);
    // Nothing listens at this address and nothing needs to: opening the screen does not connect,
    // only a lobby action does.
    MultiplayerScreen& screen = open("ws://127.0.0.1:9");
    testing::pumpLoopPending(100ms);
    EXPECT_EQ(screen.aiSkill(), c.skill) << c.stored;
    auto* chip =
        dynamic_cast<Gtk::ToggleButton*>(visibleByName("skill-" + std::to_string(c.skill)));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->get_active()) << c.stored;
    closeScreen();
  }
}

TEST_F(LobbyGuiTest, ATypedNameOutlivesTheStoredOneLoadingLate) {
  testing::MemoryKeyValueStore slow{testing::MemoryKeyValueStore::NotReady{}};
  slow.values()["mp_display_name"] = std::string("  Stored  ");
  SettingsStore settings(slow);
  MultiplayerScreen& screen = open("ws://127.0.0.1:9", &settings);
  // The store is not ready yet, so the field shows its default instead of waiting for the saved
  // name.
  EXPECT_EQ(screen.nameField().get_text(), "Player");
  typeInto(screen.nameField(), "Me");
  slow.makeReady();
  testing::pumpLoopPending(100ms);
  EXPECT_EQ(screen.nameField().get_text(), "Me");

  // Untouched, the stored name replaces the default, and the first key typed replaces it in turn.
  testing::MemoryKeyValueStore slow2{testing::MemoryKeyValueStore::NotReady{}};
  slow2.values()["mp_display_name"] = std::string("  Stored  ");
  SettingsStore settings2(slow2);
  closeScreen();
  MultiplayerScreen& second = open("ws://127.0.0.1:9", &settings2);
  // The key below is sent without focusing the field first, so the field must have taken the focus
  // by itself when the screen opened.
  ASSERT_TRUE(waitFor([&] { return second.nameField().is_focus(); }));
  slow2.makeReady();
  ASSERT_TRUE(waitFor([&] { return second.nameField().get_text() == "Stored"; }));
  testing::pressKey(second.nameField(), GDK_KEY_Z);
  // A key merely added to the loaded text would leave "Stored" in the field along with the Z.
  EXPECT_EQ(second.nameField().get_text(), "Z");
  // The screen refers to settings2, a local of this test, so it has to be gone before the test
  // returns.
  closeScreen();
}

TEST_F(LobbyGuiTest, ServerErrorsAndTheirTexts) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  struct Case {
    const char* code;
    bool inRoom;        // sent while in a room
    const char* shown;  // none: nothing
    bool staysInRoom;
  };
  // The rows share one screen, so their order matters. A row that ends the room makes the next
  // in-room row create another, while "illegal_move" and "not_your_turn" leave it open for the row
  // after. The last row also stays in the room, and the match started after the loop relies on
  // that.
  const Case cases[] = {
      {"room_not_found", false, "Room not found", false},
      {"not_in_room", true, "Room not found", false},
      {"table_stuck", true, "The game stopped responding and was ended", false},
      {"invalid_token", true, "Could not rejoin the game", false},
      {"room_full", false, "That room is already full", false},
      {"illegal_move", true, nullptr, true},
      {"not_your_turn", true, nullptr, true},
      {"<b>odd</b>", true, "Something went wrong", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The first two rows expect the same text, so a message left from one row could pass for the
    // next one's.
    screen.messageBar().hide();
    const size_t before = server.received().size();
    if (c.inRoom) {
      if (!screen.inRoom()) {
        screen.createRoom();
        ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
        server.sendJson(roomFrame("QZX7", 1, 1, kSeats));
        ASSERT_TRUE(waitFor([&] { return screen.inRoom(); }));
      }
    } else {
      screen.createRoom();
      ASSERT_TRUE(waitFor([&] { return server.received().size() == before + 1; }));
      EXPECT_TRUE(screen.busy());
    }
    Json error = envelope("error");
    error["code"] = c.code;
    error["message"] = "<i>detail</i>";
    server.sendJson(error);
    if (c.shown) {
      ASSERT_TRUE(waitFor([&] { return showsMessage(c.shown); }));
    } else {
      // Nothing is expected, so there is nothing to wait for. The loop gets some time in which a
      // wrong message could still show up.
      testing::pumpLoopPending(200ms);
      EXPECT_FALSE(screen.messageBar().is_visible());
    }
    EXPECT_EQ(screen.inRoom(), c.staysInRoom);
    EXPECT_FALSE(screen.busy());
  }
  // The server's own wording goes to the log as it came. The player sees a fixed text for an
  // unknown code.
  EXPECT_TRUE(log_capture_.contains("Multiplayer: <b>odd</b> <i>detail</i>"));
  EXPECT_FALSE(screen.messageBar().get_use_markup());

  // A room that vanishes under a running match ends it; the message says so.
  server.sendJson(gameStartedFrame());
  ASSERT_TRUE(waitFor([&] { return screen.table() != nullptr; }));
  // In the lobby this code shows "Room not found"; with a table up it also has to take the table
  // down, and the text changes to match.
  server.sendJson(errorFrame("room_not_found"));
  ASSERT_TRUE(waitFor(
      [&] { return showsMessage("That game has ended — the room is no longer on the server"); }));
  EXPECT_EQ(screen.table(), nullptr);
  EXPECT_FALSE(onlineMatchActive_.value());
  EXPECT_NE(visibleByName("lobby-form"), nullptr);
}

TEST_F(LobbyGuiTest, AfterTheMatchEndsNoErrorShowsAndNoRejoinFollows) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  enterRoom(screen, server);
  server.sendJson(gameStartedFrame());
  ASSERT_TRUE(waitFor([&] { return screen.tableScreen() != nullptr; }));
  EXPECT_TRUE(onlineMatchActive_.value());
  server.sendJson(eventFrame(MatchFinishedEvent{1, {300, 1000, 200}}));
  ASSERT_TRUE(waitFor([&] { return screen.matchFinished(); }));
  EXPECT_FALSE(onlineMatchActive_.value());
  // Codes that would otherwise end the room or show a message must have no effect once the match
  // is over, so the finished table stays up.
  for (const char* code : {"room_not_found", "table_stuck", "weird"})
    server.sendJson(errorFrame(code));
  server.dropConnections();
  testing::pumpLoopPending(300ms);
  ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
  testing::pumpFor(1500ms);  // longer than the first two reconnect delays
  EXPECT_FALSE(screen.tableScreen()->reconnectingPill().is_visible());
  EXPECT_FALSE(screen.messageBar().is_visible());
  EXPECT_NE(screen.table(), nullptr);
  // Still only the first connection: the drop after the end was not answered with a new attempt.
  EXPECT_EQ(server.accepted(), 1);
  EXPECT_FALSE(screen.client().reconnectPending());
}

TEST_F(LobbyGuiTest, NamesAndCodesFromTheServerArePlainText) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  screen.createRoom();
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 1; }));
  // The player sits at seat 1 and the host at 0. The code contains both a tag and an entity, so
  // any markup parsing would change it visibly.
  server.sendJson(roomFrame("<i>C&amp;</i>", 1, 0,
                            {RoomSeat{0, "<b>Zoe</b>", false, true}, RoomSeat{1, "Me", false, true},
                             RoomSeat{2, "", true, true}}));
  ASSERT_TRUE(waitFor([&] { return screen.inRoom(); }));
  auto* code = dynamic_cast<Gtk::Label*>(visibleByName("room-code"));
  auto* zoe = dynamic_cast<Gtk::Label*>(visibleByName("seat-name-0"));
  ASSERT_TRUE(code && zoe);
  for (Gtk::Label* label : {code, zoe}) EXPECT_FALSE(label->get_use_markup());
  // The layout's text is what is drawn. Had the label parsed markup, it would read "C&" here.
  EXPECT_EQ(std::string(code->get_layout()->get_text()), "<i>C&amp;</i>");
  EXPECT_EQ(std::string(zoe->get_layout()->get_text()), "<b>Zoe</b>");
  // Not the host: no start button, the waiting text instead.
  EXPECT_EQ(visibleByName("start-game"), nullptr);
  EXPECT_NE(visibleText("Waiting for the host to start the game…"), nullptr);
  EXPECT_NE(visibleText("Computer 2"), nullptr);

  // A tap on the code puts it on the clipboard as it stands.
  testing::settle(window());
  testing::realClick(*visibleByName("room-code-box"));
  ASSERT_TRUE(waitFor([&] { return showsMessage("Room code copied"); }));
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "<i>C&amp;</i>");
}

TEST_F(LobbyGuiTest, BackInARoomLeavesItAndASecondBackCloses) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = open(server.url());
  enterRoom(screen, server);
  // False means that the page stays: this back is spent on leaving the room, and only the next one
  // closes the screen.
  EXPECT_FALSE(screen.systemBack());
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 2; }));
  EXPECT_EQ(server.received()[1].dump(), R"({"v":1,"type":"leaveRoom"})");
  EXPECT_FALSE(screen.inRoom());
  EXPECT_FALSE(closed());
  EXPECT_NE(visibleByName("lobby-form"), nullptr);
  EXPECT_TRUE(screen.systemBack());
  ASSERT_TRUE(waitFor([&] { return closed(); }));
  testing::pumpLoopPending(200ms);
  // createRoom and leaveRoom only. Closing from the lobby must not send a second leave.
  EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(LobbyGuiTest, ClosingSendsLeaveRoomOnlyFromARoom) {
  testing::ScriptedGameServer server;
  {
    MultiplayerScreen& screen = open(server.url());
    screen.createRoom();
    ASSERT_TRUE(waitFor([&] { return server.received().size() == 1; }));
    navigator_->pop();  // busy, not in a room
    ASSERT_TRUE(waitFor([&] { return closed() && server.openConnections() == 0; }));
    // The room was requested but not confirmed, so closing just drops the connection and the count
    // stays at one.
    EXPECT_EQ(server.received().size(), 1u);
  }
  MultiplayerScreen& screen = open(server.url());
  enterRoom(screen, server);
  navigator_->pop();
  // The same server goes on counting: one createRoom from the first screen, one from the second,
  // and then the leave.
  ASSERT_TRUE(waitFor([&] { return server.received().size() == 3; }));
  EXPECT_EQ(server.received()[2].dump(), R"({"v":1,"type":"leaveRoom"})");
  ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
}

// The window closed as a window manager closes it takes the screen with it, in the room and
// during its match alike: the server hears that the player left, and nothing complains.
TEST_F(LobbyGuiTest, ClosingTheWindowInARoomLeavesIt) {
  testing::ScriptedGameServer server;
  enterRoom(openInPlainWindow(server.url()), server);
  closeWindowAndExpectLeave(server);
}

TEST_F(LobbyGuiTest, ClosingTheWindowDuringAMatchLeavesTheRoom) {
  testing::ScriptedGameServer server;
  MultiplayerScreen& screen = openInPlainWindow(server.url());
  enterRoom(screen, server);
  server.sendJson(gameStartedFrame());
  // Sent right behind the start frame, without waiting for the table, so the deal may arrive while
  // the table is still being set up.
  server.sendJson(eventFrame(DealEvent{cards("9S JS QS KS 10S AS 9C"), 0}));
  ASSERT_TRUE(waitFor([&] { return screen.tableScreen() && screen.tableScreen()->get_mapped(); }));
  closeWindowAndExpectLeave(server);
  // The flag must be cleared even when the screen is destroyed along with its window and not
  // closed through the navigator.
  EXPECT_FALSE(onlineMatchActive_.value());
}

TEST_F(LobbyGuiTest, AnUnreachableServerGivesTheFormBack) {
  std::string closedPort;
  {
    // Created only to obtain a local port that was free a moment ago. The server is gone at the
    // end of the block, so its address then refuses connections.
    testing::ScriptedGameServer gone;
    closedPort = gone.url();
  }
  // A port nobody listens on, and the endpoint built in (which names no server).
  for (const std::string& url : {closedPort, std::string(kGameServerEndpoint)}) {
    SCOPED_TRACE(url);
    MultiplayerScreen& screen = open(url);
    for (auto action : {&MultiplayerScreen::createRoom, &MultiplayerScreen::quickMatch}) {
      // Both actions end with the same text, so the second must not pass on the first one's
      // message.
      screen.messageBar().hide();
      (screen.*action)();
      ASSERT_TRUE(waitFor([&] { return !screen.busy(); }));
      ASSERT_TRUE(waitFor([&] { return showsMessage("Could not reach the server"); }));
      EXPECT_NE(visibleByName("create-room"), nullptr);
      EXPECT_FALSE(screen.inRoom());
    }
    closeScreen();
  }
}

}  // namespace
}  // namespace vellisar
