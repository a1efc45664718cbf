/*
 * Drives the store over an in-memory key-value store whose readiness and write completion the
 * tests control. Saves and removals are issued without awaiting them; then the recorded writes,
 * the futures and the match that loads back are checked.
 */
#include "app/saved_match_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scheduler.h"
#include "game/saved_match.h"
#include "testing/memory_key_value_store.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

using testing::MemoryKeyValueStore;
using Write = MemoryKeyValueStore::Write;

// A write without a value counts as a removal, so a save and a clear give "game_state set",
// "game_state removed".
std::vector<std::string> keysWritten(const MemoryKeyValueStore& store) {
  std::vector<std::string> out;
  for (const auto& w : store.writes()) out.push_back(w.key + (w.value ? " set" : " removed"));
  return out;
}

// A saved game that reads back: a whole deck and three entries per seat list.
SavedMatch savedMatch(int64_t seed) {
  SavedMatch saved;
  saved.matchSeed = seed;
  saved.match.deck = newDeck();
  for (auto* list :
       {&saved.match.scores, &saved.match.barrelAttempts, &saved.match.barrelFalls,
        &saved.match.distributionCounts, &saved.match.boltCounts, &saved.match.boltsInARow}) {
    *list = {0, 0, 0};
  }
  return saved;
}

TEST(KeyValueSavedMatchStoreTest, SaveThenClearUnawaitedLeavesNoSavedGame) {
  // Started before the settings file is read, and after.
  for (const bool readyFirst : {false, true}) {
    MemoryKeyValueStore memory{MemoryKeyValueStore::NotReady{}};
    if (readyFirst) memory.makeReady();
    KeyValueSavedMatchStore store(memory);
    auto saving = storeSavedMatchText(store, savedMatch(1).toJson());
    auto clearing = SavedMatch::clear(store);
    if (!readyFirst) {
      // Both changes are still parked, so nothing may have reached the store.
      EXPECT_TRUE(memory.writes().empty());
      memory.makeReady();
    }
    EXPECT_TRUE(saving.isCompleted());
    EXPECT_TRUE(clearing.isCompleted());
    // The order matters as much as the content: swapped, the same two writes would leave the saved
    // game behind.
    EXPECT_EQ(keysWritten(memory),
              (std::vector<std::string>{"game_state set", "game_state removed"}));
    EXPECT_FALSE(memory.values().contains("game_state")) << readyFirst;
  }
}

TEST(KeyValueSavedMatchStoreTest, LastOfManyUnawaitedSavesRemains) {
  MemoryKeyValueStore memory{MemoryKeyValueStore::NotReady{}};
  // Writes stay unfinished until releaseWrites(), so all three saves are outstanding together.
  memory.holdWrites();
  KeyValueSavedMatchStore store(memory);
  std::vector<Future<void>> saves;
  for (int seed = 1; seed <= 3; ++seed) {
    saves.push_back(storeSavedMatchText(store, savedMatch(seed).toJson()));
    // Seed 1 is issued before the store is ready, seeds 2 and 3 after it, so one run covers both
    // ways a change can start.
    if (seed == 1) memory.makeReady();
  }
  EXPECT_FALSE(saves.back().isCompleted());  // the file has not finished them yet
  memory.releaseWrites();
  for (size_t i = 0; i < saves.size(); ++i) EXPECT_TRUE(saves[i].isCompleted()) << i;
  VirtualScheduler scheduler;
  const auto loaded = testing::runTask(loadSavedMatch(store), scheduler);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->matchSeed, 3);
}

TEST(KeyValueSavedMatchStoreTest, AValueThatIsNoTextIsNoSavedGame) {
  MemoryKeyValueStore memory;
  // A bool takes the place of the text: loading must answer none, and must also leave the entry
  // where it is.
  memory.values()["game_state"] = true;
  KeyValueSavedMatchStore store(memory);
  VirtualScheduler scheduler;
  EXPECT_EQ(testing::runTask(loadSavedMatch(store), scheduler), std::nullopt);
  EXPECT_TRUE(memory.values().contains("game_state"));
}

}  // namespace
}  // namespace vellisar
