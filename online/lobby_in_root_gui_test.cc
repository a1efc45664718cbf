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

class RootAssets : public UiBinding {
 public:
  void holdFirstFrame() override {}
  void releaseFirstFrame() override {}
  void attachRoot(Gtk::Widget&) override {}
  FrameCallbacks& frameCallbacks() override { return frames; }
  std::filesystem::path assetsDirectory() const override { return VELLISAR_ASSETS_DIR; }
  ManualFrameCallbacks frames;
};

class LobbyInTheRootTest : public GuiTest {
 public:
  static void SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    installUiTextTables();
    installAppTheme(Gdk::Screen::get_default());
  }

 protected:
  void SetUp() override {
    GuiTest::SetUp();
    setAppExit(&exit_);
    setUiBinding(&binding_);
    settings_.setLanguage(AppLanguage::english);
    AppStrings::load(englishLocale());
  }
  void TearDown() override {
    window().remove();
    root_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    setAppExit(nullptr);
    setUiBinding(nullptr);
    GuiTest::TearDown();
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

  MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
  KeyValueSavedMatchStore saved_{kv_};
  VirtualScheduler clock_;
  ManualFrameCallbacks frames_;
  GlibScheduler loop_;
  NoExit exit_;
  RootAssets binding_;
  std::unique_ptr<AppRoot> root_;
};

TEST_F(LobbyInTheRootTest, PlayOnlineThenCreateOrQuickMatchFindNoServer) {
  AppRootOptions options;
  options.routes = appRoutes(settings_, saved_);
  options.routes["/multiplayer"] = [this] {
    MultiplayerScreenOptions lobby;  // the endpoint built in
    return std::make_shared<MultiplayerScreen>(settings_, loop_, tableArt(), std::move(lobby));
  };
  options.scheduler = &clock_;
  options.frames = &frames_;
  options.preferredLocales = [] { return std::vector<Locale>{}; };
  root_ = std::make_unique<AppRoot>(settings_, std::move(options));
  mount(*root_, 1280, 720);
  // Past the splash.
  clock_.advance(Millis(1000));
  frames_.runFrame();
  clock_.advance(Millis(2000));
  settle(window());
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
