#include "table/table_prompts.h"

namespace vellisar {

TablePrompts::TablePrompts(Scheduler& scheduler, GameOverlays& overlays, Hooks hooks)
    : scheduler_(scheduler), overlays_(overlays), hooks_(std::move(hooks)) {}

TablePrompts::~TablePrompts() { autoTimer_.cancel(); }

Task<bool> TablePrompts::waitForStage() {
  if (disposed_) co_return false;
  if (hold_ && !hold_->isCompleted()) co_await hold_->future();
  // A banner replaced while we waited brings a waiter of its own: wait again, so no prompt
  // covers the second banner.
  while (!disposed_ && hooks_.loaded && hooks_.loaded() && hooks_.bannerWaiter) {
    auto waiter = hooks_.bannerWaiter();
    if (!waiter || waiter->isCompleted()) break;
    co_await *waiter;
  }
  co_return !disposed_;
}

Task<void> TablePrompts::waitForever() { co_await never_.future(); }

void TablePrompts::show(std::shared_ptr<Prompt> prompt) {
  current_ = std::move(prompt);
  overlays_.add(kOverlay);
}

void TablePrompts::hide() {
  overlays_.remove(kOverlay);
  current_.reset();
  if (hooks_.promptGone) hooks_.promptGone();
}

Future<void> TablePrompts::holdPrompts() {
  if (!hold_) hold_.emplace();
  return hold_->future();
}

void TablePrompts::releasePrompts() {
  if (hold_ && !hold_->isCompleted()) hold_->complete();
}

bool TablePrompts::answerCurrentAutomatically() {
  if (!current_ || current_->answered()) return false;
  // Held, as answering may resume the asker, which replaces the current prompt.
  auto prompt = current_;
  prompt->answerAutomatically();
  return true;
}

void TablePrompts::dispose() {
  disposed_ = true;
  autoTimer_.cancel();
}

}  // namespace vellisar
