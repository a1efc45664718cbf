#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "game/decision_kind.h"
#include "game/decision_log.h"

namespace vellisar {

// The stored decisions of a resumed or undone deal did not match the questions of the engine.
class ReplayDivergence : public NamedException {
 public:
  ReplayDivergence(DecisionKind expected, DecisionKind asked);

  DecisionKind expected() const { return expected_; }
  DecisionKind asked() const { return asked_; }

 private:
  DecisionKind expected_;
  DecisionKind asked_;
};

// Hands out the stored decisions of a deal, one per question, in order. The three seats of one
// game share one cursor. When the stored decisions run out it calls its on-finished function
// once (which ends the fast-forward of the replay) and from then on answers none.
class ReplayCursor {
 public:
  ReplayCursor(std::vector<Decision> stored, std::function<void()> onFinished);
  ReplayCursor(const ReplayCursor&) = delete;
  ReplayCursor& operator=(const ReplayCursor&) = delete;

  // The next stored decision, which must be of the asked kind (else ReplayDivergence, and the
  // position stays), or none once they are used up.
  std::optional<Decision> take(DecisionKind asked);

  size_t position() const { return position_; }
  bool finished() const { return finished_; }
  // Whether stored decisions are still being replayed: a failure now comes from the stored
  // ones (the finished flag is set only when a question finds none left).
  bool replaying() const { return !finished_; }

 private:
  std::vector<Decision> stored_;
  size_t position_ = 0;
  std::function<void()> onFinished_;
  bool finished_ = false;
};

}  // namespace vellisar
