/*
 * Checks how preferences are loaded, set, reset and stored, mostly over an in-memory key-value
 * store that is seeded before load() and records writes as key and value pairs. The fixture's
 * listener counts announcements, so many tests compare both the exact writes and the count after a
 * change. Two tests start with a store that is not ready, to show what waits and in which order it
 * goes on. The last test uses a real JSON file in a scratch folder and runs on the main context
 * instead of the virtual scheduler. Loading and setCrashReports change the process-wide
 * crashReportConsent, which the fixture puts back after each test.
 */
#include "app/settings_store.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/crash_report_consent.h"
#include "app/preferences.h"
#include "base/debug_log.h"
#include "game/agreement_presets.h"
#include "platform/json_file_store.h"
#include "testing/glib_task_runner.h"
#include "testing/memory_key_value_store.h"
#include "testing/scratch_folder.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::MemoryKeyValueStore;
using Write = MemoryKeyValueStore::Write;
using Value = MemoryKeyValueStore::Value;

// A store over empty memory, not yet loaded, so a test can seed kv_ before it calls load().
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The listener is registered before any load, so the one announcement of load() is counted too.
  // Tests that measure later changes set the counter back to zero first.
  void SetUp() override {
    listener_ = settings_.addListener([this] { ++notifications_; });
  }
  // The consent is process-wide.
  void TearDown() override { crashReportConsent = true; }

  // Runs the load to its end, so the getters can be read on the next line.
  void load() { testing::runTask(settings_.load(), scheduler_); }

  VirtualScheduler scheduler_;
  MemoryKeyValueStore kv_;
  // Declared after kv_ because it keeps a reference to it: members are built in this order and
  // destroyed in reverse, so the key-value store outlives the settings.
  SettingsStore settings_{kv_};
  ListenerId listener_ = 0;
  int notifications_ = 0;
};

// Every stored field away from its default, as stored.
void seedEveryKeyOffDefault(MemoryKeyValueStore& kv, const Agreements& rules) {
  // Replaces the whole content, so nothing seeded earlier remains. The server is the exception to
  // the function's promise: paris is the stored name of its one value, which is also the default.
  // The rules go in as JSON text inside a string value, not as a nested object.
  kv.values() = {
      {"set_animation_speed", Value(std::string("slow"))},
      {"set_table_felt", Value(std::string("charcoal"))},
      {"set_language", Value(std::string("russian"))},
      {"set_first_dealer", Value(std::string("rotate"))},
      {"set_hand_order", Value(std::string("descending"))},
      {"set_sound_on", Value(false)},
      {"set_haptics_on", Value(false)},
      {"set_highlight_playable", Value(true)},
      {"set_undo_enabled", Value(false)},
      {"set_alternate_suit_colours", Value(true)},
      {"set_confirm_quit", Value(false)},
      {"set_tutorial_mode", Value(false)},
      {"privacy_crash_reports", Value(false)},
      {"set_confirm_steps", Value(true)},
      {"set_show_you_on_table", Value(true)},
      {"set_classic_landscape", Value(true)},
      {"set_large_card_index", Value(true)},
      {"mp_server", Value(std::string("paris"))},
      {"set_rules", Value(rules.toJsonText())},
      {"set_ai_difficulty", Value(std::string("master"))},
  };
}

// The record has to be one that normalising leaves unchanged, since tests compare it directly with
// the rules after a load. Keep that in mind when changing a number here; a value that normalising
// alters would fail those comparisons although loading works.
Agreements customRules() {
  Agreements rules;
  rules.allowHiddenGame = true;
  rules.winningScore = 1500;
  rules.barrelThreshold = 1380;
  return rules;
}

// With no key present, each getter must give the default, and reading must neither write the
// defaults back nor announce more than once.
TEST_F(SettingsStoreTest, AFreshInstallationLoadsEveryDefault) {
  // Both flags are set to the opposite of their usual state first. Otherwise the test could not
  // tell a load that sets the consent to true from one that never touches it, nor a load that
  // clears fast-forward from one that leaves it.
  crashReportConsent = false;
  settings_.setFastForward(true);
  load();
  EXPECT_EQ(settings_.animationSpeed(), AnimationSpeed::fast);
  EXPECT_EQ(settings_.tableFelt(), TableFelt::green);
  EXPECT_EQ(settings_.language(), AppLanguage::system);
  EXPECT_EQ(settings_.firstDealer(), FirstDealer::random);
  EXPECT_EQ(settings_.handOrder(), HandOrder::ascending);
  EXPECT_TRUE(settings_.soundOn());
  EXPECT_TRUE(settings_.hapticsOn());
  EXPECT_FALSE(settings_.highlightPlayable());
  EXPECT_TRUE(settings_.undoEnabled());
  EXPECT_FALSE(settings_.alternateSuitColours());
  EXPECT_TRUE(settings_.confirmQuit());
  EXPECT_TRUE(settings_.tutorialMode());
  EXPECT_TRUE(settings_.crashReports());
  EXPECT_TRUE(crashReportConsent);
  EXPECT_FALSE(settings_.confirmSteps());
  EXPECT_FALSE(settings_.showYouOnTable());
  EXPECT_FALSE(settings_.classicLandscape());
  EXPECT_FALSE(settings_.largeCardIndex());
  EXPECT_EQ(settings_.server(), GameServer::main);
  EXPECT_EQ(settings_.rules(), kClassicAgreements);
  EXPECT_EQ(settings_.aiDifficulty(), AiDifficulty::normal);
  EXPECT_TRUE(settings_.fastForward()) << "load leaves the run-time flag alone";
  EXPECT_EQ(notifications_, 1);
  // Defaults taken for absent keys stay in memory only; they reach the store when a setter changes
  // them or, for the rules, whenever they are set.
  EXPECT_TRUE(kv_.writes().empty());
}

// Seeds values that differ from the defaults, so a key that load() skipped or read under another
// name would show as a default here. The server is not checked, as its stored value and its
// default are the same.
TEST_F(SettingsStoreTest, LoadReadsEveryStoredValue) {
  seedEveryKeyOffDefault(kv_, customRules());
  load();
  EXPECT_EQ(settings_.animationSpeed(), AnimationSpeed::slow);
  EXPECT_EQ(settings_.tableFelt(), TableFelt::charcoal);
  EXPECT_EQ(settings_.language(), AppLanguage::russian);
  EXPECT_EQ(settings_.firstDealer(), FirstDealer::rotate);
  EXPECT_EQ(settings_.handOrder(), HandOrder::descending);
  EXPECT_FALSE(settings_.soundOn());
  EXPECT_FALSE(settings_.hapticsOn());
  EXPECT_TRUE(settings_.highlightPlayable());
  EXPECT_FALSE(settings_.undoEnabled());
  EXPECT_TRUE(settings_.alternateSuitColours());
  EXPECT_FALSE(settings_.confirmQuit());
  EXPECT_FALSE(settings_.tutorialMode());
  EXPECT_FALSE(settings_.crashReports());
  EXPECT_FALSE(crashReportConsent);
  EXPECT_TRUE(settings_.confirmSteps());
  EXPECT_TRUE(settings_.showYouOnTable());
  EXPECT_TRUE(settings_.classicLandscape());
  EXPECT_TRUE(settings_.largeCardIndex());
  // The rules pass through JSON text and normalising on the way, and must still equal the record
  // they were made from.
  EXPECT_EQ(settings_.rules(), customRules());
  EXPECT_EQ(settings_.aiDifficulty(), AiDifficulty::master);
  EXPECT_EQ(notifications_, 1);
}

// Enumeration names must match exactly: Slow with a capital and slow with a trailing space both
// give fast, the default. A boolean under an enumeration key, or a string under a boolean key,
// counts as no value.
TEST_F(SettingsStoreTest, StoredValuesThatNameNoValueOrHaveTheWrongTypeGiveTheDefault) {
  struct Case {
    const char* key;
    Value stored;
    // True when the getter gives what is expected for the stored value.
    std::function<bool(const SettingsStore&)> holds;
  };
  // The instant row is the counter-example: it proves the key is really read, so the rows above it
  // fall back because of their values. The text false under set_sound_on leaves the sound on,
  // because a string is not converted to a boolean.
  const Case cases[] = {
      {"set_animation_speed", std::string("Slow"),
       [](auto& s) { return s.animationSpeed() == AnimationSpeed::fast; }},
      {"set_animation_speed", std::string("slow "),
       [](auto& s) { return s.animationSpeed() == AnimationSpeed::fast; }},
      {"set_animation_speed", true,
       [](auto& s) { return s.animationSpeed() == AnimationSpeed::fast; }},
      {"set_animation_speed", std::string("instant"),
       [](auto& s) { return s.animationSpeed() == AnimationSpeed::instant; }},
      {"set_table_felt", std::string("red"),
       [](auto& s) { return s.tableFelt() == TableFelt::green; }},
      {"set_language", std::string("English"),
       [](auto& s) { return s.language() == AppLanguage::system; }},
      {"set_ai_difficulty", std::string(""),
       [](auto& s) { return s.aiDifficulty() == AiDifficulty::normal; }},
      {"set_hand_order", std::string("1"),
       [](auto& s) { return s.handOrder() == HandOrder::ascending; }},
      {"set_sound_on", std::string("false"), [](auto& s) { return s.soundOn(); }},
      {"privacy_crash_reports", std::string("no"), [](auto& s) { return s.crashReports(); }},
      {"mp_server", std::string("berlin"), [](auto& s) { return s.server() == GameServer::main; }},
  };
  for (const auto& c : cases) {
    // A new store and new settings for each row, so a value loaded for one row cannot pass for the
    // result of the next.
    MemoryKeyValueStore kv;
    kv.values()[c.key] = c.stored;
    SettingsStore settings(kv);
    testing::runTask(settings.load(), scheduler_);
    EXPECT_TRUE(c.holds(settings)) << c.key;
  }
}

// Covers the ways stored rules can be absent, of another JSON kind, unparsable, deeply nested or
// very wide, and which of them leave a log line.
TEST_F(SettingsStoreTest, StoredRulesLoadNormalisedOrAsTheClassicPreset) {
  // The two records differ in openAtMinimumBid only: the first is what gets stored, the second
  // what loading must give, because normalising turns the option on.
  Agreements unopened = customRules();
  unopened.openAtMinimumBid = false;
  Agreements opened = unopened;
  opened.openAtMinimumBid = true;
  // What a text holding just a winning score of 500 must load as, with the other fields as
  // fromJson and normalising leave them. The accepted nested and wide texts carry the same score,
  // so they must all equal this record.
  const Agreements shortGame =
      Agreements::fromJson(nlohmann::json{{"winningScore", 500}}).normalized();
  // Nested under a key the reader ignores; the keys after it make the parser copy it.
  const auto nested = [](int levels) {
    // For two levels this gives {"x":[[]],"winningScore":500,"y":1}. The arrays sit inside the
    // outer object, so 31 levels of them make a depth of 32 in all.
    return R"({"x":)" + std::string(levels, '[') + std::string(levels, ']') +
           R"(,"winningScore":500,"y":1})";
  };
  std::string wide;  // members of a wide object, each with a comma after it
  // Gives "w0":0,"w1":1, and so on up to w19999. The comma after the last member means a further
  // member has to follow wherever the text is used.
  for (int i = 0; i < 20000; ++i)
    wide += "\"w" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    Agreements expected;
    // Whether the load must report discarded rules. A list or a number parses, so it falls back to
    // the classic rules without a line, while a text that does not parse gives one.
    bool logged;
  };
  // In the repeated-key row winningScore is 700 first and 500 after the 20,000 other members, and
  // the later one must win. The wide rows also show that width alone is no reason to reject a
  // text: just the depth of 100,000 is.
  const Case cases[] = {
      {"absent", std::nullopt, kClassicAgreements, false},
      {"a list", "[1, 2]", kClassicAgreements, false},
      {"a number", "42", kClassicAgreements, false},
      {"not JSON", "{\"minBid\": 1", kClassicAgreements, true},
      {"empty text", "", kClassicAgreements, true},
      {"opening bid off", unopened.toJsonText(), opened, false},
      {"nested to the limit", nested(31), shortGame, false},
      {"nested 100,000 levels", nested(100000), kClassicAgreements, true},
      {"wide", "{" + wide + R"("winningScore":500})", shortGame, false},
      {"wide with a repeated key", R"({"winningScore":700,)" + wide + R"("winningScore":500})",
       shortGame, false},
      {"wide value", R"({"x":{)" + wide + R"("y":1},"winningScore":500})", shortGame, false},
  };
  // The switch lies outside the fixture, so it is turned on again after the loop for the tests
  // that follow.
  setDebugLogEcho(false);
  for (const auto& c : cases) {
    MemoryKeyValueStore kv;
    // The absent row leaves the key out altogether, which differs from storing a text without
    // rules in it.
    if (c.stored) kv.values()["set_rules"] = *c.stored;
    // A second, valid preference goes beside the rules, so the check at the end of the loop can
    // show that rejected rules do not stop the others from loading.
    kv.values()["set_language"] = std::string("russian");
    SettingsStore settings(kv);
    // Made anew for each row and before the load, so the line is looked for among what this load
    // logs.
    DebugLogCapture log;
    testing::runTask(settings.load(), scheduler_);
    EXPECT_EQ(settings.rules(), c.expected) << c.name;
    EXPECT_EQ(log.contains("Discarding corrupted rules: "), c.logged) << c.name;
    EXPECT_EQ(settings.language(), AppLanguage::russian) << c.name;
  }
  setDebugLogEcho(true);
}

// Each setter is called twice with the same value: the first call must write one entry and
// announce once, the second must do neither.
TEST_F(SettingsStoreTest, EverySetterWritesOnlyItsOwnKeyAndNotifiesOnce) {
  struct Case {
    const char* key;
    Value stored;
    std::function<void(SettingsStore&)> set;
  };
  // Each value must differ from the default, since the rows share one store that was loaded empty.
  // A row holding a default would write nothing and fail at the first comparison. No key appears
  // twice, so no row depends on an earlier one.
  const Case cases[] = {
      {"set_animation_speed", std::string("instant"),
       [](auto& s) { s.setAnimationSpeed(AnimationSpeed::instant); }},
      {"set_table_felt", std::string("crimson"),
       [](auto& s) { s.setTableFelt(TableFelt::crimson); }},
      {"set_language", std::string("english"),
       [](auto& s) { s.setLanguage(AppLanguage::english); }},
      {"set_first_dealer", std::string("rotate"),
       [](auto& s) { s.setFirstDealer(FirstDealer::rotate); }},
      {"set_hand_order", std::string("descending"),
       [](auto& s) { s.setHandOrder(HandOrder::descending); }},
      {"set_sound_on", false, [](auto& s) { s.setSoundOn(false); }},
      {"set_haptics_on", false, [](auto& s) { s.setHapticsOn(false); }},
      {"set_highlight_playable", true, [](auto& s) { s.setHighlightPlayable(true); }},
      {"set_undo_enabled", false, [](auto& s) { s.setUndoEnabled(false); }},
      {"set_alternate_suit_colours", true, [](auto& s) { s.setAlternateSuitColours(true); }},
      {"set_confirm_quit", false, [](auto& s) { s.setConfirmQuit(false); }},
      {"set_tutorial_mode", false, [](auto& s) { s.setTutorialMode(false); }},
      {"privacy_crash_reports", false, [](auto& s) { s.setCrashReports(false); }},
      {"set_confirm_steps", true, [](auto& s) { s.setConfirmSteps(true); }},
      {"set_show_you_on_table", true, [](auto& s) { s.setShowYouOnTable(true); }},
      {"set_classic_landscape", true, [](auto& s) { s.setClassicLandscape(true); }},
      {"set_large_card_index", true, [](auto& s) { s.setLargeCardIndex(true); }},
      {"set_ai_difficulty", std::string("hard"),
       [](auto& s) { s.setAiDifficulty(AiDifficulty::hard); }},
  };
  load();
  for (const auto& c : cases) {
    kv_.clearWrites();
    notifications_ = 0;
    c.set(settings_);
    // Comparing the whole list, not searching it, is what shows that no other key was written
    // along with this one.
    EXPECT_EQ(kv_.writes(), (std::vector<Write>{{c.key, c.stored}})) << c.key;
    EXPECT_EQ(notifications_, 1) << c.key;
    // Counters are not cleared before this second call, so both must still stand at one.
    c.set(settings_);
    EXPECT_EQ(kv_.writes().size(), 1u) << c.key << ": setting the current value wrote again";
    EXPECT_EQ(notifications_, 1) << c.key << ": setting the current value notified";
  }
  // The one server is always the current one, so setting it never writes.
  kv_.clearWrites();
  settings_.setServer(GameServer::main);
  EXPECT_TRUE(kv_.writes().empty());
  // The enumerator is main but its stored text is paris: the name table decides what is stored,
  // not the enumerator.
  EXPECT_EQ(kGameServerNames.nameOf(GameServer::main), "paris");
}

// The stored text and the record in memory differ on purpose here: the option is off in what is
// written and on in what rules() returns.
TEST_F(SettingsStoreTest, SetRulesAlwaysWritesTheRecordAsGivenAndKeepsItNormalised) {
  load();
  Agreements unopened = customRules();
  unopened.openAtMinimumBid = false;
  // The second round passes the same record again, and must write and announce just as the first
  // did, unlike the other setters.
  for (int round = 0; round < 2; ++round) {
    kv_.clearWrites();
    notifications_ = 0;
    settings_.setRules(unopened);
    EXPECT_EQ(kv_.writes(), (std::vector<Write>{{"set_rules", unopened.toJsonText()}}));
    EXPECT_EQ(notifications_, 1);
    EXPECT_EQ(settings_.rules(), unopened.normalized());
    EXPECT_TRUE(settings_.rules().openAtMinimumBid);
  }
}

// The listener records the global consent, not the preference, so a consent that changed after the
// announcement would show up as the previous value.
TEST_F(SettingsStoreTest, CrashReportConsentChangesBeforeTheListenersHear) {
  load();
  std::vector<bool> seen;
  // Added after the load, so seen holds just the two changes below.
  settings_.addListener([&] { seen.push_back(crashReportConsent); });
  settings_.setCrashReports(false);
  settings_.setCrashReports(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// Starts with each resettable value off its default, so each setter in the reset has something to
// write and the whole order becomes visible.
TEST_F(SettingsStoreTest, ResetWritesTheChangedDefaultsInItsOrder) {
  seedEveryKeyOffDefault(kv_, customRules());
  load();
  notifications_ = 0;
  settings_.resetToDefaults();
  // The order is part of what is checked, so a setter moved in resetToDefaults needs its row moved
  // here. There is no row for mp_server, whose value cannot differ from its default.
  const std::vector<Write> expected = {
      {"set_ai_difficulty", std::string("normal")},
      {"set_confirm_steps", false},
      {"set_show_you_on_table", false},
      {"set_classic_landscape", false},
      {"set_large_card_index", false},
      {"set_rules", kClassicAgreements.toJsonText()},
      {"set_animation_speed", std::string("fast")},
      {"set_table_felt", std::string("green")},
      {"set_language", std::string("system")},
      {"set_first_dealer", std::string("random")},
      {"set_hand_order", std::string("ascending")},
      {"set_sound_on", true},
      {"set_haptics_on", true},
      {"set_highlight_playable", false},
      {"set_undo_enabled", true},
      {"set_alternate_suit_colours", false},
      {"set_confirm_quit", true},
      {"set_tutorial_mode", true},
      {"privacy_crash_reports", true},
  };
  EXPECT_EQ(kv_.writes(), expected);
  // One announcement for each write: a reset is a run of ordinary setters, not one combined
  // change, so listeners hear 19 times here.
  EXPECT_EQ(notifications_, static_cast<int>(expected.size()));
  // The load had turned the consent off, so this shows that the reset goes through the
  // crash-report setter's side effect as well.
  EXPECT_TRUE(crashReportConsent);

  // From the defaults only the rules are written again.
  kv_.clearWrites();
  notifications_ = 0;
  settings_.resetToDefaults();
  EXPECT_EQ(kv_.writes(), (std::vector<Write>{{"set_rules", kClassicAgreements.toJsonText()}}));
  EXPECT_EQ(notifications_, 1);
}

// The value in memory does not depend on the write: it changes while the write is still held, and
// is not rolled back when writing fails.
TEST_F(SettingsStoreTest, ValuesHoldWhileWritesAreOutstandingOrFail) {
  load();
  kv_.holdWrites();
  settings_.setLanguage(AppLanguage::russian);
  EXPECT_EQ(settings_.language(), AppLanguage::russian);
  EXPECT_EQ(kv_.heldWrites(), 1u);
  // The result is switched before the held write is released, and stays so for the sound write
  // that follows.
  kv_.setWriteResult(false);
  kv_.releaseWrites();
  settings_.setSoundOn(false);
  EXPECT_EQ(settings_.language(), AppLanguage::russian);
  EXPECT_FALSE(settings_.soundOn());
}

// Writes asked for before the store is ready are neither dropped nor merged. The sound goes off
// and on again, and both writes must appear, with the rules between them, so the last value
// written is the current one.
TEST(SettingsStoreOrderTest, ChangesBeforeTheStoreIsReadyAreWrittenInOrderOnceItIs) {
  MemoryKeyValueStore kv{MemoryKeyValueStore::NotReady{}};
  SettingsStore settings(kv);
  settings.setSoundOn(false);
  settings.setRules(kClassicAgreements);
  settings.setSoundOn(true);
  EXPECT_TRUE(settings.soundOn());
  // No scheduler runs in this test, so the waiting writes have to be carried out within this call.
  kv.makeReady();
  EXPECT_EQ(kv.writes(), (std::vector<Write>{{"set_sound_on", false},
                                             {"set_rules", kClassicAgreements.toJsonText()},
                                             {"set_sound_on", true}}));
}

// Uses the preference functions directly, without a SettingsStore, to show when reads, writes and
// removals complete.
TEST(PreferencesTest, ReadsWaitForTheStoreAndWritesCompleteWithTheStore) {
  VirtualScheduler scheduler;
  MemoryKeyValueStore kv{MemoryKeyValueStore::NotReady{}};
  // Starts with a text, so a read that is still waiting can be told from one that found nothing.
  std::optional<std::string> name = "unset";
  // The store and the output are passed as parameters, not captured. The lambda object is gone at
  // the end of this statement while its coroutine is still suspended, so captures would dangle,
  // whereas parameters live in the coroutine's own frame.
  auto handle = spawn([](KeyValueStore& s, std::optional<std::string>& out) -> Task<void> {
    out = co_await readStringPreference(s, "mp_display_name");
  }(kv, name));
  EXPECT_EQ(name, "unset");
  kv.values()["mp_display_name"] = std::string("Anna");
  kv.makeReady();
  EXPECT_EQ(name, "Anna");
  // The key now holds a string, so reading it as a boolean gives no value instead of a converted
  // one.
  EXPECT_EQ(testing::runTask(readBoolPreference(kv, "mp_display_name"), scheduler), std::nullopt);

  kv.holdWrites();
  bool written = false;
  // The flag is set after both awaits, so it stays false as long as the store holds the first
  // write.
  spawn([](KeyValueStore& s, bool& done) -> Task<void> {
    co_await writeStringPreference(s, "game_state", "{}");
    co_await removePreference(s, "game_state");
    done = true;
  }(kv, written));
  EXPECT_FALSE(written);
  kv.releaseWrites();
  EXPECT_TRUE(written);
  // A removal is recorded like a write, with an empty value in place of the text.
  EXPECT_EQ(kv.writes(),
            (std::vector<Write>{{"game_state", Value(std::string("{}"))}, {"game_state", {}}}));
}

// Over the real file: booleans are stored as JSON booleans, enumerations by name, rules as text.
TEST(SettingsStoreFileTest, ChangesReachTheFileInTheirStoredForms) {
  const testing::ScratchFolder scratch("settings_store");
  const std::filesystem::path& dir = scratch.path();
  {
    // The inner scope ends the first store and its settings before the file is read, so the later
    // checks see what is on disk.
    JsonFileStore file(dir);
    SettingsStore settings(file);
    testing::runTaskOnMainContext(settings.load());
    settings.setSoundOn(false);
    settings.setTableFelt(TableFelt::blue);
    settings.setRules(customRules());
    // Setters start their writes without waiting for them, so the flush is what makes sure the
    // changes are in the file before it is opened below.
    testing::runTaskOnMainContext(
        [](KeyValueStore& kv) -> Task<void> { co_await kv.flush(); }(file));
  }
  std::ifstream in(dir / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str());
  EXPECT_EQ(json.at("set_sound_on"), false);
  EXPECT_EQ(json.at("set_table_felt"), "blue");
  // The rules are one JSON string within the file, so they compare with the text and not with an
  // object.
  EXPECT_EQ(json.at("set_rules"), customRules().toJsonText());
  {
    // A second store over the same folder shows that the stored forms can be read back, not just
    // that they were written.
    JsonFileStore file(dir);
    SettingsStore settings(file);
    testing::runTaskOnMainContext(settings.load());
    EXPECT_FALSE(settings.soundOn());
    EXPECT_EQ(settings.tableFelt(), TableFelt::blue);
    EXPECT_EQ(settings.rules(), customRules());
  }
}

}  // namespace
}  // namespace vellisar
