#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/future.h"
#include "base/task.h"
#include "game/saved_match_store.h"

namespace vellisar::testing {

// The saved game's text in memory, with every change listed ("write" or "remove").
class FakeSavedMatchStore : public SavedMatchStore {
 public:
  std::optional<std::string> text;
  std::vector<std::string> changes;

  Task<std::optional<std::string>> readGameState() override { co_return text; }
  Future<void> writeGameState(std::string newText) override {
    text = std::move(newText);
    changes.push_back("write");
    return readyFuture();
  }
  Future<void> removeGameState() override {
    text.reset();
    changes.push_back("remove");
    return readyFuture();
  }
};

}  // namespace vellisar::testing
