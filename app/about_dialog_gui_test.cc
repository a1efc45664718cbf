// The about dialog and the menu's links in a real window under Xvfb, by synthesized taps.
#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/app_dialogs.h"
#include "app/crash_reports.h"
#include "app/external_links.h"
#include "app/menu_links.h"
#include "app/panels.h"
#include "app/screen_test_scope.h"
#include "app/test_options.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "l10n/ui_text_table.h"
#include "platform/package_info_values.h"
#include "testing/app_gui_test.h"
#include "testing/fake_url_launcher.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

// A reader with nothing to wait for; its values produce the line "Version 0.1.0 (42)" that the
// tests look for.
Task<PackageInfo> packageInfo() { co_return PackageInfo{"vellisar", "0.1.0", "42", std::nullopt}; }

// Sets up a page with a dialog layer and replaces several process-wide settings: the URL launcher,
// the product site, the test options and the release flag. TearDown has to put each of them back,
// or later tests would inherit them.
class AboutDialogTest : public AppGuiTest {
 protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    scope_ = std::make_unique<ScreenTestScope>();
    TestOptions::instance().resetForTesting();
    setUrlLauncher(&launcher_);
    setProductSite("https://vellisar.example");
  }
  // The layer goes before the navigator it was built on, and pending main loop work is drained
  // while the scope still exists. The launcher is unset because it points at a member of this
  // fixture.
  void TearDown() override {
    window().remove();
    layer_.reset();
    navigator_.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    setUrlLauncher(nullptr);
    setProductSite(kBuiltInProductSite);
    TestOptions::instance().resetForTesting();
    isReleaseInstall = true;
    AppGuiTest::TearDown();
  }

  // The strings are loaded before any widget is built, so the widgets start in the right language.
  // A second call in one test needs the earlier layer and navigator to be taken down first.
  void mountPage(Locale locale = englishLocale()) {
    scope_->locale_ = locale;
    AppStrings::load(locale);
    Navigator::RouteTable routes;
    routes["/"] = [] {
      auto* label = Gtk::make_managed<Gtk::Label>("Settings");
      auto page = std::make_shared<ScreenBackground>(*label);
      page->show_all();
      return page;
    };
    navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, 480, 720);
  }

  // Waits in two steps, first for the widget to exist and then for a real size: GTK reports a
  // width of 1 for a widget that has not been laid out, and a tap would miss it.
  Gtk::Widget& inDialog(const std::string& name) {
    pumpUntil([&] { return findByName(window(), name) != nullptr; });
    Gtk::Widget& w = byName(name);
    pumpUntil([&] { return w.get_mapped() && w.get_allocated_width() > 1; });
    settle(window());
    return w;
  }

  // Returns a flag that turns true when the dialog's future completes. The future and the flag are
  // parameters of the coroutine lambda, not captures, because parameters are copied into the frame
  // while captures would die with the temporary lambda.
  std::shared_ptr<bool> open() {
    auto closed = std::make_shared<bool>(false);
    spawn([](Future<void> f, std::shared_ptr<bool> done) -> Task<void> {
      co_await f;
      *done = true;
    }(showAboutDialog(*navigator_, packageInfo, AssetStore(VELLISAR_ASSETS_DIR)), closed));
    inDialog("about-version");
    return closed;
  }

  // Waits for the future and then for the widgets to vanish. Without the second wait a reopened
  // dialog could be confused with the old one, whose version line has the same name.
  void close(const std::shared_ptr<bool>& closed) {
    Gtk::Widget& button = inDialog("about-close");
    scope_->clock.advance(Millis(600));  // the button's tap guard opens
    settle(window());
    tap(button);
    ASSERT_TRUE(pumpUntil([&] { return *closed; }));
    pumpUntil([&] { return findByName(window(), "about-version") == nullptr; });
  }

  FakeUrlLauncher launcher_;
  std::unique_ptr<ScreenTestScope> scope_;
  std::unique_ptr<Navigator> navigator_;
  // Declared after the navigator it refers to, so it is also destroyed first.
  std::unique_ptr<DialogLayer> layer_;
};

// Runs the same ten taps with the release flag on and then off. Only the second pass may unlock;
// there nine taps are made in one dialog and the tenth in a new one.
TEST_F(AboutDialogTest, TenVersionTapsUnlockOnlyInATestBuild) {
  mountPage();
  for (bool release : {true, false}) {
    SCOPED_TRACE(release ? "release build" : "test build");
    TestOptions::instance().resetForTesting();
    isReleaseInstall = release;
    auto closed = open();
    EXPECT_NE(findByText(window(), "Version 0.1.0 (42)"), nullptr);
    EXPECT_NE(findByText(window(), "Vellisar"), nullptr);
    // Taps elsewhere in the dialog do not count.
    for (const char* other : {"about-logo", "about-name", "about-notice"}) tap(inDialog(other));
    for (int i = 0; i < 9; ++i) tap(inDialog("about-version"));
    EXPECT_FALSE(TestOptions::instance().unlocked());
    if (!release) {
      // The count survives a closing and reopening of the dialog.
      EXPECT_EQ(TestOptions::instance().tapCount(), 9);
      close(closed);
      closed = open();
    }
    // The tap lands in the line's padding, beside the text.
    tap(inDialog("about-version"), {3, 3});
    EXPECT_EQ(TestOptions::instance().unlocked(), !release);
    EXPECT_EQ(cheatsAvailable(), !release);
    // Zero in both passes: in the test build the tenth tap unlocks and the count of nine starts
    // over.
    EXPECT_EQ(TestOptions::instance().tapCount(), 0);
    if (!release) Snapshot::of(*scope_).writePngIfAsked("about");
    close(closed);
  }
}

// The label must be the same bare host for both languages, while the address opened differs by the
// "/ru/" path.
TEST_F(AboutDialogTest, TheSiteLinkFollowsTheLanguageAndShowsTheBareHost) {
  struct Case {
    Locale locale;
    const char* opened;
  };
  const Case cases[] = {
      {englishLocale(), "https://vellisar.example"},
      {russianLocale(), "https://vellisar.example/ru/"},
  };
  for (const auto& c : cases) {
    mountPage(c.locale);
    launcher_.launched.clear();
    auto closed = open();
    Gtk::Widget& link = inDialog("about-site");
    EXPECT_EQ(dynamic_cast<Gtk::Button&>(link).get_label(), "vellisar.example");
    tap(link);
    // The launch is waited for rather than expected directly after the tap.
    ASSERT_TRUE(pumpUntil([&] { return !launcher_.launched.empty(); }));
    EXPECT_EQ(launcher_.launched[0], c.opened);
    close(closed);
    // Clears the page so that the next mountPage can put a new layer into the same scope. The
    // layer leaves its parent before it is deleted.
    window().remove();
    scope_->remove(*layer_);
    layer_.reset();
    navigator_.reset();
  }
}

TEST_F(AboutDialogTest, WithoutASiteTheDialogHasNoLink) {
  setProductSite("");
  mountPage();
  auto closed = open();
  // Needs no wait: open() has returned only after the version line was laid out, and buildAbout
  // adds the link in the same pass. The check for the name shows that the lookup itself works.
  EXPECT_EQ(findByName(window(), "about-site"), nullptr);
  EXPECT_NE(findByName(window(), "about-name"), nullptr);
  Snapshot::of(*scope_).writePngIfAsked("about-without-site");
  close(closed);
}

// Holds the package read open with a Completer, destroys the context meanwhile and only then
// delivers the information. This drives runAboutDialog into its early exit, which must still
// complete the future.
TEST_F(AboutDialogTest, NoDialogWhenItsContextWentDuringTheRead) {
  mountPage();
  Completer<PackageInfo> info;
  PackageInfoReader slow = [info]() -> Task<PackageInfo> {
    Future<PackageInfo> later = info.future();
    co_return co_await later;
  };
  auto closed = std::make_shared<bool>(false);
  spawn([](Future<void> f, std::shared_ptr<bool> done) -> Task<void> {
    co_await f;
    *done = true;
  }(showAboutDialog(*navigator_, slow, AssetStore(VELLISAR_ASSETS_DIR)), closed));
  // Destroying the navigator, which is the dialog's context, clears the `alive` flag. This has to
  // come before info.complete(), or the dialog would open normally.
  window().remove();
  scope_->remove(*layer_);
  layer_.reset();
  navigator_.reset();
  info.complete(PackageInfo{"vellisar", "0.1.0", "42", std::nullopt});
  EXPECT_TRUE(pumpUntil([&] { return *closed; }));
  EXPECT_EQ(findByName(window(), "about-version"), nullptr);
}

// Each case pairs a language setting with a desktop language: "system" follows the desktop, an
// explicit choice overrides it. The impressum address is the same in all four.
TEST_F(AboutDialogTest, MenuLinksOpenTheLegalNoticeAndTheSiteOfTheLanguageSetting) {
  MemoryKeyValueStore kv;
  SettingsStore settings(kv);
  struct Case {
    const char* name;
    AppLanguage language;
    std::vector<Locale> desktop;
    const char* website;
  };
  const Case cases[] = {
      {"system on a Russian desktop", AppLanguage::system, {russianLocale()}, "/ru/"},
      {"system on an English desktop", AppLanguage::system, {englishLocale()}, ""},
      {"russian on an English desktop", AppLanguage::russian, {englishLocale()}, "/ru/"},
      {"english on a Russian desktop", AppLanguage::english, {russianLocale()}, ""},
  };
  // The screen stays Russian throughout, so the cases that expect no "/ru/" prove that the link
  // follows the setting and not the language on screen.
  scope_->locale_ = russianLocale();
  AppStrings::load(russianLocale());
  auto* links = Gtk::make_managed<MenuLinks>(settings, [] { return std::vector<Locale>{}; });
  scope_->pack_start(*links, Gtk::PACK_SHRINK);
  mount(*scope_, 320, 80);
  for (const auto& c : cases) {
    settings.setLanguage(c.language);
    // A new probe per case takes a copy of that case's desktop list and is built after the
    // language has been set.
    auto* probe = Gtk::make_managed<MenuLinks>(settings, [d = c.desktop] { return d; });
    scope_->pack_start(*probe, Gtk::PACK_SHRINK);
    probe->show_all();
    settle(*scope_);
    launcher_.launched.clear();
    // The order of the taps matters, as the results are checked by position in `launched`.
    tap(probe->website());
    tap(probe->impressum());
    ASSERT_TRUE(pumpUntil([&] { return launcher_.launched.size() == 2; })) << c.name;
    EXPECT_EQ(launcher_.launched[0], "https://vellisar.example" + std::string(c.website)) << c.name;
    EXPECT_EQ(launcher_.launched[1], "https://vellisar.example/impressum/") << c.name;
    scope_->remove(*probe);
    delete probe;
  }
  EXPECT_NE(findByText(*links, "Impressum"), nullptr);
}

}  // namespace
}  // namespace vellisar
