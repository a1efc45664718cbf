#include "app/busy_action.h"

#include <exception>

namespace vellisar {

BusyAction::BusyAction(std::function<Task<void>()> action, std::function<void()> changed,
                       ErrorCallback failed)
    : action_(std::move(action)), changed_(std::move(changed)), failed_(std::move(failed)) {}

bool BusyAction::run() {
  if (busy_) return false;
  setBusy(true);
  tasks_.spawn(runOnce(), failed_);
  return true;
}

Task<void> BusyAction::runOnce() {
  std::exception_ptr failure;
  try {
    co_await action_();
  } catch (...) {
    failure = std::current_exception();
  }
  // A disposed button destroys this frame while it waits, so it never gets here.
  setBusy(false);
  if (failure) std::rethrow_exception(failure);
}

void BusyAction::setBusy(bool value) {
  busy_ = value;
  if (changed_) changed_();
}

}  // namespace vellisar
