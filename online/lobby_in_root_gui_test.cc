// The lobby as the application opens it: the main menu's Play Online in the real root, against
// the endpoint built in, which no server answers.
#include <gtest/gtest.h>

#include "app/app_exit.h"
#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/app_theme.h"
#include "app/buttons.h"
#include "app/first_frame.h"
#include "app/menu_screen.h"
#include "app/panels.h"
#include "app/saved_match_store.h"
#include "base/guard.h"
#include "l10n/ui_text_table.h"
#include "online/multiplayer_screen.h"
#include "online/scripted_game_server.h"
#include "table/table_view_fixture.h"
#include "testing/app_root_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "toolkit/keyboard_focus.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

class NoExit : public AppExit {
 public:
  Future<void> closeApplication() override { return readyFuture(); }
  void exitProcess(int) override {}
};

class LobbyInTheRootTest : public AppRootFixture {
 protected:
  AppExit& appExit() override { return exit_; }
  void SetUp() override {
    AppRootFixture::SetUp();
    AppStrings::load(englishLocale());
  }
  // Moves the root's clock and the real loop on together (the buttons' guards run on the one,
  // the socket on the other).
  bool until(const std::function<bool()>& done, int steps = 400) {
    for (int i = 0; i < steps && !done(); ++i) {
      clock_.advance(Millis(25));
      frames_.runFrame();
      pumpFor(milliseconds(10));
    }
    return done();
  }
  // Some turns of both, for what should not happen.
  void turn(int steps) {
    until([] { return false; }, steps);
  }
  void press(MenuListButton& button) {
    ASSERT_TRUE(until([&] { return button.get_mapped() && button.tapEnabled(); }));
    settle(window());
    tap(button);
  }

  // The lobby on "/multiplayer" against `endpoint`, with the online in-game menu as the
  // application builds it.
  AppRootOptions onlineRoutes(const std::string& endpoint) {
    AppRootOptions options;
    options.routes = appRoutes(settings_, saved_);
    options.routes["/multiplayer"] = [this, endpoint] {
      MultiplayerScreenOptions lobby;
      lobby.endpoint = endpoint;
      lobby.gameMenu = [this] {
        return std::make_shared<MenuScreen>(settings_, saved_, RunningGame::online,
                                            appMenuOptions(settings_, saved_));
      };
      return std::make_shared<MultiplayerScreen>(settings_, loop_, tableArt(), std::move(lobby));
    };
    return options;
  }
  // Play Online from the root menu: the lobby once it is on screen (and, when asked, once it has
  // given the focus to one of its controls), or null.
  MultiplayerScreen* openLobby(bool focused = false) {
    MenuScreen* menu = nullptr;
    EXPECT_TRUE(until([&] {
      menu = dynamic_cast<MenuScreen*>(findByName(window(), "page/"));
      return menu != nullptr;
    }));
    if (!menu) return nullptr;
    press(menu->entryButton(MenuEntryKind::playOnline));
    MultiplayerScreen* lobby = nullptr;
    EXPECT_TRUE(until([&] {
      lobby = dynamic_cast<MultiplayerScreen*>(findByName(window(), "page/multiplayer"));
      return lobby && lobby->get_mapped() && (!focused || windowFocus(*lobby) != nullptr);
    }));
    return lobby;
  }
  // A root of 1280 x 720 on the scripted server, and its lobby open with the focus in it.
  MultiplayerScreen* openFocusedLobby() {
    openRoot(onlineRoutes(server_.url()), 1280, 720);
    return openLobby(true);
  }
  // From the root menu into a running match on `server`'s table.
  MultiplayerScreen* startMatch(testing::ScriptedGameServer& server) {
    MultiplayerScreen* lobby = openLobby();
    if (!lobby) return nullptr;
    lobby->createRoom();
    EXPECT_TRUE(until([&] { return server.received().size() == 1; }));
    server.sendJson(testing::sessionTokenFrame("t1", 0));
    server.sendJson(testing::roomStateFrame("QZX7", 0));
    nlohmann::ordered_json started = {{"v", 1}, {"type", "gameStarted"}};
    started["rules"] = kClassicAgreements.toJson();
    started["seedCommitment"] = "c0ffee";
    server.sendJson(started);
    EXPECT_TRUE(until([&] { return lobby->tableScreen() && lobby->tableScreen()->get_mapped(); }));
    return lobby->tableScreen() ? lobby : nullptr;
  }
  // A key through the X server, then some turns for the window to see it.
  void key(guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
    realKey(window(), keyval, modifiers);
    turn(3);
  }
  // The focus with its ring shown on `widget`.
  bool ringOn(Gtk::Widget& widget) {
    return until([&] { return window().get_focus() == &widget && widget.has_visible_focus(); }, 40);
  }
  Gtk::Widget& named(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* widget = findByName(root, name);
    EXPECT_NE(widget, nullptr) << name;
    return widget ? *widget : root;
  }
  bool dialogShows(const std::string& text) {
    return !findAllVisible(window(), [&](Gtk::Widget& w) {
              auto* label = dynamic_cast<Gtk::Label*>(&w);
              return label && label->get_text() == text;
            }).empty();
  }

  GlibScheduler loop_;
  NoExit exit_;
  // Outlives the root, whose lobby leaves the room as it goes.
  testing::ScriptedGameServer server_;
};

TEST_F(LobbyInTheRootTest, PlayOnlineThenCreateOrQuickMatchFindNoServer) {
  AppRootOptions options;
  options.routes = appRoutes(settings_, saved_);
  options.routes["/multiplayer"] = [this] {
    MultiplayerScreenOptions lobby;  // the endpoint built in
    return std::make_shared<MultiplayerScreen>(settings_, loop_, tableArt(), std::move(lobby));
  };
  openRoot(std::move(options), 1280, 720);
  pumpFor(milliseconds(600));

  MultiplayerScreen* lobby = openLobby();
  ASSERT_NE(lobby, nullptr);
  for (const char* action : {"create-room", "quick-match"}) {
    SCOPED_TRACE(action);
    lobby->messageBar().hide();
    auto* button = dynamic_cast<MenuListButton*>(findByName(*lobby, action));
    ASSERT_NE(button, nullptr);
    press(*button);
    ASSERT_TRUE(until([&] {
      return !lobby->busy() && lobby->messageBar().is_visible() &&
             lobby->messageBar().get_text() == "Could not reach the server";
    }));
    EXPECT_TRUE(button->is_visible());
    EXPECT_FALSE(lobby->inRoom());
  }
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-unreachable");

  // Outside a room the desktop's back (Escape) closes the lobby.
  pressKey(*lobby, GDK_KEY_Escape);
  ASSERT_TRUE(until([&] { return root_->navigator().depth() == 1; }));
}

bool overlap(const Gdk::Rectangle& a, const Gdk::Rectangle& b) {
  return a.get_x() < b.get_x() + b.get_width() && b.get_x() < a.get_x() + a.get_width() &&
         a.get_y() < b.get_y() + b.get_height() && b.get_y() < a.get_y() + a.get_height();
}

// At the sizes a window takes, the lobby's panel keeps clear of the back arrow and its ring,
// and the bar that says the server could not be reached leaves the footnote about empty seats
// readable.
TEST_F(LobbyInTheRootTest, ThePanelKeepsClearOfTheBackArrowAndTheMessageBar) {
  for (const auto& [width, height] : {std::pair{500, 800}, {800, 600}, {1280, 720}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    AppRootOptions options;
    options.routes = appRoutes(settings_, saved_);
    options.routes["/multiplayer"] = [this] {
      MultiplayerScreenOptions lobby;  // the endpoint built in, which no server answers
      return std::make_shared<MultiplayerScreen>(settings_, loop_, tableArt(), std::move(lobby));
    };
    openRoot(std::move(options), width, height);
    MultiplayerScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    settle(window());
    const auto panels =
        findAllVisible(*lobby, [](Gtk::Widget& w) { return dynamic_cast<Panel*>(&w) != nullptr; });
    ASSERT_EQ(panels.size(), 1u);
    const Gdk::Rectangle panel = boundsInWindow(*panels.front());
    Gdk::Rectangle back = boundsInWindow(named(*lobby, "lobby-back"));
    back = Gdk::Rectangle(back.get_x() - kFocusRingRoom, back.get_y() - kFocusRingRoom,
                          back.get_width() + 2 * kFocusRingRoom,
                          back.get_height() + 2 * kFocusRingRoom);
    EXPECT_FALSE(overlap(back, panel))
        << "the back arrow is at " << back.get_y() << " to " << back.get_y() + back.get_height()
        << ", the panel from " << panel.get_y();

    auto* create = dynamic_cast<MenuListButton*>(findByName(*lobby, "create-room"));
    ASSERT_NE(create, nullptr);
    press(*create);
    ASSERT_TRUE(until([&] {
      return !lobby->busy() && lobby->messageBar().is_visible() &&
             lobby->messageBar().get_text() == "Could not reach the server";
    }));
    settle(window());
    testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-unreachable-" + size);
    Gtk::Widget* footnote =
        findByText(*lobby, "Empty seats are taken by the computer. Online games are not saved.");
    ASSERT_NE(footnote, nullptr);
    const Gdk::Rectangle bar = boundsInWindow(lobby->messageBar());
    const Gdk::Rectangle note = boundsInWindow(*footnote);
    EXPECT_FALSE(overlap(bar, note)) << "the bar from " << bar.get_y() << ", the footnote from "
                                     << note.get_y() << " to " << note.get_y() + note.get_height();
    EXPECT_LE(note.get_y() + note.get_height(), height) << "the footnote is on screen";
    window().remove();
    root_.reset();
    pumpFor(milliseconds(100));
  }
}

// Keys typed as the lobby opens go into the name field, replacing the default (a space does not
// press the back arrow), and Return there creates the room under the typed name.
TEST_F(LobbyInTheRootTest, TheNameFieldTakesTheFirstKeysAndReturnCreatesTheRoom) {
  testing::ScriptedGameServer& server = server_;
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  Gtk::Entry& name = lobby->nameField();
  ASSERT_EQ(windowFocus(*lobby), &name);
  // Through the X server when it can fake keys, as a player's keyboard would.
  const auto key = [&](guint keyval) {
    if (hasXTest()) {
      realKey(name, keyval);
    } else {
      pressKey(name, keyval);
    }
    turn(2);
  };
  for (char c : std::string("ana lu")) key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  ASSERT_TRUE(until([&] { return name.get_text() == "ana lu"; })) << name.get_text();
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-name-typed");
  key(GDK_KEY_Return);
  ASSERT_TRUE(until([&] { return server.received().size() == 1; }));
  EXPECT_EQ(server.received()[0].value("type", ""), "createRoom");
  EXPECT_EQ(server.received()[0].value("name", ""), "ana lu");
  EXPECT_TRUE(topIs("/multiplayer"));
}

// Return in the room-code field presses Join: without a code it asks for one and connects
// nowhere, with one it joins that room.
TEST_F(LobbyInTheRootTest, ReturnInTheCodeFieldJoinsTheRoom) {
  testing::ScriptedGameServer& server = server_;
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  Gtk::Entry& code = lobby->codeField();
  code.grab_focus();
  const auto key = [&](guint keyval) {
    if (hasXTest()) {
      realKey(code, keyval);
    } else {
      pressKey(code, keyval);
    }
    turn(2);
  };
  key(GDK_KEY_Return);
  ASSERT_TRUE(until([&] {
    return lobby->messageBar().is_visible() &&
           lobby->messageBar().get_text() == "Enter a room code";
  }));
  turn(20);
  EXPECT_EQ(server.accepted(), 0);
  EXPECT_FALSE(lobby->busy());

  for (char c : std::string("ab12")) key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  ASSERT_TRUE(until([&] { return code.get_text() == "ab12"; })) << code.get_text();
  key(GDK_KEY_Return);
  ASSERT_TRUE(until([&] { return server.received().size() == 1; }));
  EXPECT_EQ(server.received()[0].value("type", ""), "joinRoom");
  EXPECT_EQ(server.received()[0].value("code", ""), "AB12");
  EXPECT_EQ(server.received()[0].value("name", ""), "Player");
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-join-by-return");
}

// The back arrow's ring is drawn whole as the focus comes to it: at the middle of each side,
// outside the button.
TEST_F(LobbyInTheRootTest, TheBackArrowShowsItsWholeRing) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  Gtk::Widget& back = named(*lobby, "lobby-back");
  key(GDK_KEY_Tab, GDK_SHIFT_MASK);
  ASSERT_TRUE(ringOn(back));
  // Only what the focus change repaints: a full repaint would draw the ring whole anyway.
  turn(10);
  const testing::Snapshot shot = testing::Snapshot::ofScreen(window());
  shot.writePngIfAsked("lobby-back-ring");
  // The ring lies 3 to 5 outside the button.
  const Rgb cream{kAppTheme.cream.r, kAppTheme.cream.g, kAppTheme.cream.b};
  for (const auto& [side, at] : ringProbes(boundsInWindow(back))) {
    EXPECT_NEAR_COLOR(shot.at(int(at.x), int(at.y)), cream, 40) << side;
  }
}

// Tab goes from the name field through the four skill chips, each with its ring, to Create Room,
// and Shift+Tab back the same way: no stop in between.
TEST_F(LobbyInTheRootTest, TheSkillChipsAreOneTabStopEach) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_EQ(window().get_focus(), &lobby->nameField());
  const std::vector<std::string> forward{"skill-0", "skill-1", "skill-2", "skill-3", "create-room"};
  for (const std::string& name : forward) {
    key(GDK_KEY_Tab);
    EXPECT_TRUE(ringOn(named(*lobby, name))) << name;
  }
  for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
    key(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_TRUE(ringOn(named(*lobby, *it))) << *it;
  }
  key(GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window().get_focus(), &lobby->nameField());
}

// Each skill chip, the selected gold one as the others, shows its ring by Tab as the app's
// other controls do: a cream line 3 to 5 outside it, clear of the chip's face.
TEST_F(LobbyInTheRootTest, EverySkillChipShowsItsRingOutsideIt) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_EQ(window().get_focus(), &lobby->nameField());
  const Rgb cream{kAppTheme.cream.r, kAppTheme.cream.g, kAppTheme.cream.b};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "skill-" + std::to_string(i);
    auto& chip = static_cast<Gtk::ToggleButton&>(named(*lobby, name));
    SCOPED_TRACE(name + (chip.get_active() ? ", selected" : ""));
    key(GDK_KEY_Tab);
    ASSERT_TRUE(ringOn(chip));
    // Only what the focus change repaints.
    turn(10);
    const testing::Snapshot shot = testing::Snapshot::ofScreen(window());
    shot.writePngIfAsked("lobby-" + name + "-ring");
    for (const auto& [side, at] : ringProbes(boundsInWindow(chip))) {
      EXPECT_NEAR_COLOR(shot.at(int(at.x), int(at.y)), cream, 40) << side;
    }
  }
}

// The lobby's fields show their focus and the text selected in them in the theme's gold, with
// nothing of GTK's stock blue.
TEST_F(LobbyInTheRootTest, AFocusedFieldAndItsSelectionAreInTheThemesGold) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  const Rgb gold{kAppTheme.gold.r, kAppTheme.gold.g, kAppTheme.gold.b};
  const Rgb stockBlue{53, 132, 228};
  for (Gtk::Entry* field : {&lobby->nameField(), &lobby->codeField()}) {
    SCOPED_TRACE(field->get_name());
    field->grab_focus();
    field->set_text("WWWWWWWW");
    turn(3);
    key(GDK_KEY_a, GDK_CONTROL_MASK);
    ASSERT_TRUE(until([&] {
      int start = 0, end = 0;
      return field->get_selection_bounds(start, end) && end - start == field->get_text_length();
    }));
    turn(10);
    const testing::Snapshot shot = testing::Snapshot::ofScreen(window());
    shot.writePngIfAsked("lobby-" + field->get_name() + "-selection");
    const Gdk::Rectangle r = boundsInWindow(*field);
    int onGold = 0, onBlue = 0;
    for (int y = r.get_y(); y < r.get_y() + r.get_height(); ++y) {
      for (int x = r.get_x(); x < r.get_x() + r.get_width(); ++x) {
        if (colorNear(shot.at(x, y), gold, 24)) ++onGold;
        if (colorNear(shot.at(x, y), stockBlue, 24)) ++onBlue;
      }
    }
    EXPECT_EQ(onBlue, 0);
    EXPECT_GT(onGold, 100) << "no selection on gold";
  }
}

// Connecting hides the form's actions: the focus goes to Cancel, with its ring, and the Return
// that joined, held down, repeats there without cancelling; once it is let go Return cancels,
// and the focus goes back to the code field.
TEST_F(LobbyInTheRootTest, WhileConnectingTheFocusWaitsOnCancel) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  testing::ScriptedGameServer& server = server_;
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  Gtk::Entry& code = lobby->codeField();
  code.grab_focus();
  for (char c : std::string("ab12")) key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  ASSERT_TRUE(until([&] { return code.get_text() == "ab12"; })) << code.get_text();

  Gtk::Widget& cancel = named(*lobby, "cancel-connect");
  realKeyDown(window(), GDK_KEY_Return);
  ASSERT_TRUE(until([&] { return server.received().size() == 1; }));
  EXPECT_TRUE(ringOn(cancel));
  // Past GTK's activation time of a button between the repeats.
  for (int i = 0; i < 6; ++i) {
    realKeyDown(window(), GDK_KEY_Return);
    turn(14);
  }
  realKeyUp(GDK_KEY_Return);
  turn(20);
  EXPECT_TRUE(lobby->busy());
  EXPECT_EQ(server.openConnections(), 1);
  EXPECT_TRUE(ringOn(cancel));
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-connecting-focus");

  key(GDK_KEY_Return);
  ASSERT_TRUE(until([&] { return !lobby->busy(); }));
  EXPECT_TRUE(ringOn(code));
}

// A server that cannot be reached brings the form back with the focus where it was: on the code
// field after its Return, on the button after a press of Create Room or Quick Match by keys.
TEST_F(LobbyInTheRootTest, TheFormComesBackWithTheFocusWhereItWas) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  server_.stopListening();
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  lobby->codeField().set_text("ab12");
  for (const char* control : {"code-field", "create-room", "quick-match"}) {
    SCOPED_TRACE(control);
    Gtk::Widget& widget = named(*lobby, control);
    auto* button = dynamic_cast<MenuListButton*>(&widget);
    if (button) {
      ASSERT_TRUE(until([&] { return button->get_mapped() && button->tapEnabled(); }));
    }
    lobby->messageBar().hide();
    widget.grab_focus();
    key(GDK_KEY_Return);
    ASSERT_TRUE(until([&] {
      return !lobby->busy() && lobby->messageBar().is_visible() &&
             lobby->messageBar().get_text() == "Could not reach the server";
    }));
    EXPECT_TRUE(ringOn(widget));
  }
  // The Tab order goes on from there, not from the back arrow.
  key(GDK_KEY_Tab);
  EXPECT_EQ(window().get_focus(), &lobby->codeField());
}

// The room view opens on the room code, which gives nothing up: Return there copies it. The
// focus had been in the name field, which the room view hides.
TEST_F(LobbyInTheRootTest, TheRoomViewOpensOnTheRoomCode) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  testing::ScriptedGameServer& server = server_;
  MultiplayerScreen* lobby = openFocusedLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_EQ(window().get_focus(), &lobby->nameField());
  key(GDK_KEY_Return);
  ASSERT_TRUE(until([&] { return server.received().size() == 1; }));
  server.sendJson(testing::sessionTokenFrame("t1", 0));
  server.sendJson(testing::roomStateFrame("QZX7", 0));
  ASSERT_TRUE(until([&] { return lobby->inRoom(); }));
  Gtk::Widget& codeBox = named(*lobby, "room-code-box");
  EXPECT_TRUE(ringOn(codeBox));
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("lobby-room-focus");
  key(GDK_KEY_Return);
  EXPECT_TRUE(until([&] {
    return lobby->messageBar().is_visible() && lobby->messageBar().get_text() == "Room code copied";
  }));
  EXPECT_TRUE(lobby->inRoom());
  EXPECT_EQ(server.receivedTypes(), (std::vector<std::string>{"createRoom"}));
  // Then the host's Start Game and Leave room.
  key(GDK_KEY_Tab);
  EXPECT_EQ(window().get_focus(), &named(*lobby, "start-game"));
}

// The menu over an online table closes with its outcome like the single-player one; Continue
// goes back to the table without an error.
TEST_F(LobbyInTheRootTest, ContinueInTheOnlineMenuGoesBackToTheTable) {
  std::vector<std::string> errors;
  setUncaughtErrorHandler([&](std::exception_ptr e, const std::string& where) {
    errors.push_back(where + ": " + describeException(e));
  });
  struct Restore {
    ~Restore() { setUncaughtErrorHandler(nullptr); }
  } restore;
  testing::ScriptedGameServer& server = server_;
  openRoot(onlineRoutes(server.url()), 1280, 720);
  MultiplayerScreen* lobby = startMatch(server);
  ASSERT_NE(lobby, nullptr);

  Gtk::Widget& menuButton = lobby->tableScreen()->menuButton();
  ASSERT_TRUE(
      until([&] { return menuButton.get_mapped() && menuButton.get_allocated_width() > 1; }));
  settle(window());
  tap(menuButton);
  MenuScreen* menu = nullptr;
  ASSERT_TRUE(until([&] {
    menu = dynamic_cast<MenuScreen*>(findByName(window(), "page-menu"));
    return menu && menu->get_mapped();
  }));
  EXPECT_EQ(navigator().routeNames(), (std::vector<std::string>{"/", "/multiplayer", "menu"}));
  press(menu->entryButton(MenuEntryKind::resume));
  ASSERT_TRUE(until([&] { return topIs("/multiplayer"); }));
  turn(20);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(lobby->table(), nullptr);
  EXPECT_TRUE(onlineMatchActive().value());
}

// Escape during a match asks "Leave the game?" first: declined, the table stays and the room is
// kept; confirmed, the screen closes and leaves the room.
TEST_F(LobbyInTheRootTest, EscapeOnAnOnlineTableAsksBeforeLeaving) {
  testing::ScriptedGameServer& server = server_;
  openRoot(onlineRoutes(server.url()), 1280, 720);
  MultiplayerScreen* lobby = startMatch(server);
  ASSERT_NE(lobby, nullptr);

  pressKey(*lobby, GDK_KEY_Escape);
  ASSERT_TRUE(until([&] { return dialogShows("Leave the game?"); }));
  EXPECT_TRUE(dialogShows("The computer will play your hand until you come back."));
  settle(window());
  testing::Snapshot::ofScreen(window()).writePngIfAsked("online-leave-question");
  auto* cancel = findByName(window(), "dialog-cancel");
  ASSERT_NE(cancel, nullptr);
  tap(*cancel);
  ASSERT_TRUE(until([&] { return !dialogShows("Leave the game?"); }));
  turn(20);
  EXPECT_TRUE(topIs("/multiplayer"));
  EXPECT_NE(lobby->table(), nullptr);
  EXPECT_EQ(server.receivedTypes(), (std::vector<std::string>{"createRoom"}));

  pressKey(*lobby, GDK_KEY_Escape);
  ASSERT_TRUE(until([&] { return dialogShows("Leave the game?"); }));
  auto* confirm = dynamic_cast<PrimaryButton*>(findByName(window(), "dialog-confirm"));
  ASSERT_NE(confirm, nullptr);
  ASSERT_TRUE(until([&] { return confirm->tapEnabled(); }));
  tap(*confirm);
  ASSERT_TRUE(until([&] { return navigator().depth() == 1; }));
  ASSERT_TRUE(until([&] { return server.received().size() == 2; }));
  EXPECT_EQ(server.receivedTypes(), (std::vector<std::string>{"createRoom", "leaveRoom"}));
}

}  // namespace
}  // namespace vellisar
