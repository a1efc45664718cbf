/*
 * Keeps the settings in fields and writes each change to a key-value store in the background.
 * load() fills the fields from the stored keys, without writing, and notifies once at the end. A
 * setter updates the field first, then starts the write, then notifies, so listeners see the new
 * value without waiting for the store. A failed write is only logged, and the field keeps the new
 * value.
 */
#include "app/settings_store.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "app/crash_report_consent.h"
#include "app/preferences.h"
#include "base/debug_log.h"
#include "base/guard.h"
#include "base/json_depth.h"
#include "base/json_parse.h"
#include "platform/data_directory.h"
#include "platform/json_file_store.h"

namespace vellisar {
namespace {

// These name data that is already stored, so they cannot change freely: after renaming
// "set_sound_on", a stored false would no longer be found and load() would give true.
constexpr std::string_view kAnimationSpeedKey = "set_animation_speed";
constexpr std::string_view kTableFeltKey = "set_table_felt";
constexpr std::string_view kLanguageKey = "set_language";
constexpr std::string_view kFirstDealerKey = "set_first_dealer";
constexpr std::string_view kHandOrderKey = "set_hand_order";
constexpr std::string_view kSoundOnKey = "set_sound_on";
constexpr std::string_view kHapticsOnKey = "set_haptics_on";
constexpr std::string_view kHighlightPlayableKey = "set_highlight_playable";
constexpr std::string_view kUndoEnabledKey = "set_undo_enabled";
constexpr std::string_view kAlternateSuitColoursKey = "set_alternate_suit_colours";
constexpr std::string_view kConfirmQuitKey = "set_confirm_quit";
constexpr std::string_view kTutorialModeKey = "set_tutorial_mode";
constexpr std::string_view kCrashReportsKey = "privacy_crash_reports";
constexpr std::string_view kConfirmStepsKey = "set_confirm_steps";
constexpr std::string_view kShowYouOnTableKey = "set_show_you_on_table";
constexpr std::string_view kClassicLandscapeKey = "set_classic_landscape";
constexpr std::string_view kLargeCardIndexKey = "set_large_card_index";
constexpr std::string_view kServerKey = "mp_server";
constexpr std::string_view kRulesKey = "set_rules";
constexpr std::string_view kAiDifficultyKey = "set_ai_difficulty";

// The written text comes from the same name tables that load() searches, so the names in them are
// stored data too. The overloads let the store() template pick the table by type; a new enum
// setting of another type needs its own.
std::string_view storedName(AnimationSpeed v) { return kAnimationSpeedNames.nameOf(v); }
std::string_view storedName(TableFelt v) { return kTableFeltNames.nameOf(v); }
std::string_view storedName(AppLanguage v) { return kAppLanguageNames.nameOf(v); }
std::string_view storedName(FirstDealer v) { return kFirstDealerNames.nameOf(v); }
std::string_view storedName(HandOrder v) { return kHandOrderNames.nameOf(v); }
std::string_view storedName(GameServer v) { return kGameServerNames.nameOf(v); }
std::string_view storedName(AiDifficulty v) { return kAiDifficultyNames.nameOf(v); }

void logWriteFailure(std::exception_ptr error) {
  debugLog("SettingsStore: write failed: " + describeException(error));
}

}  // namespace

GameServer serverFromName(const std::optional<std::string>& /*text*/) { return GameServer::main; }

// Falls back to the classic agreements for a missing text, one nested too deeply, one that does
// not parse, and one that parses to something other than an object: "[1, 2]" is valid JSON, yet
// gives the classic rules. An object is normalized after it is read.
Agreements rulesFromStoredJson(const std::optional<std::string>& text) {
  if (!text) return kClassicAgreements;
  // A text kept inside a string escapes the file store's own depth check.
  if (const auto fault = jsonDepthFault(*text)) {
    debugLog("Discarding corrupted rules: " + *fault);
    return kClassicAgreements;
  }
  nlohmann::ordered_json json;
  try {
    json = parseOrderedJson(*text);
  } catch (const nlohmann::ordered_json::exception& e) {
    debugLog(std::string("Discarding corrupted rules: ") + e.what());
    return kClassicAgreements;
  }
  if (!json.is_object()) return kClassicAgreements;
  return Agreements::fromJson(json).normalized();
}

SettingsStore::SettingsStore(KeyValueStore& store) : store_(store) {}

SettingsStore& SettingsStore::instance() {
  // Destroyed at exit in reverse order: the file store then saves whatever is still pending.
  static JsonFileStore file(applicationDataDirectory());
  static SettingsStore settings(file);
  return settings;
}

// Assigns the fields directly and not through the setters, so nothing is written back and
// listeners hear one notification instead of one for each setting. The fallbacks here equal the
// values resetToDefaults() sets, so a first start and a reset agree; change both together.
Task<void> SettingsStore::load() {
  auto text = [this](std::string_view key) {
    return readStringPreference(store_, std::string(key));
  };
  auto flag = [this](std::string_view key) { return readBoolPreference(store_, std::string(key)); };

  animationSpeed_ =
      enumByName(kAnimationSpeedNames, co_await text(kAnimationSpeedKey), AnimationSpeed::fast);
  tableFelt_ = enumByName(kTableFeltNames, co_await text(kTableFeltKey), TableFelt::green);
  language_ = enumByName(kAppLanguageNames, co_await text(kLanguageKey), AppLanguage::system);
  firstDealer_ = enumByName(kFirstDealerNames, co_await text(kFirstDealerKey), FirstDealer::random);
  handOrder_ = enumByName(kHandOrderNames, co_await text(kHandOrderKey), HandOrder::ascending);
  // An empty optional means that no flag was found, so a stored false still wins over the default
  // true.
  soundOn_ = (co_await flag(kSoundOnKey)).value_or(true);
  hapticsOn_ = (co_await flag(kHapticsOnKey)).value_or(true);
  highlightPlayable_ = (co_await flag(kHighlightPlayableKey)).value_or(false);
  undoEnabled_ = (co_await flag(kUndoEnabledKey)).value_or(true);
  alternateSuitColours_ = (co_await flag(kAlternateSuitColoursKey)).value_or(false);
  confirmQuit_ = (co_await flag(kConfirmQuitKey)).value_or(true);
  tutorialMode_ = (co_await flag(kTutorialModeKey)).value_or(true);
  crashReports_ = (co_await flag(kCrashReportsKey)).value_or(true);
  crashReportConsent = crashReports_;
  confirmSteps_ = (co_await flag(kConfirmStepsKey)).value_or(false);
  showYouOnTable_ = (co_await flag(kShowYouOnTableKey)).value_or(false);
  classicLandscape_ = (co_await flag(kClassicLandscapeKey)).value_or(false);
  largeCardIndex_ = (co_await flag(kLargeCardIndexKey)).value_or(false);
  server_ = serverFromName(co_await text(kServerKey));
  aiDifficulty_ =
      enumByName(kAiDifficultyNames, co_await text(kAiDifficultyKey), AiDifficulty::normal);
  rules_ = rulesFromStoredJson(co_await text(kRulesKey));
  notify();
}

// Callers must pass a real std::string: a string literal would pick the bool overload, since
// pointer to bool is a standard conversion and beats the one to std::string.
void SettingsStore::startWrite(std::string_view key, std::string text) {
  writes_.spawn(writeStringPreference(store_, std::string(key), std::move(text)), logWriteFailure);
}

void SettingsStore::startWrite(std::string_view key, bool flag) {
  writes_.spawn(writeBoolPreference(store_, std::string(key), flag), logWriteFailure);
}

// Returns true only when the value changed, which tells the setter to notify. With soundOn_
// already true, setSoundOn(true) starts no write and wakes no listener. The `if constexpr` is
// required: storedName has no overload for bool, so the enum branch would not compile for one.
template <typename T>
bool SettingsStore::store(T& field, T value, std::string_view key) {
  if (field == value) return false;
  field = value;
  if constexpr (std::is_same_v<T, bool>) {
    startWrite(key, value);
  } else {
    startWrite(key, std::string(storedName(value)));
  }
  return true;
}

void SettingsStore::setAnimationSpeed(AnimationSpeed value) {
  if (store(animationSpeed_, value, kAnimationSpeedKey)) notify();
}
void SettingsStore::setTableFelt(TableFelt value) {
  if (store(tableFelt_, value, kTableFeltKey)) notify();
}
void SettingsStore::setLanguage(AppLanguage value) {
  if (store(language_, value, kLanguageKey)) notify();
}
void SettingsStore::setFirstDealer(FirstDealer value) {
  if (store(firstDealer_, value, kFirstDealerKey)) notify();
}
void SettingsStore::setHandOrder(HandOrder value) {
  if (store(handOrder_, value, kHandOrderKey)) notify();
}
void SettingsStore::setSoundOn(bool on) {
  if (store(soundOn_, on, kSoundOnKey)) notify();
}
void SettingsStore::setHapticsOn(bool on) {
  if (store(hapticsOn_, on, kHapticsOnKey)) notify();
}
void SettingsStore::setHighlightPlayable(bool on) {
  if (store(highlightPlayable_, on, kHighlightPlayableKey)) notify();
}
void SettingsStore::setUndoEnabled(bool on) {
  if (store(undoEnabled_, on, kUndoEnabledKey)) notify();
}
void SettingsStore::setAlternateSuitColours(bool on) {
  if (store(alternateSuitColours_, on, kAlternateSuitColoursKey)) notify();
}
void SettingsStore::setConfirmQuit(bool on) {
  if (store(confirmQuit_, on, kConfirmQuitKey)) notify();
}
void SettingsStore::setTutorialMode(bool on) {
  if (store(tutorialMode_, on, kTutorialModeKey)) notify();
}
void SettingsStore::setCrashReports(bool on) {
  if (!store(crashReports_, on, kCrashReportsKey)) return;
  // Set before notify(), so that a listener finds the consent flag equal to the field, as load()
  // also leaves them.
  crashReportConsent = on;
  notify();
}
void SettingsStore::setConfirmSteps(bool on) {
  if (store(confirmSteps_, on, kConfirmStepsKey)) notify();
}
void SettingsStore::setShowYouOnTable(bool on) {
  if (store(showYouOnTable_, on, kShowYouOnTableKey)) notify();
}
void SettingsStore::setClassicLandscape(bool on) {
  if (store(classicLandscape_, on, kClassicLandscapeKey)) notify();
}
void SettingsStore::setLargeCardIndex(bool on) {
  if (store(largeCardIndex_, on, kLargeCardIndexKey)) notify();
}
void SettingsStore::setServer(GameServer value) {
  if (store(server_, value, kServerKey)) notify();
}
void SettingsStore::setAiDifficulty(AiDifficulty value) {
  if (store(aiDifficulty_, value, kAiDifficultyKey)) notify();
}

// Makes no comparison with the present rules: each call writes and notifies, even when nothing
// differs.
void SettingsStore::setRules(const Agreements& rules) {
  rules_ = rules.normalized();
  startWrite(kRulesKey, rules.toJsonText());
  notify();
}

// Goes through the setters, so each setting that differs is written and announced by itself, and
// the crash report consent follows its field. With only the sound off beforehand, listeners hear
// twice: from setRules, which always notifies, and from setSoundOn. A listener may run while later
// settings still hold their old values.
void SettingsStore::resetToDefaults() {
  setAiDifficulty(AiDifficulty::normal);
  setConfirmSteps(false);
  setShowYouOnTable(false);
  setClassicLandscape(false);
  setLargeCardIndex(false);
  setServer(GameServer::main);
  setRules(kClassicAgreements);
  setAnimationSpeed(AnimationSpeed::fast);
  setTableFelt(TableFelt::green);
  setLanguage(AppLanguage::system);
  setFirstDealer(FirstDealer::random);
  setHandOrder(HandOrder::ascending);
  setSoundOn(true);
  setHapticsOn(true);
  setHighlightPlayable(false);
  setUndoEnabled(true);
  setAlternateSuitColours(false);
  setConfirmQuit(true);
  setTutorialMode(true);
  setCrashReports(true);
}

}  // namespace vellisar
