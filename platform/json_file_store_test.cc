/*
 * Runs JsonFileStore against real files in a temp directory made anew for each test. The tests
 * change a store, wait for the saves by running the main context through await(), and then read
 * the file itself or open a second store to see what reached the disk. Damaged, unreadable and
 * leftover files are planted before the store opens. What cannot be done inside the test process,
 * a kill in mid-save and a file-size limit, is done to a helper program that uses the same
 * directory.
 */
#include "platform/json_file_store.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "base/errors.h"
#include "base/spawn.h"
#include "base/task.h"
#include "platform/json_file_store_test_writer.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

namespace fs = std::filesystem;
using testing::runTaskOnMainContext;

// Binary mode keeps the bytes as they are, which the comparison with a corrupt file needs. A file
// that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Names of files and subdirectories directly in `dir`, sorted because directory iteration has no
// fixed order. Throws when the directory does not exist.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

template <typename T>
T await(Future<T> future) {
  // The future is a parameter, not a capture, so the coroutine frame holds its own copy and does
  // not depend on the lambda object.
  return runTaskOnMainContext([](Future<T> f) -> Task<T> { co_return co_await f; }(future));
}
void await(Future<void> future) {
  runTaskOnMainContext([](Future<void> f) -> Task<void> { co_await f; }(future));
}

class JsonFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The echo setting outlives a single test, so TearDown turns it back on.
    setDebugLogEcho(false);
    gchar* made = g_dir_make_tmp("json_file_store_XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    root_ = made;
    g_free(made);
    // Only the parent exists at this point. The store has to create dir_ itself, and a test that
    // plants a file must create it first.
    dir_ = root_ / "net.vellisar.vellisar";
  }
  void TearDown() override {
    fs::remove_all(root_);
    setDebugLogEcho(true);
  }

  // Waits for loading, because reading or changing a value earlier throws StateError.
  std::unique_ptr<JsonFileStore> open() {
    auto store = std::make_unique<JsonFileStore>(dir_);
    await(store->ready());
    return store;
  }
  fs::path file() const { return dir_ / "settings.json"; }

  fs::path root_;
  fs::path dir_;
};

TEST_F(JsonFileStoreTest, ValuesSurviveAReopenAndOnlyTheFileIsLeft) {
  {
    // The inner scope destroys this store before the second one opens the same file.
    auto store = open();
    EXPECT_EQ(store->getString("mp_display_name"), std::nullopt);
    store->setString("mp_display_name", "Ольга");
    store->setBool("set_sound_on", false);
    store->setString("game_state", "{\"v\":2}");
    EXPECT_TRUE(await(store->remove("game_state")));
    EXPECT_EQ(store->getString("mp_display_name"), "Ольга");
  }
  auto store = open();
  EXPECT_EQ(store->getString("mp_display_name"), "Ольга");
  // Comparing the optional with false also proves presence: an absent value is not equal to false.
  EXPECT_EQ(store->getBool("set_sound_on"), false);
  EXPECT_EQ(store->getString("game_state"), std::nullopt);
  // A string is not a boolean and the other way round.
  EXPECT_EQ(store->getBool("mp_display_name"), std::nullopt);
  EXPECT_EQ(store->getString("set_sound_on"), std::nullopt);
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.json"});
}

TEST_F(JsonFileStoreTest, DestroyingTheStoreSavesWhatIsPending) {
  {
    auto store = open();
    // None of these saves is awaited and the store is destroyed right after the loop, so "49" can
    // reach the file only if the destructor saves the pending state.
    for (int i = 0; i < 50; ++i) store->setString("counter", std::to_string(i));
  }
  EXPECT_EQ(open()->getString("counter"), "49");
}

TEST_F(JsonFileStoreTest, ChangesAreSavedInTheOrderIssued) {
  auto store = open();
  // A clear issued after a save, neither awaited, must win.
  auto saved = store->setString("game_state", "running");
  auto cleared = store->remove("game_state");
  auto bursts = std::vector<Future<bool>>();
  for (int i = 0; i < 100; ++i) bursts.push_back(store->setString("burst", std::to_string(i)));
  await(store->flush());
  // Checked without running the main context again: flush() may complete only after the futures of
  // the earlier changes, including those whose writes were merged into a later one.
  EXPECT_TRUE(saved.isCompleted());
  EXPECT_TRUE(cleared.isCompleted());
  for (auto& b : bursts) EXPECT_TRUE(b.isCompleted());
  EXPECT_TRUE(await(cleared));
  // flush() returns only once the file holds the latest state.
  const auto onDisk = nlohmann::json::parse(readFile(file()));
  EXPECT_FALSE(onDisk.contains("game_state"));
  EXPECT_EQ(onDisk.at("burst"), "99");
  await(store->flush());  // nothing pending: completes at once
}

TEST_F(JsonFileStoreTest, ValuesOfOtherTypesReadAsAbsentAndStayInTheFile) {
  fs::create_directories(dir_);
  writeFile(file(), R"({"set_language": 3, "set_rules": {"minBid": 100}, "set_table_felt": "blue",)"
                    R"( "set_sound_on": "yes", "set_haptics_on": false, "list": [1]})");
  auto store = open();
  EXPECT_EQ(store->getString("set_language"), std::nullopt);
  EXPECT_EQ(store->getString("set_rules"), std::nullopt);
  EXPECT_EQ(store->getBool("set_sound_on"), std::nullopt);
  EXPECT_EQ(store->getString("set_table_felt"), "blue");
  EXPECT_EQ(store->getBool("set_haptics_on"), false);
  // Any change rewrites the whole file, so this save would lose the values of other types if the
  // store had dropped them on loading.
  await(store->setBool("set_haptics_on", true));
  const auto onDisk = nlohmann::json::parse(readFile(file()));
  EXPECT_EQ(onDisk.at("set_rules"), nlohmann::json::parse(R"({"minBid": 100})"));
  EXPECT_EQ(onDisk.at("set_language"), 3);
  EXPECT_EQ(onDisk.at("set_haptics_on"), true);
}

TEST_F(JsonFileStoreTest, AFileThatDoesNotParseIsMovedAsideAndKept) {
  // Puts `depth` nested arrays inside the object, so nested(2) gives {"set_rules": [[]]}. With the
  // object itself, nested(32) is 33 levels deep, one more than the store accepts.
  auto nested = [](int depth) {
    return "{\"set_rules\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Nesting this deep crashes a save (every level recurses), or saves a 6 KB file as 18 MB.
  const std::string texts[] = {
      "{\"set_sound_on\": fal", "",           "[1, 2]",  "\"text\"", "\xff\xfe{}",
      nested(100000),           nested(3000), nested(32)};
  // Valid JSON whose top level is not an object, such as [1, 2], must be moved aside just like
  // broken text.
  for (const std::string& text : texts) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeFile(file(), text);
    DebugLogCapture log;
    auto store = open();
    EXPECT_TRUE(log.contains("does not parse")) << text.substr(0, 40);
    EXPECT_EQ(store->getBool("set_sound_on"), std::nullopt);
    await(store->setBool("set_sound_on", true));
    // A store that started empty saves just one boolean, some twenty characters.
    EXPECT_LT(fs::file_size(file()), 100u);
    const auto names = entries(dir_);
    // Must be fatal, since names[1] is read below. The plain name sorts first because it is a
    // prefix of the other.
    ASSERT_EQ(names.size(), 2u) << text.substr(0, 40);
    EXPECT_EQ(names[0], "settings.json");
    // rfind with position 0 matches only at the start, so this tests for the prefix; the rest of
    // the name varies.
    EXPECT_EQ(names[1].rfind("settings.json.corrupt-", 0), 0u) << names[1];
    EXPECT_EQ(readFile(dir_ / names[1]), text);
  }
}

TEST_F(JsonFileStoreTest, NestingWithinTheLimitIsKept) {
  fs::create_directories(dir_);
  // 31 arrays plus the enclosing object make 32 levels, the deepest nesting that is still
  // accepted.
  const std::string rules = std::string(31, '[') + std::string(31, ']');
  writeFile(file(), "{\"set_rules\": " + rules + "}");
  auto store = open();
  await(store->setBool("set_sound_on", true));
  EXPECT_EQ(nlohmann::json::parse(readFile(file())).at("set_rules"), nlohmann::json::parse(rules));
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.json"});
}

TEST_F(JsonFileStoreTest, WideObjectsAreReadAndSavedBackWhole) {
  std::string wide;  // members of a wide object, each with a comma after it
  for (int i = 0; i < 20000; ++i)
    wide += "\"w" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  // Placed after the wide part in each case, so these values are found only if reading gets past
  // all 20000 members.
  const std::string settings = R"("set_haptics_on": false, "mp_display_name": "Ольга")";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"wide file", "{" + wide + settings + "}"},
      {"wide value", R"({"set_rules": {)" + wide + R"("minBid": 100}, )" + settings + "}"},
      {"wide value in a list", R"({"list": [1, {)" + wide + R"("x": 2}], )" + settings + "}"},
      // A repeated key takes its last value.
      {"a setting repeated", R"({"mp_display_name": "Olga", )" + wide + settings + "}"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeFile(file(), c.text);
    DebugLogCapture log;
    auto store = open();
    EXPECT_EQ(store->getString("mp_display_name"), "Ольга") << c.name;
    EXPECT_EQ(store->getBool("set_haptics_on"), false) << c.name;
    await(store->setBool("set_haptics_on", true));
    // An empty log shows that width is not mistaken for depth and the file was not rejected.
    EXPECT_TRUE(log.lines().empty()) << c.name;
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.json"}) << c.name;
    // Saved back with every key in its place, only the change changed.
    nlohmann::json expected = nlohmann::json::parse(c.text);
    expected["set_haptics_on"] = true;
    const std::string saved = readFile(file());
    EXPECT_EQ(nlohmann::json::parse(saved), expected) << c.name;
    // Comparing parsed objects ignores key order, so the order is checked in the text. Had the
    // keys of "wide file" been sorted on saving, "set_haptics_on" would come before "w19998".
    EXPECT_LT(saved.find("\"w19998\""), saved.find("\"w19999\"")) << c.name;
    EXPECT_LT(saved.find("\"w19999\""), saved.find("\"set_haptics_on\"")) << c.name;
  }
}

TEST_F(JsonFileStoreTest, ASecondCorruptFileDoesNotReplaceTheFirstOneMovedAside) {
  fs::create_directories(dir_);
  writeFile(file(), "first{");
  // The returned store is destroyed at once, so the next file is planted with no store open.
  open();
  writeFile(file(), "second{");
  open();
  std::vector<std::string> kept;
  for (const auto& name : entries(dir_)) kept.push_back(readFile(dir_ / name));
  std::sort(kept.begin(), kept.end());
  // Exactly two entries also means that opening without making a change writes no new
  // settings.json.
  EXPECT_EQ(kept, (std::vector<std::string>{"first{", "second{"}));
}

TEST_F(JsonFileStoreTest, AFileThatCannotBeReadIsLeftAloneAndNothingIsSaved) {
  // Permissions do not stop root, so the unreadable file is a directory.
  fs::create_directories(file() / "inside");
  DebugLogCapture log;
  auto store = open();
  EXPECT_TRUE(log.contains("JsonFileStore: cannot read"));
  // The result is false because nothing is saved in this run, yet the value must still be readable
  // from memory.
  EXPECT_FALSE(await(store->setString("mp_display_name", "Anna")));
  EXPECT_EQ(store->getString("mp_display_name"), "Anna");
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

TEST_F(JsonFileStoreTest, AFailedWriteIsLoggedKeepsMemoryAndTheNextWriteSavesEverything) {
  auto store = open();
  await(store->setString("mp_display_name", "Anna"));
  // The directory turns into a plain file: nothing can be written there any more.
  fs::remove_all(dir_);
  writeFile(dir_, "");
  DebugLogCapture log;
  EXPECT_FALSE(await(store->setBool("set_sound_on", false)));
  EXPECT_TRUE(log.contains("JsonFileStore: change not saved"));
  EXPECT_EQ(store->getBool("set_sound_on"), false);

  // With the plain file gone, dir_ does not exist at all, so the next save has to create it again.
  fs::remove(dir_);
  EXPECT_TRUE(await(store->setString("set_language", "russian")));
  // Without this reset, open() would create the second store before the assignment destroyed the
  // first.
  store.reset();
  store = open();
  EXPECT_EQ(store->getBool("set_sound_on"), false);
  EXPECT_EQ(store->getString("set_language"), "russian");
  EXPECT_EQ(store->getString("mp_display_name"), "Anna");
}

TEST_F(JsonFileStoreTest, UseBeforeLoadingIsAStateError) {
  // Built directly because open() would wait for loading. The result of loading arrives on the
  // main context, which does not run before the await below.
  JsonFileStore store(dir_);
  EXPECT_THROW(store.getString("a"), StateError);
  EXPECT_THROW(store.setBool("a", true), StateError);
  await(store.ready());
  EXPECT_NO_THROW(store.getString("a"));
}

TEST_F(JsonFileStoreTest, AWriteOverAFileSizeLimitFailsAndKeepsTheOldFile) {
  { await(open()->setString("game_state", "old")); }
  const std::string dir = dir_.string();
  // The limit applies to a whole process, hence the child. It tries to save four times the limit,
  // 262144 characters for 65536.
  const char* argv[] = {VELLISAR_TEST_WRITER, "limited", dir.c_str(), "65536", nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, &out, &err, &status, nullptr));
  const std::string errText = err;
  g_free(out);
  g_free(err);
  // The child exits with 0 only if the save failed and memory still held the new value; 1 means it
  // was saved, 2 that memory lost it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << errText;
  EXPECT_NE(errText.find("JsonFileStore: change not saved"), std::string::npos) << errText;
  EXPECT_EQ(open()->getString("game_state"), "old");
}

TEST_F(JsonFileStoreTest, AKillDuringWritesLeavesTheOldFileOrTheNewOne) {
  { await(open()->setString("game_state", testWriterPayload(0))); }
  // The fixed seed gives the same series of delays in each run.
  std::mt19937 random(7);
  const std::string dir = dir_.string();
  for (int round = 0; round < 12; ++round) {
    const char* argv[] = {VELLISAR_TEST_WRITER, "loop", dir.c_str(), nullptr};
    GPid pid = 0;
    gint out = -1;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, waitpid below could not collect the exit status.
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                         G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                         &out, nullptr, nullptr));
    FILE* lines = fdopen(out, "r");
    char line[32] = {};
    // Blocks until the child reports its first finished flush, so the kill comes while it is
    // saving in a loop.
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr) << "the writer did not start";
    // Closes the pipe too. The child prints just one line, so it never writes to the closed pipe.
    std::fclose(lines);
    g_usleep(std::uniform_int_distribution<int>(0, 30000)(random));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    // Proves that the signal ended the child and that it had not exited by itself earlier.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    DebugLogCapture log;
    auto store = open();
    EXPECT_FALSE(log.contains("does not parse")) << "round " << round;
    const auto value = store->getString("game_state");
    ASSERT_TRUE(value.has_value()) << "round " << round;
    // The payload is rebuilt from its number and compared in full, so a cut or mixed value yields
    // none.
    EXPECT_TRUE(testWriterPayloadNumber(*value).has_value()) << "round " << round;
    // A kill during a save leaves its temp file; opening removes it.
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.json"}) << "round " << round;
  }
}

TEST_F(JsonFileStoreTest, OpeningRemovesOnlyTheTempFilesOfInterruptedSaves) {
  fs::create_directories(dir_);
  writeFile(file(), R"({"set_sound_on": false})");
  for (const char* leftover : {"settings.json.a1B2c3", "settings.json.ZZZZZZ"}) {
    writeFile(dir_ / leftover, "{\"set_sound_on\": tr");
  }
  // Near misses of the temp name, which is settings.json, a dot and six letters or digits: here
  // the suffix has five or seven characters or a hyphen, or the part before it differs.
  const std::vector<std::string> others{
      "other.json.abcdef",     "settings.json",        "settings.json.abcde",
      "settings.json.abcdefg", "settings.json.ab-def", "settings.json.corrupt-20261216-101010",
      "settings.jsonXabcdef"};
  for (const auto& name : others) {
    // settings.json already holds the JSON that the store must load.
    if (name != "settings.json") writeFile(dir_ / name, "kept");
  }
  // The name fits the temp pattern, but a directory must stay.
  fs::create_directories(dir_ / "settings.json.dir123");
  auto store = open();
  EXPECT_EQ(store->getBool("set_sound_on"), false);
  std::vector<std::string> expected = others;
  expected.push_back("settings.json.dir123");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir_), expected);
}

// Another running instance may be between creating its temp file and renaming it whenever this
// one opens: that temp file is no leftover.
TEST_F(JsonFileStoreTest, OpeningWhileAnotherStoreSavesTakesNoTempFileFromIt) {
  auto saving = open();
  DebugLogCapture log;
  int saved = 0;
  int failed = 0;
  bool stop = false;
  // The coroutine uses the captures through this lambda object, so the lambda is a named variable
  // that outlives the loop.
  auto saveInALoop = [&]() -> Task<void> {
    for (int n = 0; !stop; ++n) {
      const bool ok = co_await saving->setString("game_state", testWriterPayload(n));
      ++(ok ? saved : failed);
    }
  };
  const SpawnHandle loop = spawn(saveInALoop());
  // Each open looks for leftovers; waiting for it lets the other store's saves go on.
  for (int i = 0; i < 300; ++i) open();
  stop = true;
  await(saving->flush());
  EXPECT_GT(saved, 0);
  EXPECT_EQ(failed, 0);
  // The streamed message is evaluated only on failure, when the log has at least one line, so
  // front() is never called on an empty log.
  EXPECT_FALSE(log.contains("change not saved")) << log.lines().front();
  // Stops the writer first, so that no temp file of a running save shows up in the listing.
  saving.reset();
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace vellisar
