/*
 * Tests the root as a whole: how it picks the locale, shows the splash once, passes on settings
 * changes and reports navigation. All tests but the style sheet's share the AppRootTest fixture,
 * where an in-memory store stands behind the real settings and saved games. Time and frames there
 * move only when a test advances them. The splash picture test uses the GLib loop and a window's
 * own frames instead, and checks pixels read back from a drawing.
 */
#include "app/app_root.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/app_routes.h"
#include "app/saved_match_store.h"
#include "l10n/app_strings.h"
#include "l10n/ui_text_table.h"
#include "platform/app_fonts.h"
#include "testing/memory_key_value_store.h"
#include "toolkit/test_support.h"

namespace vellisar {
namespace {

using namespace toolkit_testing;
using testing::MemoryKeyValueStore;

// settings_ and savedGames_ are built on kv_, so it is declared before them and destroyed after
// them. The roots are locals of the tests and end before any of these members, which they refer
// to.
class AppRootTest : public GtkTest {
 protected:
  void SetUp() override {
    initGtk();
    installAppTheme(Gdk::Screen::get_default());
    // The current catalogue is shared by the whole process, so without this the language of an
    // earlier test would carry over.
    AppStrings::resetForTesting();
    installUiTextTables();  // the menu on "/" reads its labels
  }

  std::unique_ptr<AppRoot> makeRoot(std::vector<Locale> desktop = {}) {
    AppRootOptions options;
    options.routes = appRoutes(settings_, savedGames_);
    options.splashIcon = "/nonexistent/icon.png";
    options.scheduler = &scheduler_;
    options.frames = &frames_;
    options.releaseFirstFrame = [this] { ++releases_; };
    // The list is captured by value because the root asks for it again at every rebuild, long
    // after makeRoot has returned.
    options.preferredLocales = [desktop] { return desktop; };
    return std::make_unique<AppRoot>(settings_, std::move(options));
  }

  MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
  KeyValueSavedMatchStore savedGames_{kv_};
  VirtualScheduler scheduler_;
  ManualFrameCallbacks frames_;
  int releases_ = 0;
};

TEST_F(AppRootTest, TheLanguageSettingChoosesTheLocaleAndTitle) {
  struct Case {
    const char* name;
    AppLanguage language;
    std::vector<Locale> desktop;
    std::string locale;
  };
  const Case cases[] = {
      {"system on a Russian desktop", AppLanguage::system, {russianLocale()}, "ru_RU"},
      {"system without preferences", AppLanguage::system, {}, "en"},
      {"english on a Russian desktop", AppLanguage::english, {russianLocale()}, "en"},
      {"russian", AppLanguage::russian, {englishLocale()}, "ru_RU"},
  };
  // The language is set before the root exists, so this checks the constructor's choice and not a
  // rebuild. With english set, a Russian desktop still gives "en"; with system set, the same
  // desktop gives "ru_RU", and an empty list falls back to "en".
  for (const auto& c : cases) {
    settings_.setLanguage(c.language);
    auto root = makeRoot(c.desktop);
    EXPECT_EQ(root->locale().toString(), c.locale) << c.name;
    EXPECT_EQ(root->title(), AppStrings::current().aboutAppName()) << c.name;
    // The search starts at the navigator and has to climb through the dialog layer and the splash
    // to reach the root.
    EXPECT_EQ(&screenContextOf(root->navigator()), root.get()) << c.name;
  }
}

TEST_F(AppRootTest, ALanguageChangeRebuildsWithoutReplayingTheSplash) {
  auto root = makeRoot();
  Gtk::Window window;
  window.add(*root);
  window.set_default_size(640, 360);
  window.show_all();
  scheduler_.advance(Millis(1000));  // the icon never comes: the fallback releases
  frames_.runFrame();
  EXPECT_EQ(releases_, 1);
  const std::string englishTitle = root->title();
  int rebuilt = 0;
  root->rebuilt().addListener([&] { ++rebuilt; });
  (void)root->navigator().pushNamed("/options");

  settings_.setLanguage(AppLanguage::russian);
  // No loop turn lies between the setting and this check: the root must rebuild within the
  // setLanguage call itself.
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(root->locale().toString(), "ru_RU");
  EXPECT_NE(root->title(), englishTitle);
  // Both routes are still there, so the rebuild left the navigation stack alone.
  EXPECT_EQ(root->navigator().routeNames(), (std::vector<std::string>{"/", "/options"}));
  scheduler_.advance(Millis(5000));
  frames_.runFrame();
  EXPECT_EQ(releases_, 1) << "the splash ran once";
  EXPECT_FALSE(root->splash().state().showing());
  settings_.setSoundOn(false);  // another setting: a rebuild, the same catalogue
  EXPECT_EQ(rebuilt, 2);
  // The window is declared after root and so destroyed first; taking the root out leaves its end
  // to the unique_ptr.
  window.remove();
}

TEST_F(AppRootTest, TheThemeIsFoundBelowItsScopeOnly) {
  auto root = makeRoot();
  EXPECT_EQ(&AppTheme::of(root->navigator()), &kAppTheme);
  Gtk::Label outside("outside");
  // This label has no parent, so both searches end at the label itself and must throw.
  EXPECT_THROW(AppTheme::of(outside), StateError);
  EXPECT_THROW(screenContextOf(outside), StateError);
}

TEST(AppThemeTest, TheStyleSheetDefinesEveryRoleAndParses) {
  initGtk();
  const std::string css = appThemeCss(kAppTheme);
  for (const char* line :
       {"@define-color screenGradientCentre #5A2530;", "@define-color darkFill #5A2632;",
        "@define-color gold #E0B15C;", "@define-color shadow rgba(0,0,0,0.533);",
        "@define-color red #EF7A7A;"}) {
    EXPECT_NE(css.find(line), std::string::npos) << line;
  }
  auto provider = Gtk::CssProvider::create();
  EXPECT_NO_THROW(provider->load_from_data(css));
  // The rule names @gold without defining it, so the colour checked below must come from the
  // theme's definitions. It is added twice to show that a repeat does no harm.
  addThemeCss(".probe { color: @gold; }");
  addThemeCss(".probe { color: @gold; }");
  installAppTheme(Gdk::Screen::get_default());
  Gtk::Label label("gold");
  label.get_style_context()->add_class("probe");
  const Gdk::RGBA colour = label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // 0xE0 is 224, and 224 / 255 is about 0.878. One step of an 8-bit channel is about 0.004, so the
  // tolerance of 0.001 rejects even the neighbouring value.
  EXPECT_NEAR(colour.get_red(), 0xE0 / 255.0, 1e-3);
}

}  // namespace
}  // namespace vellisar

namespace vellisar {
namespace {

// The pixel at x, y of an ARGB32 surface as 0xRRGGBB.
unsigned pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  // ARGB32 pixels are native 32-bit words, which a little-endian machine stores as blue, green,
  // red, alpha. The bytes 30 25 5A FF therefore give 0x5A2530. Rows are stride bytes apart, which
  // may be more than width * 4, and the colours are premultiplied, so the result is the plain
  // colour only where the pixel is opaque.
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
}

// The picture takes its size from the widget's allocation, so the widget must have been laid out
// first.
Cairo::RefPtr<Cairo::ImageSurface> pictureOf(Gtk::Widget& widget) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  // Cairo may still hold back drawing; the flush completes it before pixelAt reads the memory
  // directly.
  surface->flush();
  return surface;
}

// Does nothing unless the variable is set; the directory it names must exist already, as none is
// made here.
void writePngIfAsked(const Cairo::RefPtr<Cairo::ImageSurface>& surface, const std::string& name) {
  if (const char* dir = std::getenv("VELLISAR_SCREENSHOTS")) {
    surface->write_to_png(std::string(dir) + "/" + name + ".png");
  }
}

TEST_F(AppRootTest, TheFirstPictureIsTheSplashColourWithTheIconThenTheFirstPage) {
  registerAppFonts(VELLISAR_ASSETS_DIR "/fonts");
  GlibScheduler realTime;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  AppRootOptions options;
  options.routes = appRoutes(settings_, savedGames_);
  options.splashIcon = VELLISAR_ASSETS_DIR "/icon/vellisar_splash_icon.png";
  options.scheduler = &realTime;
  WidgetFrameCallbacks frames(window);
  options.frames = &frames;
  options.releaseFirstFrame = [this] { ++releases_; };
  options.preferredLocales = [] { return std::vector<Locale>{}; };
  AppRoot root(settings_, std::move(options));
  window.add(root);
  window.show_all();
  // The release alone is not enough: the pixel positions below count on the full width of 1280, so
  // the layout is awaited too.
  ASSERT_TRUE(pumpUntil([&] { return releases_ == 1 && root.get_allocated_width() == 1280; }));
  EXPECT_TRUE(root.splash().iconLoaded());

  auto first = pictureOf(window);
  writePngIfAsked(first, "splash-1280x720");
  EXPECT_EQ(pixelAt(first, 10, 10), 0x5A2530u);
  EXPECT_EQ(pixelAt(first, 1270, 710), 0x5A2530u);
  EXPECT_NE(pixelAt(first, 640, 360), 0x5A2530u) << "the icon is centred";
  // An icon 256 wide centred on 640 spans 512 to 768. This point, at 500, lies 12 pixels to its
  // left and must show the plain background.
  EXPECT_EQ(pixelAt(first, 640 - 140, 360), 0x5A2530u) << "inside 256 x 256";

  // The splash runs in real time here, so the loop is turned until it has gone, for at most four
  // seconds.
  ASSERT_TRUE(pumpUntil([&] { return !root.splash().state().showing(); }, std::chrono::seconds(4)));
  pump();
  auto page = pictureOf(window);
  writePngIfAsked(page, "first-page-after-splash-1280x720");
  EXPECT_NE(pixelAt(page, 10, 10), 0x5A2530u) << "the menu's background";
  window.remove();
}

}  // namespace
}  // namespace vellisar

#include "app/menu_route.h"

namespace vellisar {
namespace {

// Going back mirrors the way in: the menu slides over to the right in 220 ms and away to the left
// in 260 ms. A pop without a value still completes the future, with none, while a pop with an
// Outcome delivers that value.
TEST_F(AppRootTest, TheMenuRouteSlidesFromTheLeftAndAnswersNoneWhenClosedWithoutAChoice) {
  enum class Outcome { newGame, resume };
  auto root = makeRoot();
  Navigator& navigator = root->navigator();
  auto build = [] { return std::make_shared<Gtk::Label>("menu"); };
  auto closed = toolkit_testing::watch(navigator.push(menuRoute<Outcome>(build)));
  EXPECT_EQ(navigator.get_transition_type(), Gtk::STACK_TRANSITION_TYPE_OVER_RIGHT);
  EXPECT_EQ(navigator.get_transition_duration(), 220u);
  navigator.pop();
  EXPECT_EQ(navigator.get_transition_type(), Gtk::STACK_TRANSITION_TYPE_UNDER_LEFT);
  EXPECT_EQ(navigator.get_transition_duration(), 260u);
  EXPECT_TRUE(closed->done && !closed->value);
  auto chosen = toolkit_testing::watch(navigator.push(menuRoute<Outcome>(build)));
  navigator.pop(Outcome::resume);
  EXPECT_EQ(chosen->value, Outcome::resume);
}

}  // namespace
}  // namespace vellisar

#include "app/crash_report_consent.h"
#include "app/crash_reports.h"
#include "app/first_frame.h"
#include "app/startup.h"

namespace vellisar {
namespace {

// A view that is a plain window.
class WindowBinding : public UiBinding {
 public:
  // Nothing needs holding back, because attachRoot shows the window at once.
  void holdFirstFrame() override {}
  void releaseFirstFrame() override {}
  void attachRoot(Gtk::Widget& root) override {
    window.add(root);
    window.show_all();
  }
  FrameCallbacks& frameCallbacks() override { return frames; }
  std::filesystem::path assetsDirectory() const override { return VELLISAR_ASSETS_DIR; }

  Gtk::Window window;
  ManualFrameCallbacks frames;
};

TEST_F(AppRootTest, RouteChangesOfTheAttachedRootBecomeNavigationBreadcrumbs) {
  crashReportConsent = true;
  WindowBinding binding;
  CrashReportClient client(scheduler_);
  client.start(configureCrashReports(
      "vellisar@1+1", "https://0123456789abcdef0123456789abcdef@reports.example.org/1"));
  attachAppRoot(binding, settings_, appRoutes(settings_, savedGames_), client);
  // attachAppRoot returns nothing, so the root is read back from the window; the cast gives null
  // if the child is of another type, and the assertion then stops the test before it is used.
  auto* root = dynamic_cast<AppRoot*>(binding.window.get_child());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(&AppTheme::of(root->navigator()), &kAppTheme);
  (void)root->navigator().pushNamed("/options");
  root->navigator().pop();
  std::vector<std::string> crumbs;
  for (const auto& b : client.breadcrumbs()) crumbs.push_back(*b.category + " " + b.message);
  // The whole list is compared, so opening the first page must leave no breadcrumb of its own:
  // only the push and the pop count.
  EXPECT_EQ(crumbs,
            (std::vector<std::string>{"navigation / -> /options", "navigation /options -> /"}));
  binding.window.remove();
}

}  // namespace
}  // namespace vellisar

#include "toolkit/refresh_binding.h"

namespace vellisar {
namespace {

// A first page that shows a text of its screen context and refreshes it in place.
class TitlePage : public Gtk::Label {
 public:
  // The text is not set here, because the page has no parent yet and screenContextOf would throw.
  TitlePage(SettingsStore& settings, Scheduler& scheduler)
      : binding_(scheduler, [this] { refresh(); }) {
    binding_.listenTo(settings);
  }
  void refresh() { set_text(AppStrings::of(screenContextOf(*this)).settingsTitle()); }

 private:
  RefreshBinding binding_;
};

TEST_F(AppRootTest, ALanguageChangeRefreshesThePageInPlaceInTheNewLanguage) {
  // A weak pointer lets the test watch the page without keeping it alive, so a page replaced by
  // the navigator would show up as a changed or null address.
  std::weak_ptr<TitlePage> page;
  AppRootOptions options;
  options.routes["/"] = [&] {
    auto p = std::make_shared<TitlePage>(settings_, scheduler_);
    page = p;
    return p;
  };
  options.scheduler = &scheduler_;
  options.frames = &frames_;
  options.preferredLocales = [] { return std::vector<Locale>{}; };
  settings_.setLanguage(AppLanguage::english);
  installUiTextTables();
  AppRoot root(settings_, std::move(options));
  auto* shown = page.lock().get();
  // The first text is set by hand now that the page sits below the root and can find its screen
  // context.
  shown->refresh();
  const std::string english = shown->get_text();

  settings_.setLanguage(AppLanguage::russian);
  // The page is built, and listens to the settings, before the root adds its own listener. Its
  // refresh waits for the scheduler, so the root has changed the locale by the time the text is
  // read.
  scheduler_.runDue();
  EXPECT_EQ(page.lock().get(), shown) << "the same page, refreshed";
  EXPECT_NE(shown->get_text(), english);
  EXPECT_EQ(shown->get_text(), AppStrings::current().settingsTitle());
  EXPECT_EQ(uiTexts(root)[UiTextEntry::menuNewGame],
            uiTextsForLocale(russianLocale())[UiTextEntry::menuNewGame]);
}

}  // namespace
}  // namespace vellisar
