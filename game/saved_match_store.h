#pragma once
#include <optional>
#include <string>

#include "base/future.h"
#include "base/task.h"

namespace vellisar {

// The one stored text of the running single-player game (the settings key `game_state`), as the
// engine needs it; the application implements it over its settings file.
class SavedMatchStore {
 public:
  virtual ~SavedMatchStore() = default;

  // The stored text once the store is ready; none when there is none or the stored value is not
  // text.
  virtual Task<std::optional<std::string>> readGameState() = 0;
  // Both start at once and take effect in the order they are called, also while the store is
  // still loading, so the last one called wins. Callers need not await them.
  virtual Future<void> writeGameState(std::string text) = 0;
  virtual Future<void> removeGameState() = 0;
};

}  // namespace vellisar
