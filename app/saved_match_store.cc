/*
 * Turns each write or removal into a callable that either runs at once or is parked in `waiting_`
 * until the store is ready. The first parked change spawns one flush, which also serves those
 * parked after it. A caller's future completes once the store's own future has.
 */
#include "app/saved_match_store.h"

#include "app/settings_store.h"

namespace vellisar {
namespace {

Task<void> completeAfter(Future<bool> change, Completer<void> done) {
  co_await change;
  done.complete();
}

}  // namespace

Task<std::optional<std::string>> KeyValueSavedMatchStore::readGameState() {
  co_await store_.ready();
  co_return store_.getString(kGameStateKey);
}

Future<void> KeyValueSavedMatchStore::writeGameState(std::string text) {
  return issue([this, text = std::move(text)] { return store_.setString(kGameStateKey, text); });
}

Future<void> KeyValueSavedMatchStore::removeGameState() {
  return issue([this] { return store_.remove(kGameStateKey); });
}

Future<void> KeyValueSavedMatchStore::issue(Change change) {
  Completer<void> done;
  // An empty `waiting_` is required too: a ready store whose flush has not resumed yet must not
  // let a new change overtake the parked ones.
  if (waiting_.empty() && store_.ready().isCompleted()) {
    start(change, done);
  } else {
    waiting_.emplace_back(std::move(change), done);
    if (waiting_.size() == 1) tasks_.spawn(issueWhenReady());
  }
  return done.future();
}

void KeyValueSavedMatchStore::start(const Change& change, Completer<void> done) {
  // The store takes the change in memory now; `done` only reports that it was saved.
  tasks_.spawn(completeAfter(change(), done), [done](std::exception_ptr error) mutable {
    if (!done.isCompleted()) done.completeError(error);
  });
}

Task<void> KeyValueSavedMatchStore::issueWhenReady() {
  co_await store_.ready();
  // Emptying the list before starting lets later changes start directly.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [change, done] : waiting) start(change, done);
}

KeyValueSavedMatchStore& appSavedMatchStore() {
  static KeyValueSavedMatchStore store(SettingsStore::instance().keyValueStore());
  return store;
}

}  // namespace vellisar
