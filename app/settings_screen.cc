/*
 * Shows the options page and carries each row's change to the settings store. Changes announced by
 * the store and by the page's SettingsScreenState both end in changes_, which makes the scaffold
 * call buildSections again, so every row is made anew from the present values. Switches and the
 * other choices write to the store directly, while the difficulty and the reset go through the
 * state's coroutines, which may ask first. The listeners are added in the constructor, the widgets
 * only at the first realize.
 */
#include "app/settings_screen.h"

#include <glibmm/main.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/panels.h"
#include "app/screen_host.h"
#include "app/setting_rows.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/app_strings.h"
#include "l10n/screen_context.h"

namespace vellisar {

namespace {

const char* const kSettingsCss = ".running-game-note { color: @muted; font-size: 12px; }\n";

// Rows spawn coroutines that can fail long after the click has returned, so their exceptions are
// reported here and not at the call.
void onError(std::exception_ptr error) { reportUncaughtError(error, "settings change"); }

// The id becomes the widget name, by which SettingsScaffold::rebuild finds the successor of a
// focused row. It therefore has to stay the same from build to build and be unique on the page.
// Callers spell out T, as it cannot be deduced from a lambda passed for a std::function.
template <typename T>
ChoiceRow<T>* choiceRow(const char* id, const std::string& title, T current, std::vector<T> values,
                        std::map<T, std::string> labels, std::function<void(const T&)> onChanged) {
  auto* row = Gtk::make_managed<ChoiceRow<T>>(title, std::nullopt, current, std::move(values),
                                              std::move(labels), std::move(onChanged));
  row->set_name(id);
  return row;
}

SwitchRow* switchRow(const char* id, const std::string& title,
                     const std::optional<std::string>& subtitle, bool value,
                     std::function<void(bool)> onChanged) {
  auto* row = Gtk::make_managed<SwitchRow>(title, subtitle, value, std::move(onChanged));
  row->set_name(id);
  return row;
}

NavigationRow* navigationRow(const char* id, const std::string& title,
                             const std::optional<std::string>& subtitle,
                             std::function<void()> onTap,
                             const std::string& icon = "go-next-symbolic",
                             bool destructive = false) {
  auto* row =
      Gtk::make_managed<NavigationRow>(title, subtitle, std::move(onTap), icon, destructive);
  row->set_name(id);
  return row;
}

}  // namespace

// A local static is made at the first call, so openers can be filled during start-up in any order.
// The rows call this again at each tap, so one filled after the page was built still takes effect.
SettingsOpeners& settingsOpeners() {
  static SettingsOpeners openers;
  return openers;
}

SettingsScreen::SettingsScreen(SettingsStore& settings, SavedMatchStore& savedGames,
                               RunningGame runningGame)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      PageState<SettingsScreenState>(std::make_unique<PageScreenHost>(*this), settings, savedGames,
                                     runningGame),
      settings_(settings) {
  addThemeCss(kSettingsCss);
  set_name("page/options");
  // Both listeners go in before start(), so the notification that ends the saved-game check cannot
  // be missed. Until the scaffold exists nothing listens to changes_, which loses nothing: the
  // first build reads every value afresh.
  settingsListener_ = settings_.addListener([this] { changes_.notify(); });
  stateListener_ = state()->changed().addListener([this] { changes_.notify(); });
  state()->start();
}

SettingsScreen::~SettingsScreen() {
  // The store can outlive the page, so its listener, which captures this, goes first. The scaffold
  // follows before the state is released and while changes_, which its binding listens to, still
  // exists. In a destructor unmount() resolves to this class's version.
  settings_.removeListener(settingsListener_);
  scaffold_.reset();
  unmount();
}

// May have run before the destructor calls it again: the emptied stateListener_ makes a second
// call skip the removal. A coroutine can hold the state a little longer than the page lives, so
// the listener must not stay in it.
void SettingsScreen::unmount() {
  if (auto* s = state(); s != nullptr && stateListener_)
    s->changed().removeListener(*stateListener_);
  stateListener_.reset();
  PageState::unmount();
}

void SettingsScreen::on_realize() {
  Gtk::Box::on_realize();
  // Realize can come again after an unrealize; the scaffold made the first time is kept.
  if (scaffold_) return;
  guardCallback("settings screen", [&] { makeScaffold(); });
}

void SettingsScreen::makeScaffold() {
  // Made here: its first build needs the screen context above the page.
  scaffold_ = std::make_unique<SettingsScaffold>(AppStrings::current().settingsTitle(), changes_,
                                                 [this] { return buildSections(); });
  pack_start(*scaffold_, Gtk::PACK_EXPAND_WIDGET);
  scaffold_->show();
  // On a wide window the sections keep a readable width, centred.
  keepReadableWidth(scaffold_->list());
}

// Makes a whole new set of widgets from the present values; the scaffold packs them after deleting
// the previous ones. No pointer to a row may be kept across builds.
std::vector<Gtk::Widget*> SettingsScreen::buildSections() {
  SettingsScreenState* s = state();
  if (s == nullptr) return {};
  const AppStrings t = AppStrings::current();
  const UiTextTable& texts = uiTexts(screenContextOf(*this));
  // A lambda that captures `st` by reference is bound to the store itself, not to this local name,
  // so it stays usable after the function returns for as long as the store lives.
  SettingsStore& st = settings_;
  // scaffold_ is still null during the first build, which runs inside the scaffold's constructor,
  // where the title is already set. Later builds set it again, since a language change alters it.
  if (scaffold_) scaffold_->setTitle(t.settingsTitle());
  const std::weak_ptr<SettingsScreenState> weak = PageState::weak();
  std::vector<Gtk::Widget*> sections;

  // Gameplay, with the note on what its changes do to a game.
  Gtk::Label* note = nullptr;
  std::optional<std::string> noteText;
  // Online wins over a saved game. With no running game the single-player note appears only if a
  // save was found, so a build made before the check has finished lacks it and the next one brings
  // it.
  if (s->runningGame() == RunningGame::online) {
    noteText = texts[UiTextEntry::settingsOnlineNote];
  } else if (s->runningGame() == RunningGame::singlePlayer || s->hasSavedGame()) {
    noteText = texts[UiTextEntry::settingsSinglePlayerNote];
  }
  if (noteText) {
    note = Gtk::make_managed<Gtk::Label>(*noteText);
    note->set_name("running-game-note");
    note->get_style_context()->add_class("running-game-note");
    note->set_line_wrap(true);
    note->set_xalign(1);
  }
  auto difficulty = choiceRow<AiDifficulty>(
      "settings-difficulty", t.settingsDifficulty(), st.aiDifficulty(),
      {AiDifficulty::easy, AiDifficulty::normal, AiDifficulty::hard, AiDifficulty::master},
      {{AiDifficulty::easy, t.settingsDifficultyEasy()},
       {AiDifficulty::normal, t.settingsDifficultyNormal()},
       {AiDifficulty::hard, t.settingsDifficultyHard()},
       {AiDifficulty::master, t.settingsDifficultyMaster()}},
      [weak](const AiDifficulty& level) {
        // The state is reached through a weak pointer, so a choice delivered after the page has
        // closed does nothing. If the guard refuses, the state notifies and the next build shows
        // the stored level again.
        if (auto me = weak.lock()) spawn(me->chooseDifficulty(level), onError);
      });
  auto agreements = navigationRow(
      "settings-agreements", t.settingsAgreements(), t.settingsAgreementsSubtitle(), [weak] {
        auto me = weak.lock();
        const auto& page = settingsOpeners().agreementsPage;
        if (me && page) (void)me->host().pushPage("/agreements", page(me->runningGame()));
      });
  sections.push_back(Gtk::make_managed<SettingsSection>(
      std::vector<Gtk::Widget*>{
          difficulty,
          agreements,
          switchRow("settings-highlight", t.settingsHighlight(), std::nullopt,
                    st.highlightPlayable(), [&st](bool on) { st.setHighlightPlayable(on); }),
          switchRow("settings-undo", t.settingsUndo(), t.settingsUndoSubtitle(), st.undoEnabled(),
                    [&st](bool on) { st.setUndoEnabled(on); }),
          switchRow("settings-alternate-suits", t.settingsAlternateSuits(),
                    t.settingsAlternateSuitsSubtitle(), st.alternateSuitColours(),
                    [&st](bool on) { st.setAlternateSuitColours(on); }),
          switchRow("settings-confirm-steps", t.settingsConfirmSteps(), std::nullopt,
                    st.confirmSteps(), [&st](bool on) { st.setConfirmSteps(on); }),
          switchRow("settings-show-you", t.settingsShowYouOnTable(),
                    t.settingsShowYouOnTableSubtitle(), st.showYouOnTable(),
                    [&st](bool on) { st.setShowYouOnTable(on); }),
          switchRow("settings-classic-landscape", t.settingsClassicLandscape(),
                    t.settingsClassicLandscapeSubtitle(), st.classicLandscape(),
                    [&st](bool on) { st.setClassicLandscape(on); }),
      },
      t.settingsGameplay(), note));

  // Media.
  sections.push_back(Gtk::make_managed<SettingsSection>(
      std::vector<Gtk::Widget*>{
          choiceRow<TableFelt>(
              "settings-felt", t.settingsFelt(), st.tableFelt(),
              {TableFelt::green, TableFelt::blue, TableFelt::crimson, TableFelt::charcoal},
              {{TableFelt::green, t.settingsFeltGreen()},
               {TableFelt::blue, t.settingsFeltBlue()},
               {TableFelt::crimson, t.settingsFeltCrimson()},
               {TableFelt::charcoal, t.settingsFeltCharcoal()}},
              [&st](const TableFelt& felt) { st.setTableFelt(felt); }),
          switchRow("settings-large-index", t.settingsLargeCardIndex(),
                    t.settingsLargeCardIndexSubtitle(), st.largeCardIndex(),
                    [&st](bool on) { st.setLargeCardIndex(on); }),
          choiceRow<AppLanguage>("settings-language", t.settingsLanguage(), st.language(),
                                 {AppLanguage::system, AppLanguage::english, AppLanguage::russian},
                                 {{AppLanguage::system, t.settingsLanguageSystem()},
                                  {AppLanguage::english, t.settingsLanguageEnglish()},
                                  {AppLanguage::russian, t.settingsLanguageRussian()}},
                                 [&st](const AppLanguage& language) { st.setLanguage(language); }),
          choiceRow<AnimationSpeed>(
              "settings-animation-speed", t.settingsAnimationSpeed(), st.animationSpeed(),
              {AnimationSpeed::slow, AnimationSpeed::normal, AnimationSpeed::fast,
               AnimationSpeed::instant},
              {{AnimationSpeed::slow, t.settingsSpeedSlow()},
               {AnimationSpeed::normal, t.settingsSpeedNormal()},
               {AnimationSpeed::fast, t.settingsSpeedFast()},
               {AnimationSpeed::instant, t.settingsSpeedInstant()}},
              [&st](const AnimationSpeed& speed) { st.setAnimationSpeed(speed); }),
          switchRow("settings-sound", t.settingsSound(), std::nullopt, st.soundOn(),
                    [&st](bool on) { st.setSoundOn(on); }),
      },
      t.settingsMedia()));

  // Records and privacy; the score log only while a running table offers one, as it stood now.
  std::vector<Gtk::Widget*> records{
      navigationRow("settings-game-log", t.settingsGameLog(), t.settingsGameLogSubtitle(), [weak] {
        auto me = weak.lock();
        const auto& page = settingsOpeners().gameLogPage;
        if (me && page) (void)me->host().pushPage("/game-log", page());
      })};
  std::optional<ScoreLogRecord> record;
  // The row needs both a source and a record from it. The record is copied into the callback, so a
  // tap shows what this build found even if the table has moved on since.
  if (const auto& source = currentScoreLogSource().operation()) record = source();
  if (record) {
    records.push_back(navigationRow("settings-score-log", t.scoreLogTitle(),
                                    t.settingsScoreLogSubtitle(), [this, record = *record] {
                                      if (const auto& show = settingsOpeners().showScoreLog)
                                        show(*this, record);
                                    }));
  }
  records.push_back(switchRow("settings-crash-reports", t.settingsCrashReports(),
                              t.settingsCrashReportsSubtitle(), st.crashReports(),
                              [&st](bool on) { st.setCrashReports(on); }));
  records.push_back(navigationRow(
      "settings-reset", texts[UiTextEntry::settingsResetRow], std::nullopt,
      [weak] {
        if (auto me = weak.lock()) spawn(me->resetToDefaults(), onError);
      },
      "view-refresh-symbolic", true));
  sections.push_back(
      Gtk::make_managed<SettingsSection>(records, texts[UiTextEntry::settingsRecordsSection]));

  // About.
  sections.push_back(Gtk::make_managed<SettingsSection>(
      std::vector<Gtk::Widget*>{navigationRow(
          "settings-about", texts[UiTextEntry::settingsAboutRow], std::nullopt,
          [this] {
            if (const auto& show = settingsOpeners().showAbout) show(*this);
          },
          "help-about-symbolic")},
      texts[UiTextEntry::settingsAboutSection]));
  // The scaffold calls only show() on a section, which does not reach its children; show_all()
  // here makes the rows visible.
  for (Gtk::Widget* section : sections) section->show_all();
  return sections;
}

// The builder keeps references to both stores, so they must outlive the pages it makes. Each call
// makes a fresh screen, with the running game fixed when the builder was made.
Route::Builder settingsScreenPage(SettingsStore& settings, SavedMatchStore& savedGames,
                                  RunningGame runningGame) {
  return [&settings, &savedGames, runningGame] {
    return std::make_shared<SettingsScreen>(settings, savedGames, runningGame);
  };
}

}  // namespace vellisar
