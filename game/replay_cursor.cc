/*
 * Walks the stored decisions front to back, checking each against the question asked, and reports
 * the end once.
 */
#include "game/replay_cursor.h"

#include <string>

namespace vellisar {

ReplayDivergence::ReplayDivergence(DecisionKind expected, DecisionKind asked)
    : NamedException("ReplayDivergence", "the log expected " + toString(expected) +
                                             ", the engine asked " + toString(asked)),
      expected_(expected),
      asked_(asked) {}

ReplayCursor::ReplayCursor(std::vector<Decision> stored, std::function<void()> onFinished)
    : stored_(std::move(stored)), onFinished_(std::move(onFinished)) {}

std::optional<Decision> ReplayCursor::take(DecisionKind asked) {
  if (position_ < stored_.size()) {
    const Decision& next = stored_[position_];
    if (next.kind != asked) throw ReplayDivergence(next.kind, asked);
    ++position_;
    return next;
  }
  if (!finished_) {
    // Set before the call, so a callback that throws or asks again cannot make it run twice, and
    // `replaying()` is already false inside it.
    finished_ = true;
    if (onFinished_) onFinished_();
  }
  return std::nullopt;
}

}  // namespace vellisar
