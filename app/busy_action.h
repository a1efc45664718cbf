#pragma once
#include <functional>

#include "base/spawn.h"
#include "base/task.h"

namespace vellisar {

// The action of a menu button: one run at a time. While it runs the button is busy and ignores
// taps; a run that fails frees the button again and hands the failure to `failed`.
class BusyAction {
 public:
  BusyAction(std::function<Task<void>()> action, std::function<void()> changed,
             ErrorCallback failed);
  BusyAction(const BusyAction&) = delete;
  BusyAction& operator=(const BusyAction&) = delete;

  bool busy() const { return busy_; }
  // Starts the action unless it is running; returns whether it started.
  bool run();

 private:
  Task<void> runOnce();
  void setBusy(bool value);

  std::function<Task<void>()> action_;
  std::function<void()> changed_;
  ErrorCallback failed_;
  bool busy_ = false;
  // Last: destroying it first cancels a run that is still going, before the rest goes away.
  TaskScope tasks_;
};

}  // namespace vellisar
