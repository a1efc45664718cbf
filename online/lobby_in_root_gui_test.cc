// The lobby as the application opens it: the main menu's Play Online in the real root, against
// the endpoint built in, which no server answers.
#include <gtest/gtest.h>

#include "app/app_exit.h"
#include "app/app_root.h"
#include "app/app_routes.h"
#include "app/first_frame.h"
#include "app/menu_screen.h"
#include "app/saved_match_store.h"
#include "l10n/ui_text_table.h"
#include "online/multiplayer_screen.h"
#include "table/table_view_fixture.h"
#include "testing/app_root_fixture.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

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
  void press(MenuListButton& button) {
    ASSERT_TRUE(until([&] { return button.get_mapped() && button.tapEnabled(); }));
    settle(window());
    tap(button);
  }

  GlibScheduler loop_;
  NoExit exit_;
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

  MenuScreen* menu = nullptr;
  ASSERT_TRUE(until([&] {
    menu = dynamic_cast<MenuScreen*>(findByName(window(), "page/"));
    return menu != nullptr;
  }));
  press(menu->entryButton(MenuEntryKind::playOnline));
  MultiplayerScreen* lobby = nullptr;
  ASSERT_TRUE(until([&] {
    lobby = dynamic_cast<MultiplayerScreen*>(findByName(window(), "page/multiplayer"));
    return lobby && lobby->get_mapped();
  }));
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

}  // namespace
}  // namespace vellisar
