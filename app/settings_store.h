#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/settings_values.h"
#include "base/enum_names.h"
#include "base/notifier.h"
#include "base/spawn.h"
#include "base/task.h"
#include "game/agreements.h"
#include "game/ai_difficulty.h"
#include "l10n/app_language.h"
#include "platform/key_value_store.h"

namespace vellisar {

// The player's preferences for the whole run. Every change through a setter is written at once
// under its key (not awaited) and announced to the listeners; setting the value a field already
// holds does nothing, except for the rules, which are always written and announced.
// All access happens on the main event loop.
class SettingsStore : public Notifier {
 public:
  explicit SettingsStore(KeyValueStore& store);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The one instance of the application, over the settings file in the application's data
  // directory. It holds the defaults until load() completes.
  static SettingsStore& instance();

  KeyValueStore& keyValueStore() { return store_; }

  // Reads every stored preference, one after another, then notifies once. Absent or unusable
  // values take their defaults; the crash-report consent follows the value read at once.
  Task<void> load();

  AnimationSpeed animationSpeed() const { return animationSpeed_; }
  TableFelt tableFelt() const { return tableFelt_; }
  AppLanguage language() const { return language_; }
  FirstDealer firstDealer() const { return firstDealer_; }
  HandOrder handOrder() const { return handOrder_; }
  bool soundOn() const { return soundOn_; }
  bool hapticsOn() const { return hapticsOn_; }
  bool highlightPlayable() const { return highlightPlayable_; }
  bool undoEnabled() const { return undoEnabled_; }
  bool alternateSuitColours() const { return alternateSuitColours_; }
  bool confirmQuit() const { return confirmQuit_; }
  bool tutorialMode() const { return tutorialMode_; }
  bool crashReports() const { return crashReports_; }
  bool confirmSteps() const { return confirmSteps_; }
  bool showYouOnTable() const { return showYouOnTable_; }
  bool classicLandscape() const { return classicLandscape_; }
  bool largeCardIndex() const { return largeCardIndex_; }
  GameServer server() const { return server_; }
  // Always in its normalised form.
  const Agreements& rules() const { return rules_; }
  AiDifficulty aiDifficulty() const { return aiDifficulty_; }

  void setAnimationSpeed(AnimationSpeed value);
  void setTableFelt(TableFelt value);
  void setLanguage(AppLanguage value);
  void setFirstDealer(FirstDealer value);
  void setHandOrder(HandOrder value);
  void setSoundOn(bool on);
  void setHapticsOn(bool on);
  void setHighlightPlayable(bool on);
  void setUndoEnabled(bool on);
  void setAlternateSuitColours(bool on);
  void setConfirmQuit(bool on);
  void setTutorialMode(bool on);
  // Also sets crashReportConsent, before the listeners hear of it.
  void setCrashReports(bool on);
  void setConfirmSteps(bool on);
  void setShowYouOnTable(bool on);
  void setClassicLandscape(bool on);
  void setLargeCardIndex(bool on);
  void setServer(GameServer value);
  void setAiDifficulty(AiDifficulty value);
  // Keeps the normalised record but writes the record as given.
  void setRules(const Agreements& rules);

  // Every setter with its default, difficulty and table options first, then the rules, the
  // display and sound options, and the crash reports last.
  void resetToDefaults();

  // A run-time flag of the table (replaying, auto-play, claims): never stored or announced.
  bool fastForward() const { return fastForward_; }
  void setFastForward(bool on) { fastForward_ = on; }

 private:
  template <typename T>
  bool store(T& field, T value, std::string_view key);
  void startWrite(std::string_view key, std::string text);
  void startWrite(std::string_view key, bool flag);

  KeyValueStore& store_;
  TaskScope writes_;

  AnimationSpeed animationSpeed_ = AnimationSpeed::fast;
  TableFelt tableFelt_ = TableFelt::green;
  AppLanguage language_ = AppLanguage::system;
  FirstDealer firstDealer_ = FirstDealer::random;
  HandOrder handOrder_ = HandOrder::ascending;
  bool soundOn_ = true;
  bool hapticsOn_ = true;
  bool highlightPlayable_ = false;
  bool undoEnabled_ = true;
  bool alternateSuitColours_ = false;
  bool confirmQuit_ = true;
  bool tutorialMode_ = true;
  bool crashReports_ = true;
  bool confirmSteps_ = false;
  bool showYouOnTable_ = false;
  bool classicLandscape_ = false;
  bool largeCardIndex_ = false;
  GameServer server_ = GameServer::main;
  Agreements rules_ = kClassicAgreements;
  AiDifficulty aiDifficulty_ = AiDifficulty::normal;
  bool fastForward_ = false;
};

// The first value whose name equals `text` exactly, else `fallback` (also for no text).
template <typename E, size_t N>
E enumByName(const EnumNames<E, N>& names, const std::optional<std::string>& text, E fallback) {
  if (!text) return fallback;
  return names.fromName(*text).value_or(fallback);
}

// Every stored text, and none, gives the one server.
GameServer serverFromName(const std::optional<std::string>& text);

// The stored agreements: a JSON object is read and normalised; no text or any other JSON value
// gives the classic rules, and so does a text that is not JSON or nests deeper than any stored
// value does, with a log line.
Agreements rulesFromStoredJson(const std::optional<std::string>& text);

}  // namespace vellisar
