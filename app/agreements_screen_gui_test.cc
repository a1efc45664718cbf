// The agreements editor in a real window under Xvfb, driven by synthesized clicks.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/agreements_screen.h"
#include "app/app_theme.h"
#include "app/settings_store.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"
#include "l10n/ui_text_entries.h"
#include "l10n/ui_text_table.h"
#include "testing/app_gui_test.h"
#include "testing/fake_saved_match_store.h"
#include "testing/gui_harness.h"
#include "testing/memory_key_value_store.h"
#include "testing/sample_saved_match.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/navigator.h"

namespace vellisar {
namespace {

using namespace vellisar::testing;

// Dialogs look for a ScreenContext among their context widget's parents, so the widget at the root
// of the tree is one itself and hands them the English locale.
class Scope : public AppThemeScope, public ScreenContext {
 public:
  Locale locale() const override { return englishLocale(); }
};

// The real guard, counted on its way in.
struct CountingGuard {
  // Counted before the guard decides, so an edit the player then refuses counts as well.
  int calls = 0;
  // The runner keeps a pointer to this struct, which therefore has to outlive every editor it is
  // given to; the fixture holds it as a member for that reason.
  AgreementsScreen::ChangeRunner runner() {
    return [this](std::weak_ptr<AgreementsGuard> editor, std::function<void()> change) {
      ++calls;
      return applyAgreementsChange(std::move(editor), std::move(change));
    };
  }
};

// Mounts the editor over an in-memory store and a fake saved game. The tests act through taps and
// keys and judge by the stored record, by what the controls show and by two counters: calls to the
// guard and notifications of the store.
class AgreementsScreenTest : public AppGuiTest {
 protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    AppStrings::load(englishLocale());
    store_ = std::make_unique<SettingsStore>(memory_);
    // One call per notification, so a test can tell an edit that stored nothing from one that
    // stored the same values again.
    store_->addListener([this] { ++storeCalls_; });
  }
  // Takes things apart from the top down: the window lets go of the tree, then the dialog layer
  // goes before the navigator it was built on. The store goes after the editors, which hold a
  // reference to it.
  void TearDown() override {
    window().remove();
    layer_.reset();
    navigator_.reset();
    // Runs what is already queued, without waiting for more, while the scope and the store still
    // exist for callbacks that use them.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    scope_.reset();
    store_.reset();
    AppGuiTest::TearDown();
    AppStrings::resetForTesting();
  }

  // The editor as the root page "/" under a dialog layer, opened from the main menu.
  AgreementsScreen& mountEditor(const Agreements& rules = kClassicAgreements, int width = 600,
                                int height = 700) {
    // Stored before the editor is built, so the first thing it shows is this record; the count is
    // then zeroed, as this write is no edit of the test.
    store_->setRules(rules);
    storeCalls_ = 0;
    Navigator::RouteTable routes;
    routes["/"] = [this]() -> std::shared_ptr<Gtk::Widget> {
      // The navigator shares ownership of the page; screen_ is a bare pointer to it and is set
      // once the route's builder has run.
      auto page =
          std::make_shared<AgreementsScreen>(*store_, saved_, RunningGame::none, guard_.runner());
      screen_ = page.get();
      return page;
    };
    navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
    layer_ = std::make_unique<DialogLayer>(*navigator_);
    scope_ = std::make_unique<Scope>();
    scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
    mount(*scope_, width, height);
    // The saved-game check has finished once nothing is pending.
    pumpUntil([] { return false; }, milliseconds(30));
    return *screen_;
  }

  // Taps the dialog's button labelled with the UI text table's entry.
  void answerDialog(UiTextEntry entry) {
    const std::string label = uiTextsForLocale(englishLocale())[entry];
    Gtk::Widget* button = nullptr;
    // The dialog may open some loop turns after the tap, so the button is looked for until it
    // turns up; the condition leaves the found button in `button`.
    ASSERT_TRUE(pumpUntil([&] { return (button = findByText(window(), label)) != nullptr; }))
        << label;
    settle(window());
    pumpFor(milliseconds(600));  // the dialog's buttons take taps after their guard time
    tap(*button);
    // Closing takes loop turns too; checks made after this call can count on the dialog being gone
    // and on its answer having been sent on.
    pumpUntil([&] { return layer_->openCount() == 0; });
    settle(window());
  }

  // A tap, then the loop until the store's notification has been shown.
  void tapAndSettle(Gtk::Widget& widget) {
    reveal(widget);
    tap(widget);
    // Waits a fixed time instead of for a change, because several tests tap something that must
    // change nothing.
    pumpUntil([&] { return false; }, milliseconds(30));
    settle(*screen_);
  }

  // Scrolls the list so that the widget is in view: synthesized taps land where it is drawn.
  void reveal(Gtk::Widget& widget) {
    auto a = screen_->scroller().get_vadjustment();
    const int top = boundsInWindow(screen_->scroller()).get_y();
    const int y = boundsInWindow(widget).get_y();
    // A widget at least 40 inside both edges of the view stays where it is, so a tap on it leaves
    // the scroll position alone.
    if (y >= top + 40 && y + widget.get_allocated_height() < top + a->get_page_size() - 40) return;
    // Puts the widget's top 120 below the view's top where the range allows it. With the list at
    // 200, the view's top at 50 and the widget at 900, the new value is 200 + 850 - 120 = 930,
    // which moves the widget up by 730 to 170.
    a->set_value(std::clamp(a->get_value() + (y - top) - 120, a->get_lower(),
                            a->get_upper() - a->get_page_size()));
    settle(*screen_);
  }

  // A key through the X server, then the loop until the window has seen it let go.
  void key(guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
    // Read before the key is sent, so that a quick release is not missed. The count moves only
    // after countKeyReleases() has connected its handler; a test that skips that call fails in the
    // wait below.
    const int before = keyReleases_;
    realKey(window(), keyval, modifiers);
    ASSERT_TRUE(pumpUntil([&] { return keyReleases_ > before; }));
    pumpUntil([] { return false; }, milliseconds(10));
  }
  void countKeyReleases() {
    window().signal_key_release_event().connect(
        [this](GdkEventKey* event) {
          // Letting go of Shift after Shift+Tab is not counted, or key() could take the modifier's
          // release for that of the key it sent.
          if (event->keyval != GDK_KEY_Shift_L) ++keyReleases_;
          // Returning false passes the event on, so the focused widget still gets the release that
          // completes a press of Space.
          return false;
        },
        false);
  }
  // Tab until `target` holds the focus; false after a round of the page without it.
  bool tabTo(Gtk::Widget& target) {
    // Sends nothing when the target already has the focus. The limit of 150 ends the search when
    // the target is no Tab stop.
    for (int i = 0; i < 150 && window().get_focus() != &target; ++i) key(GDK_KEY_Tab);
    return window().get_focus() == &target;
  }
  // Whether the focus ring shows in the gap left of the widget, where only the page is drawn
  // when it has no focus.
  bool ringLeftOf(Gtk::Widget& widget) {
    settle(window());
    const Snapshot shot = Snapshot::ofScreen(window());
    const Gdk::Rectangle r = boundsInWindow(widget);
    const Rgb cream{0xF3, 0xF1, 0xE9};
    // Numeric chips stand 6 apart on a line, so x - 1 to x - 6 is just the gap; the neighbour's
    // last pixel is at x - 7 and cannot be taken for the ring.
    for (int dx = 1; dx <= 6; ++dx) {
      // Sampled at half the height, where a ring's left side runs straight down. The tolerance of
      // 40 leaves room for blending with the page's colour.
      if (colorNear(shot.at(r.get_x() - dx, r.get_y() + r.get_height() / 2), cream, 40)) {
        return true;
      }
    }
    return false;
  }
  // The chips in the order Tab should reach them: the rule sets first, then the numeric rows group
  // by group. Hidden chips are left out, as they cannot take the focus.
  std::vector<AgreementChip*> allChips() {
    std::vector<AgreementChip*> out;
    for (const auto& preset : kAgreementPresets) out.push_back(&screen_->presetChip(preset.id));
    for (const AgreementGroup& group : agreementGroups()) {
      for (const NumericAgreement& n : group.numeric) {
        for (AgreementChip* c : screen_->numericRow(n.key).chips()) {
          if (c->get_visible()) out.push_back(c);
        }
      }
    }
    return out;
  }

  // Unlike allChips() this does not skip hidden chips, so a leftover chip in a row would show up
  // in the comparison.
  std::vector<std::string> chipLabels(std::string_view key) {
    std::vector<std::string> out;
    for (AgreementChip* chip : screen_->numericRow(key).chips()) out.push_back(chip->get_label());
    return out;
  }
  // Finds a chip by the text it shows, not by its value: the trap value 0 is looked up as "Off". A
  // label the row lacks throws, which fails the test at that point.
  AgreementChip& chip(std::string_view key, const std::string& label) {
    for (AgreementChip* c : screen_->numericRow(key).chips()) {
      if (c->get_label() == label) return *c;
    }
    throw std::runtime_error("no chip " + label);
  }
  // Returns a list rather than one id, so that a test notices two selected chips as well as none.
  std::vector<std::string> selectedPresets() {
    std::vector<std::string> out;
    for (const auto& preset : kAgreementPresets) {
      if (screen_->presetChip(preset.id).selected()) out.emplace_back(preset.id);
    }
    return out;
  }

  MemoryKeyValueStore memory_;
  FakeSavedMatchStore saved_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<DialogLayer> layer_;
  std::unique_ptr<Scope> scope_;
  // Not owned: it points into the page the navigator holds, and stays at the editor a test opened
  // even when another one has taken its place.
  AgreementsScreen* screen_ = nullptr;
  CountingGuard guard_;
  int storeCalls_ = 0;
  int keyReleases_ = 0;
};

TEST_F(AgreementsScreenTest, ShowsElevenGroupsAfterThePresetsAndEveryChipFollowsTheRecord) {
  auto& screen = mountEditor();
  EXPECT_NE(findByText(screen, "RULE SET"), nullptr);
  EXPECT_NE(findByText(screen, "THE BARREL"), nullptr);
  // Twelve sections are the eleven groups and the rule-set picker, which is a section of its own.
  EXPECT_EQ(
      findAll(screen, [](Gtk::Widget& w) { return !!dynamic_cast<SettingsSection*>(&w); }).size(),
      12u);
  EXPECT_EQ(selectedPresets(), std::vector<std::string>{"classic"});
  // A stored 0 reads "Unlimited" for the barrel attempts and "Off" for the traps, while the
  // reshuffle minimum further down shows it as a plain "0".
  EXPECT_EQ(chipLabels("barrelAttempts"), (std::vector<std::string>{"2", "3", "4", "Unlimited"}));
  EXPECT_EQ(chipLabels("trapHigh"), (std::vector<std::string>{"Off", "500", "555", "600"}));
  EXPECT_EQ(chipLabels("trapLow"), (std::vector<std::string>{"Off", "-600", "-555", "-500"}));
  EXPECT_EQ(chipLabels("minHandPointsBeforeReshuffle"),
            (std::vector<std::string>{"0", "10", "14", "20"}));
  // Chips are plain buttons: the state is a look, never a toggle.
  EXPECT_EQ(dynamic_cast<Gtk::ToggleButton*>(&screen.presetChip("classic")), nullptr);
}

TEST_F(AgreementsScreenTest, WinningScoreMovesTheBarrelChoicesAlong) {
  auto& screen = mountEditor();
  // The two choices lie 120 and 100 below the winning score: 880 and 900 for 1000, then 380 and
  // 400 for 500.
  EXPECT_EQ(chipLabels("barrelThreshold"), (std::vector<std::string>{"880", "900"}));
  tapAndSettle(chip("winningScore", "500"));
  EXPECT_EQ(store_->rules().winningScore, 500);
  // The threshold has to move with the score in the same edit, or the stored value would match
  // neither of the new chips.
  EXPECT_EQ(store_->rules().barrelThreshold, 380);
  EXPECT_EQ(chipLabels("barrelThreshold"), (std::vector<std::string>{"380", "400"}));
  EXPECT_TRUE(chip("barrelThreshold", "380").selected());
  // The switch's description names the winning score, so it has to be rewritten when another row
  // changes that score.
  EXPECT_NE(findByText(screen.switchRow("mustExceedWinningScore"),
                       "A player must take more than 500 to win"),
            nullptr);
  // Score and threshold change together in one record, so the guard is asked once.
  EXPECT_EQ(guard_.calls, 1);
}

TEST_F(AgreementsScreenTest, TheUpperTrapChipsDriveItsSwitch) {
  auto& screen = mountEditor();
  // "Off" is not stored as a plain number alone: it also clears trapsEnabled, which the switch
  // shows. Picking a score sets the flag again along with the value.
  tapAndSettle(chip("trapHigh", "Off"));
  EXPECT_FALSE(store_->rules().trapsEnabled);
  EXPECT_FALSE(screen.switchRow("trapsEnabled").control().get_active());
  EXPECT_TRUE(chip("trapHigh", "Off").selected());
  tapAndSettle(chip("trapHigh", "555"));
  EXPECT_TRUE(store_->rules().trapsEnabled);
  EXPECT_TRUE(screen.switchRow("trapsEnabled").control().get_active());
  EXPECT_EQ(store_->rules().trapHigh, 555);
}

TEST_F(AgreementsScreenTest, BoltRowsAreMutedWithoutBoltPenaltiesButTheirChipsStillSelect) {
  Agreements rules;
  // Both penalties have to be off here, so that neither bolt row has a rule left that uses its
  // number.
  rules.boltsTotalPenalty = false;
  rules.boltsInARowPenalty = false;
  auto& screen = mountEditor(rules);
  for (const char* key : {"zeroWinsPenalty", "zeroWinsInARowLimit"}) {
    EXPECT_TRUE(screen.numericRow(key).label().get_style_context()->has_class("inactive")) << key;
  }
  // The counter-check: a row that has nothing to do with bolts keeps its normal look.
  EXPECT_FALSE(screen.numericRow("trapLow").label().get_style_context()->has_class("inactive"));
  tapAndSettle(chip("zeroWinsInARowLimit", "4"));
  EXPECT_EQ(store_->rules().zeroWinsInARowLimit, 4);
  EXPECT_TRUE(chip("zeroWinsInARowLimit", "4").selected());
}

TEST_F(AgreementsScreenTest, APresetSelectsItsChipUntilAnyAgreementChanges) {
  auto& screen = mountEditor(kAgreementPresets[1].rules);
  EXPECT_EQ(selectedPresets(), std::vector<std::string>{"strict"});
  EXPECT_EQ(screen.presetDescriptionLabel().get_text(),
            AppStrings::current().agreementsPresetStrictBody());
  // A tap on the row itself, beside its switch, has to toggle the agreement too.
  tapAndSettle(screen.switchRow("revealDiscardToTable"));
  EXPECT_FALSE(store_->rules().revealDiscardToTable);
  // The picker compares whole records, so one differing agreement is enough to leave no rule set
  // selected.
  EXPECT_TRUE(selectedPresets().empty());
  EXPECT_EQ(screen.presetDescriptionLabel().get_text(),
            "Your own combination, not one of the sets above.");
  tapAndSettle(screen.presetChip("gentle"));
  EXPECT_EQ(selectedPresets(), std::vector<std::string>{"gentle"});
  // The store is expected to hold the normalized form of a record, so the preset is normalized
  // before the two are compared.
  EXPECT_EQ(store_->rules(), kAgreementPresets[3].rules.normalized());
}

TEST_F(AgreementsScreenTest, NoChangeCallsNeitherTheGuardNorTheStore) {
  auto& screen = mountEditor();
  // The classic record already holds 1000 and 3, so none of these three taps would change it.
  tapAndSettle(screen.presetChip("classic"));
  tapAndSettle(chip("winningScore", "1000"));
  tapAndSettle(chip("barrelAttempts", "3"));
  EXPECT_EQ(guard_.calls, 0);
  EXPECT_EQ(storeCalls_, 0);
  // Shows that the zero counts above come from the unchanged values and not from counters that do
  // not work.
  tapAndSettle(chip("barrelAttempts", "4"));
  EXPECT_EQ(guard_.calls, 1);
  EXPECT_EQ(storeCalls_, 1);
}

TEST_F(AgreementsScreenTest, WithASavedGameOnlyTheFirstEditAsksAndARefusedSwitchShowsTheStore) {
  // Set before the editor is mounted, because its check for a saved game is over when
  // mountEditor() returns.
  saved_.text = sampleSavedMatchText(7);
  auto& screen = mountEditor();
  SwitchRow& row = screen.switchRow("allowHiddenGame");
  ASSERT_FALSE(row.control().get_active());

  // Refused: nothing is stored and the switch shows the stored value again.
  tapAndSettle(row.control());
  ASSERT_EQ(layer_->openCount(), 1u);
  answerDialog(UiTextEntry::dialogCancel);
  EXPECT_EQ(guard_.calls, 1);
  EXPECT_EQ(storeCalls_, 0);
  EXPECT_TRUE(saved_.text.has_value());
  // A GTK switch keeps its handle's position (active) apart from its underlying state, and the two
  // can differ while a change is pending; after a refusal both have to be off.
  EXPECT_TRUE(pumpUntil([&] { return !row.control().get_active() && !row.control().get_state(); }));

  // Confirmed: stored, the saved game deleted; the next edit applies without asking.
  tapAndSettle(row.control());
  answerDialog(UiTextEntry::endGameConfirm);
  EXPECT_TRUE(store_->rules().allowHiddenGame);
  EXPECT_FALSE(saved_.text.has_value());
  EXPECT_TRUE(pumpUntil([&] { return row.control().get_active(); }));
  tapAndSettle(chip("barrelAttempts", "4"));
  EXPECT_EQ(layer_->openCount(), 0u);
  EXPECT_EQ(store_->rules().barrelAttempts, 4);
  // The refused edit, the confirmed one and the chip. The last goes through the guard as well,
  // which lets it pass without a dialog once the saved game is gone.
  EXPECT_EQ(guard_.calls, 3);
}

TEST_F(AgreementsScreenTest, OverARunningGameAConfirmedEditShowsAFreshEditorAboveTheMenu) {
  saved_.text = sampleSavedMatchText(7);
  store_->setRules(kClassicAgreements);
  Navigator::RouteTable routes;
  routes["/"] = [] { return std::make_shared<Gtk::Box>(); };
  // The editor as the route table builds it has no running game and leaves screen_ alone, so it
  // can be told from the one pushed below under the same name.
  routes["/agreements"] = [this]() -> std::shared_ptr<Gtk::Widget> {
    return std::make_shared<AgreementsScreen>(*store_, saved_, RunningGame::none);
  };
  navigator_ = std::make_unique<Navigator>(routes, "/", PageTransition::none());
  layer_ = std::make_unique<DialogLayer>(*navigator_);
  scope_ = std::make_unique<Scope>();
  scope_->pack_start(*layer_, Gtk::PACK_EXPAND_WIDGET);
  mount(*scope_, 600, 700);
  // The table's page, then the editor opened from the menu over it.
  (void)navigator_->push(std::make_unique<PageRoute<>>(
      "/game", [] { return std::make_shared<Gtk::Box>(); }, PageTransition::none()));
  (void)navigator_->push(std::make_unique<PageRoute<>>(
      "/agreements",
      [this]() -> std::shared_ptr<Gtk::Widget> {
        // Pushed with its own builder rather than by name, as this editor has to know that a game
        // is running beneath it.
        auto page = std::make_shared<AgreementsScreen>(*store_, saved_, RunningGame::singlePlayer,
                                                       guard_.runner());
        screen_ = page.get();
        return page;
      },
      PageTransition::none()));
  ASSERT_TRUE(pumpUntil([&] { return screen_ && screen_->get_mapped(); }));
  settle(window());
  // Kept just to compare addresses at the end; the editor it points to is replaced by then.
  AgreementsScreen* first = screen_;

  tapAndSettle(chip("goldenRingPeriod", "4"));
  answerDialog(UiTextEntry::endGameConfirm);
  EXPECT_EQ(store_->rules().goldenRingPeriod, 4);
  EXPECT_FALSE(saved_.text.has_value());
  // The table is gone; a new editor, opened with no game, sits on the first page.
  ASSERT_TRUE(pumpUntil([&] { return navigator_->topRoute()->name() == "/agreements"; }));
  auto* top = dynamic_cast<AgreementsScreen*>(navigator_->topRoute()->page());
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top, first);
  EXPECT_EQ(top->state()->runningGame, RunningGame::none);
  // One pop has to lead straight to "/"; had the table's page stayed in the stack, "/game" would
  // come up instead.
  navigator_->pop();
  EXPECT_TRUE(pumpUntil([&] { return navigator_->topRoute()->name() == "/"; }));
}

TEST_F(AgreementsScreenTest, WithoutASavedGameEveryEditIsStoredAtOnce) {
  auto& screen = mountEditor();
  tapAndSettle(screen.switchRow("allowHiddenGame").control());
  tapAndSettle(chip("goldenRingPeriod", "4"));
  EXPECT_EQ(layer_->openCount(), 0u);
  EXPECT_TRUE(store_->rules().allowHiddenGame);
  EXPECT_EQ(store_->rules().goldenRingPeriod, 4);
  // Two edits, two notifications: neither tap stores its record twice.
  EXPECT_EQ(storeCalls_, 2);
}

TEST_F(AgreementsScreenTest, AnEditRefreshesTheRowsInPlaceAndKeepsTheScrollPosition) {
  auto& screen = mountEditor(kClassicAgreements, 600, 500);
  auto adjustment = screen.scroller().get_vadjustment();
  // The upper end less one page is the furthest an adjustment goes, so this scrolls to the very
  // bottom.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  settle(screen);
  const double before = adjustment->get_value();
  ASSERT_GT(before, 0);
  SwitchRow& row = screen.switchRow("claimRemainingTricks");
  const bool was = store_->rules().claimRemainingTricks;
  // The row has to be one that shows at the bottom of the page: reveal() would scroll up to a row
  // near or above the view's top, and the last check would then measure that move.
  tapAndSettle(row);
  EXPECT_NE(store_->rules().claimRemainingTricks, was);
  // The same address means that the row was updated in place and not built anew.
  EXPECT_EQ(&screen.switchRow("claimRemainingTricks"), &row);
  EXPECT_DOUBLE_EQ(adjustment->get_value(), before);
}

// Every chip is a Tab stop in the order of the page, between the back arrow and the switches,
// and shows its ring; Return or Space on it does what a click does, in every row, muted or not.
TEST_F(AgreementsScreenTest, EveryChipRowIsPlayedByKeys) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  Agreements rules;
  rules.boltsTotalPenalty = false;
  rules.boltsInARowPenalty = false;
  auto& screen = mountEditor(rules, 600, 700);
  ASSERT_TRUE(
      screen.numericRow("zeroWinsInARowLimit").label().get_style_context()->has_class("inactive"));
  // Has to come before the first key(), which waits for the count this handler keeps.
  countKeyReleases();
  screen.appBar().backButton().grab_focus();

  // Once round the page.
  std::vector<AgreementChip*> reached;
  Gtk::Widget* firstSwitch = nullptr;
  for (int i = 0; i < 150; ++i) {
    key(GDK_KEY_Tab);
    Gtk::Widget* focus = window().get_focus();
    // Back at the start, the round is complete. A focus trap somewhere on the page uses up the 150
    // steps instead, and the check after the loop reports it.
    if (focus == &screen.appBar().backButton()) break;
    if (auto* chip = dynamic_cast<AgreementChip*>(focus)) {
      reached.push_back(chip);
    } else if (!firstSwitch && focus &&
               focus->is_ancestor(screen.switchRow("mustExceedWinningScore"))) {
      firstSwitch = focus;
      EXPECT_EQ(reached.size(), 4 + screen.numericRow("winningScore").chips().size())
          << "the first group's chips, then its switch";
    }
  }
  ASSERT_EQ(window().get_focus(), &screen.appBar().backButton()) << "round the page";
  // Compares the order as well as the set, so a chip that is skipped, reached twice or out of
  // place fails.
  EXPECT_EQ(reached, allChips());

  // Shift+Tab goes back from the first numeric chip to the last rule-set chip.
  AgreementChip& firstNumeric = *screen.numericRow("winningScore").chips().front();
  ASSERT_TRUE(tabTo(firstNumeric));
  key(GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window().get_focus(), &screen.presetChip(kAgreementPresets.back().id));

  struct Case {
    std::string row;    // "preset" or a numeric key
    std::string label;  // the chip to pick
    guint keyval;
  };
  const std::vector<Case> cases = [] {
    std::vector<Case> out;
    guint keyval = GDK_KEY_space;
    for (const AgreementGroup& group : agreementGroups()) {
      for (const NumericAgreement& n : group.numeric) {
        // The label stays empty because the chip is chosen later, from the state its row has by
        // then. Space and Return take turns, so the first row gets Space and the second Return.
        out.push_back({std::string(n.key), "", keyval});
        keyval = keyval == GDK_KEY_space ? GDK_KEY_Return : GDK_KEY_space;
      }
    }
    // Last, as it sets every agreement at once.
    out.push_back({"preset", "strict", GDK_KEY_Return});
    return out;
  }();
  screen.appBar().backButton().grab_focus();
  // The cases run down the page, so each search goes on from the chip before it; the rule-set case
  // at the end has to wrap round past the bottom.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    AgreementChip* target = nullptr;
    if (c.row == "preset") {
      target = &screen.presetChip(c.label);
    } else {
      // The last chip that is not chosen yet.
      for (AgreementChip* chip : screen.numericRow(c.row).chips()) {
        if (chip->get_visible() && !chip->selected()) target = chip;
      }
    }
    ASSERT_NE(target, nullptr);
    ASSERT_FALSE(target->selected());
    ASSERT_TRUE(tabTo(*target));
    // GTK draws a focus ring only where focus is set to be visible, which moving by keyboard turns
    // on; holding the focus alone would not prove it.
    EXPECT_TRUE(target->has_visible_focus());
    EXPECT_TRUE(ringLeftOf(*target)) << target->get_name();
    const int calls = guard_.calls;
    key(c.keyval);
    EXPECT_TRUE(pumpUntil([&] { return target->selected(); })) << target->get_name();
    EXPECT_EQ(guard_.calls, calls + 1);
    // Rebuilding the chips on a refresh would drop the focus and send a keyboard user back to
    // another place.
    EXPECT_EQ(window().get_focus(), target) << "the focus stays on the chip";
  }
  settle(window());
  Snapshot::ofScreen(window()).writePngIfAsked("agreements-chip-focused");
}

// With a saved game a chip picked by keys asks first, as a click does; refused, nothing is
// stored.
TEST_F(AgreementsScreenTest, AChipPickedByKeysAsksOverASavedGame) {
  if (!hasXTest()) GTEST_SKIP() << "no XTEST";
  saved_.text = sampleSavedMatchText(7);
  auto& screen = mountEditor();
  countKeyReleases();
  screen.appBar().backButton().grab_focus();
  AgreementChip& target = chip("barrelAttempts", "4");
  ASSERT_TRUE(tabTo(target));
  key(GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return layer_->openCount() == 1; }));
  answerDialog(UiTextEntry::dialogCancel);
  EXPECT_EQ(store_->rules().barrelAttempts, kClassicAgreements.barrelAttempts);
  EXPECT_TRUE(saved_.text.has_value());
  // The chip follows the stored record, not the key press, so a refusal leaves it unselected.
  EXPECT_FALSE(target.selected());
}

TEST_F(AgreementsScreenTest, Screenshot) {
  auto& screen = mountEditor(kClassicAgreements, 560, 900);
  settle(screen);
  Snapshot::ofScreen(window()).writePngIfAsked("agreements-editor");
  // The longer Russian labels on the same rows.
  AppStrings::load(russianLocale());
  // Loading another language changes nothing in the store, so no notification would bring the new
  // labels; the refresh is asked for directly.
  screen.refresh();
  settle(screen);
  // Longer labels have to wrap inside the window's 560 rather than push the page wider.
  EXPECT_LE(screen.get_allocated_width(), 560);
  Snapshot::ofScreen(window()).writePngIfAsked("agreements-editor-ru");
}

// The chips' wraps on a narrow window: each row's chips break onto lines, 6 apart on a line and
// with no gap between lines; the rule-set chips stand 8 apart both ways.
TEST_F(AgreementsScreenTest, ChipsWrapOnANarrowWindowAndKeepTheirSpacing) {
  auto& screen = mountEditor(kClassicAgreements, 240, 700);
  settle(screen);
  struct Gaps {
    int lines = 1;
    std::vector<int> alongLine;
    std::vector<int> betweenLines;
  };
  // Gaps between the allocations of consecutive chips, in window coordinates.
  auto gaps = [](const std::vector<Gtk::Widget*>& chips) {
    Gaps out;
    for (size_t i = 1; i < chips.size(); ++i) {
      const Gdk::Rectangle a = boundsInWindow(*chips[i - 1]);
      const Gdk::Rectangle b = boundsInWindow(*chips[i]);
      // Equal tops mean the same line. A chip at x 10 that is 50 wide, followed by one at x 66,
      // gives 66 - 60 = 6.
      if (b.get_y() == a.get_y()) {
        out.alongLine.push_back(b.get_x() - (a.get_x() + a.get_width()));
      } else {
        ++out.lines;
        // From the bottom of the chip before to the top of this one, which starts a new line.
        out.betweenLines.push_back(b.get_y() - (a.get_y() + a.get_height()));
      }
    }
    return out;
  };
  const auto& row = screen.numericRow("barrelAttempts").chips();
  std::vector<Gtk::Widget*> presets;
  for (const auto& preset : kAgreementPresets) presets.push_back(&screen.presetChip(preset.id));
  const Gaps numeric = gaps(std::vector<Gtk::Widget*>(row.begin(), row.end()));
  const Gaps narrowPicker = gaps(presets);
  Snapshot::ofScreen(window()).writePngIfAsked("agreements-editor-narrow");
  EXPECT_GE(numeric.lines, 2);
  EXPECT_LE(screen.numericRow("barrelAttempts").wrap().get_allocated_width(), 240);
  // Without a gap to look at, the loop below would pass having checked nothing.
  ASSERT_FALSE(numeric.alongLine.empty());
  for (int gap : numeric.alongLine) EXPECT_EQ(gap, 6);
  for (int gap : numeric.betweenLines) EXPECT_EQ(gap, 0);
  // Four rule sets on four lines, one to a line, so this width gives no gap along a line; that is
  // measured after the resize.
  EXPECT_EQ(narrowPicker.lines, 4);
  for (int gap : narrowPicker.betweenLines) EXPECT_EQ(gap, 8);

  // Wider, two rule-set chips share a line.
  window().resize(400, 700);
  // The window takes its new size some time after the request, so measuring waits until the editor
  // has been laid out at 400.
  pumpUntil([&] { return screen.get_allocated_width() == 400; });
  settle(screen);
  const Gaps picker = gaps(presets);
  EXPECT_GE(picker.lines, 2);
  ASSERT_FALSE(picker.alongLine.empty());
  for (int gap : picker.alongLine) EXPECT_EQ(gap, 8);
  for (int gap : picker.betweenLines) EXPECT_EQ(gap, 8);
}

}  // namespace
}  // namespace vellisar
