#pragma once
#include "game/agreements.h"
#include "game/ai_difficulty.h"

namespace vellisar {

// What the engine reads of the player's settings. The application's settings store implements
// it; the fast-forward flag is a run-time flag of the table, never stored.
class EngineSettings {
 public:
  virtual ~EngineSettings() = default;

  // Always in the normalised form.
  virtual const Agreements& rules() const = 0;
  virtual AiDifficulty aiDifficulty() const = 0;
  virtual bool undoEnabled() const = 0;
  virtual bool fastForward() const = 0;
  virtual void setFastForward(bool on) = 0;
};

}  // namespace vellisar
