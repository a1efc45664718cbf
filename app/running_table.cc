/*
 * Holds the process-wide slots and the match flag as function-local statics, each built on first
 * use and shared by its callers.
 */
#include "app/running_table.h"

namespace vellisar {

TableSlot<std::optional<ScoreLogRecord>()>& currentScoreLogSource() {
  static TableSlot<std::optional<ScoreLogRecord>()> slot;
  return slot;
}

TableSlot<void()>& currentGameDrop() {
  static TableSlot<void()> slot;
  return slot;
}

Observable<bool>& onlineMatchActive() {
  static Observable<bool> active(false);
  return active;
}

}  // namespace vellisar
