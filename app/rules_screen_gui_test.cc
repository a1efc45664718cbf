// The rules screen in a real window under Xvfb, opened by synthesized taps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_root.h"
#include "app/menu_links.h"
#include "app/rules_screen.h"
#include "app/screen_test_scope.h"
#include "l10n/app_strings.h"
#include "l10n/ui_text_table.h"
#include "testing/app_gui_test.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "testing/scratch_folder.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

// Mounts the screen in a test scope whose clock moves only when a test steps it, so an animation
// can be stopped partway. The settings write to a store in memory.
class RulesScreenTest : public AppGuiTest {
 protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    scope_ = std::make_unique<ScreenTestScope>();
  }
  void TearDown() override {
    // The widgets leave the window first, and the loop then runs what they had queued while the
    // scope still exists. Only after that is the scope released.
    window().remove();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    AppGuiTest::TearDown();
  }

  RulesScreen& mountScreen(const AssetStore& assets, AppLanguage language) {
    // The screen picks the language of its rules from the settings when it is realized, while its
    // title and error text come from the screen's context. Both are therefore set before mount().
    settings_.setLanguage(language);
    scope_->locale_ = language == AppLanguage::russian ? russianLocale() : englishLocale();
    AppStrings::load(scope_->locale_);
    auto* screen = Gtk::make_managed<RulesScreen>(assets, settings_);
    scope_->pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, 480, 760);
    return *screen;
  }

  void advance(int ms) {
    // Steps are whole frames of 16 ms, so the time is rounded up: advance(60) makes 4 steps, or 64
    // ms, and advance(260) makes 17, or 272 ms, which is past the 180 ms of a run.
    for (int i = 0; i < ms; i += 16) scope_->clock.advance(Millis(16));
    settle(*scope_);
  }

  // A key through the X server, then the loop until the window has seen it let go.
  void key(guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
    // Zero means that the handler is not connected yet. Setting the counter to 1 afterwards keeps
    // later calls from connecting it again and counting each release twice.
    if (releases_ == 0) {
      window().signal_key_release_event().connect(
          [this](GdkEventKey* event) {
            // Shift+Tab brings two releases; only Tab's counts, or the wait could end on the wrong
            // one.
            if (event->keyval != GDK_KEY_Shift_L) ++releases_;
            return false;
          },
          false);
      releases_ = 1;
    }
    // Read before the key is sent, so a release that arrives during realKey() still counts.
    const int before = releases_;
    realKey(window(), keyval, modifiers);
    ASSERT_TRUE(pumpUntil([&] { return releases_ > before; }));
    settle(*scope_);
  }

  // Declared before settings_, which is built on it, and so destroyed after it.
  MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
  std::unique_ptr<ScreenTestScope> scope_;
  int releases_ = 0;
};

// Skips subheadings, lists and tables; a section without a paragraph gives an empty string, which
// the caller checks for before searching the screen.
std::string firstParagraph(const RulesSection& section) {
  for (const RulesBlock& block : section.blocks) {
    if (const auto* p = std::get_if<RulesParagraph>(&block)) return p->text;
  }
  return {};
}

TEST_F(RulesScreenTest, ASectionOpensAndClosesInEitherLanguage) {
  const AssetStore assets(VELLISAR_ASSETS_DIR);
  struct Case {
    AppLanguage language;
    const char* title;
    const char* firstSection;
    const char* screenshot;
  };
  const Case cases[] = {
      {AppLanguage::english, "Rules", "The game", "rules-en"},
      {AppLanguage::russian, "Правила", "Об игре", "rules-ru"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenshot);
    RulesScreen& screen = mountScreen(assets, c.language);
    ASSERT_EQ(screen.state().phase(), RulesScreenState::Phase::loaded);
    ASSERT_GE(screen.state().sections().size(), 3u);
    EXPECT_NE(findByText(screen, c.title), nullptr);
    EXPECT_NE(findByText(screen, c.firstSection), nullptr);

    RulesSectionTile* tile = screen.tile(0);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->opens());
    EXPECT_LE(tile->body()->get_allocated_height(), 1);  // GTK allocates at least 1
    EXPECT_EQ(tile->body()->content(), nullptr);         // built when first opened

    tap(*tile->header());
    // 64 ms is about a third of the run, so the body should be partly open. The next 208 ms take
    // it past the end.
    advance(60);
    const int midway = tile->body()->get_allocated_height();
    advance(200);
    const int open = tile->body()->get_allocated_height();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, open);
    ASSERT_NE(tile->body()->content(), nullptr);
    // Asks the content for its full height at the body's width. Equality with the body's height
    // shows that the share reached 1 and nothing is still clipped.
    int minimum = 0, natural = 0;
    tile->body()->content()->get_preferred_height_for_width(tile->body()->get_allocated_width(),
                                                            minimum, natural);
    EXPECT_EQ(open, natural);
    EXPECT_TRUE(screen.state().isOpen(0));
    const std::string paragraph = firstParagraph(screen.state().sections()[0]);
    ASSERT_FALSE(paragraph.empty());
    Gtk::Widget* text = findByText(screen, paragraph);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->get_is_drawable());

    // A second section with a table opens beside the first.
    tap(*screen.tile(1)->header());
    advance(260);
    // Opening one section must leave the others as they were.
    EXPECT_TRUE(screen.state().isOpen(0));
    EXPECT_TRUE(screen.state().isOpen(1));
    Snapshot::of(*scope_).writePngIfAsked(c.screenshot);

    tap(*tile->header());
    advance(260);
    EXPECT_LE(tile->body()->get_allocated_height(), 1);  // GTK allocates at least 1
    EXPECT_FALSE(screen.state().isOpen(0));
    window().remove();
    // get_children() returns its own vector, so removing inside the loop is harmless to the
    // iteration. Deleting the screen leaves the scope empty for the next language.
    for (Gtk::Widget* child : scope_->get_children()) {
      scope_->remove(*child);
      delete child;
    }
  }
}

// The keyboard's road through the rules: after the back arrow every section header is a Tab
// stop with its ring, scrolled into view, and nothing else is one; Return or Space opens and
// closes a section as a tap does; the page keys scroll the page from the back arrow too.
TEST_F(RulesScreenTest, EverySectionOpensAndClosesByKeys) {
  // key() sends its events through the X server, which needs this extension.
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  const AssetStore assets(VELLISAR_ASSETS_DIR);
  RulesScreen& screen = mountScreen(assets, AppLanguage::english);
  ASSERT_EQ(screen.state().phase(), RulesScreenState::Phase::loaded);
  const int count = static_cast<int>(screen.state().sections().size());
  ASSERT_GE(count, 3);
  auto* scroller =
      dynamic_cast<Gtk::ScrolledWindow*>(findAll(screen, [](Gtk::Widget& w) {
                                           return !!dynamic_cast<Gtk::ScrolledWindow*>(&w);
                                         }).front());
  ASSERT_NE(scroller, nullptr);
  Gtk::Widget& back = byName("rules-back");
  // Starts from the stop before the first header, so that the first Tab in the loop must reach
  // tile 0.
  back.grab_focus();
  const Rgb cream{0xF3, 0xF1, 0xE9};
  // The ring runs a few pixels inside the header's edge, left of its title.
  auto ringShows = [&](Gtk::Widget& header) {
    const Snapshot shot = Snapshot::ofScreen(window());
    const Gdk::Rectangle r = boundsInWindow(header);
    // The style draws the outline 6 px inside the edge, and the title starts 18 px in, so a cream
    // pixel between 2 and 8 can only be the ring and not text. Half the height keeps clear of the
    // rounded corners.
    for (int dx = 2; dx <= 8; ++dx) {
      if (colorNear(shot.at(r.get_x() + dx, r.get_y() + r.get_height() / 2), cream, 40)) {
        return true;
      }
    }
    return false;
  };
  // The whole header must lie inside the scroller, not just a part of it.
  auto inView = [&](Gtk::Widget& header) {
    const Gdk::Rectangle view = boundsInWindow(*scroller);
    const Gdk::Rectangle r = boundsInWindow(header);
    return r.get_y() >= view.get_y() &&
           r.get_y() + r.get_height() <= view.get_y() + view.get_height();
  };

  // Opened in turn, by Return and by Space.
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    RulesSectionTile* tile = screen.tile(i);
    ASSERT_TRUE(tile->opens());
    key(GDK_KEY_Tab);
    ASSERT_EQ(window().get_focus(), tile->header());
    EXPECT_TRUE(inView(*tile->header()));
    EXPECT_TRUE(ringShows(*tile->header()));
    // Even sections open by Return and odd ones by Space. The closing loop swaps the two, so each
    // header answers to both keys.
    key(i % 2 == 0 ? GDK_KEY_Return : GDK_KEY_space);
    EXPECT_TRUE(screen.state().isOpen(i));
    // Lets the body reach its full height, so the next Tab scrolls over a settled layout.
    advance(260);
  }
  Snapshot::ofScreen(window()).writePngIfAsked("rules-header-focused");
  // With all sections open, this also shows that nothing inside the bodies takes the focus.
  key(GDK_KEY_Tab);
  EXPECT_EQ(window().get_focus(), &back) << "no stop after the last header";

  auto adjustment = scroller->get_vadjustment();
  // The largest value the adjustment can take, since the value is the top of the visible page.
  const double bottom = adjustment->get_upper() - adjustment->get_page_size();
  // More than two pages of content, so one Page Down from the top cannot reach the end, nor one
  // Page Up from the end the top.
  ASSERT_GT(bottom, adjustment->get_page_size());
  key(GDK_KEY_Home);
  EXPECT_EQ(adjustment->get_value(), 0);
  key(GDK_KEY_Page_Down);
  EXPECT_GT(adjustment->get_value(), 0);
  key(GDK_KEY_End);
  EXPECT_EQ(adjustment->get_value(), bottom);
  key(GDK_KEY_Page_Up);
  EXPECT_LT(adjustment->get_value(), bottom);
  // Scrolling by keys must not move the focus.
  EXPECT_EQ(window().get_focus(), &back);

  // Shift+Tab from the back arrow comes to the last header; closed by the other key.
  for (int i = count - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    key(GDK_KEY_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(window().get_focus(), screen.tile(i)->header());
    EXPECT_TRUE(inView(*screen.tile(i)->header()));
    key(i % 2 == 0 ? GDK_KEY_space : GDK_KEY_Return);
    EXPECT_FALSE(screen.state().isOpen(i));
    advance(260);
  }
  key(GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window().get_focus(), &back);
}

// Without sections the list is empty, and the back arrow is the page's only Tab stop.
TEST_F(RulesScreenTest, AnEmptyDocumentLeavesTheBackArrowTheOnlyTabStop) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  const testing::ScratchFolder dir("vellisar-empty-rules");
  std::filesystem::create_directories(dir / "rules");
  // The file exists and can be read but yields no section, so the phase is loaded with an empty
  // list and not failed.
  std::ofstream(dir / "rules" / "rules_en.md") << "No heading, so no section.\n";
  const AssetStore assets(dir.path());
  RulesScreen& screen = mountScreen(assets, AppLanguage::english);
  ASSERT_EQ(screen.state().phase(), RulesScreenState::Phase::loaded);
  ASSERT_TRUE(screen.state().sections().empty());
  Gtk::Widget& back = byName("rules-back");
  back.grab_focus();
  // With a single stop, Tab and Shift+Tab both go round to where they began.
  key(GDK_KEY_Tab);
  EXPECT_EQ(window().get_focus(), &back);
  key(GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window().get_focus(), &back);
}

TEST_F(RulesScreenTest, ALanguageChangeWhileOpenChangesTheTitleButNotTheRules) {
  const AssetStore assets(VELLISAR_ASSETS_DIR);
  settings_.setLanguage(AppLanguage::english);
  RulesScreen* screen = nullptr;
  AppRootOptions options;
  options.routes["/"] = [&]() -> std::shared_ptr<Gtk::Widget> {
    auto page = std::make_shared<RulesScreen>(assets, settings_);
    // The page belongs to the navigator's shared pointer; this plain pointer only serves the
    // checks below.
    screen = page.get();
    return page;
  };
  options.splashIcon = "/nonexistent/icon.png";
  options.scheduler = &scope_->clock;
  // An empty list keeps the machine's own locales out of the result.
  options.preferredLocales = [] { return std::vector<Locale>{}; };
  auto* root = Gtk::make_managed<AppRoot>(settings_, std::move(options));
  scope_->pack_start(*root, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 480, 760);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return screen->get_realized(); }));
  EXPECT_NE(findByText(*screen, "Rules"), nullptr);
  // A copy, not a reference, or the comparison after the change would set the sections against
  // themselves.
  const auto sections = screen->state().sections();

  settings_.setLanguage(AppLanguage::russian);
  settle(*scope_);
  EXPECT_NE(findByText(*screen, "Правила"), nullptr);
  EXPECT_EQ(screen->state().sections(), sections);
  // The tiles already built keep their English titles under the Russian app bar.
  EXPECT_NE(findByText(*screen, "The game"), nullptr);
}

// The navigator lets a popped page go on a later turn, which can come after its root is gone
// (the window closed in between). Whatever follows the root's language changes must have let
// go of it by then; and while it is shown it still follows them.
TEST_F(RulesScreenTest, APagePoppedFromARootThatGoesFirstLetsGoOfItCleanly) {
  const AssetStore assets(VELLISAR_ASSETS_DIR);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Gtk::Widget>()> make;
    const char* english;
    const char* russian;
  };
  const std::vector<Case> cases = {
      {"rules viewer", [&] { return std::make_shared<RulesScreen>(assets, settings_); }, "Rules",
       "Правила"},
      {"menu links",
       [&] {
         // The links are a managed child, so they are wrapped in a box that a shared pointer can
         // own, as the route requires.
         auto page = std::make_shared<Gtk::Box>();
         page->pack_start(*Gtk::make_managed<MenuLinks>(settings_), Gtk::PACK_SHRINK);
         page->show_all();
         return std::static_pointer_cast<Gtk::Widget>(page);
       },
       "Website", "Сайт"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.setLanguage(AppLanguage::english);
    // A second owner of the page, which keeps it alive after the navigator has dropped its own
    // reference.
    std::shared_ptr<Gtk::Widget> kept;
    AppRootOptions options;
    options.routes["/"] = [] { return std::make_shared<Gtk::Label>("home"); };
    options.routes["/page"] = [&] {
      kept = c.make();
      return kept;
    };
    options.splashIcon = "/nonexistent/icon.png";
    options.scheduler = &scope_->clock;
    options.preferredLocales = [] { return std::vector<Locale>{}; };
    // Owned by the test and not by the scope, so that it can be destroyed at a chosen moment,
    // before the page.
    auto root = std::make_unique<AppRoot>(settings_, std::move(options));
    scope_->pack_start(*root, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, 480, 760);
    (void)root->navigator().pushNamed("/page");
    ASSERT_TRUE(pumpUntil([&] { return kept && kept->get_mapped(); }));
    settings_.setLanguage(AppLanguage::russian);
    settle(*scope_);
    EXPECT_NE(findByText(*kept, c.russian), nullptr) << "the shown page follows the language";

    root->navigator().pop();
    // The pop takes effect on later turns of the loop. Once the page is unrealized it has left the
    // screen, and the root can go.
    ASSERT_TRUE(pumpUntil([&] { return !kept->get_realized(); }));
    scope_->remove(*root);
    root.reset();
    // Runs whatever the root left queued while the page is still alive.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The page outlives its root here, as it does when the window closes before its release.
    kept.reset();
  }
}

TEST_F(RulesScreenTest, WithoutTheAssetTheScreenSaysTheRulesCouldNotBeLoaded) {
  // The folder has no rules file, so the read throws and the state turns to failed. No tiles are
  // built in that phase, which is why tile(0) is null at the end.
  const testing::ScratchFolder empty("vellisar-no-rules");
  const AssetStore assets(empty.path());
  RulesScreen& screen = mountScreen(assets, AppLanguage::english);
  EXPECT_EQ(screen.state().phase(), RulesScreenState::Phase::failed);
  Gtk::Widget* error = findByText(screen, "The rules could not be loaded.");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->get_is_drawable());
  EXPECT_EQ(screen.tile(0), nullptr);
}

}  // namespace
}  // namespace vellisar
