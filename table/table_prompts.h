#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/future.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "engine2d/game.h"
#include "table/prompts.h"

namespace vellisar {

// The prompt side of a table game: at most one prompt at a time, shown in the game's "prompt"
// overlay. After dispose() nothing is shown or answered any more: a waiting caller waits for
// good, and no auto-answer fires for a player who has left.
class TablePrompts {
 public:
  static constexpr const char* kOverlay = "prompt";

  template <typename F>
  struct AnswerOf;
  template <typename T>
  struct AnswerOf<Future<T>> {
    using type = T;
  };

  struct Hooks {
    // Whether the game has loaded; before that no banner is waited for.
    std::function<bool()> loaded;
    // The waiter of the view's timed banner, while one is up.
    std::function<std::optional<Future<void>>()> bannerWaiter;
    // A prompt went: the hand comes back out of the panel's way.
    std::function<void()> promptGone;
    // Whether a prompt answers itself as soon as it shows, nobody being there to answer it.
    std::function<bool(const Prompt&)> answersItself;
  };

  TablePrompts(Scheduler& scheduler, GameOverlays& overlays, Hooks hooks);
  TablePrompts(const TablePrompts&) = delete;
  TablePrompts& operator=(const TablePrompts&) = delete;
  ~TablePrompts();

  // Shows the prompt until it is answered and passes the answer on. With a delay and an action,
  // the action answers for the player when the prompt is still open by then.
  template <typename P>
  auto showPrompt(std::shared_ptr<P> prompt, std::optional<Millis> autoAnswerAfter = {},
                  std::function<void(P&)> autoAnswer = {})
      -> Task<typename AnswerOf<decltype(std::declval<P&>().answer())>::type>;

  const std::shared_ptr<Prompt>& currentPrompt() const { return current_; }
  // The gate holds at most once: after its release every later hold is open.
  Future<void> holdPrompts();
  void releasePrompts();
  // Answers the prompt on screen as a player who is not there would; false when none is open.
  bool answerCurrentAutomatically();

  void dispose();
  bool disposed() const { return disposed_; }

 private:
  // Steps before the prompt shows; false when the game went meanwhile.
  Task<bool> waitForStage();
  void show(std::shared_ptr<Prompt> prompt);
  void hide();
  // Never completed: what a disposed game's prompts wait for.
  Task<void> waitForever();

  Scheduler& scheduler_;
  GameOverlays& overlays_;
  Hooks hooks_;
  std::shared_ptr<Prompt> current_;
  std::optional<Completer<void>> hold_;
  TimerHandle autoTimer_;
  Completer<void> never_;
  bool disposed_ = false;
};

template <typename P>
auto TablePrompts::showPrompt(std::shared_ptr<P> prompt, std::optional<Millis> autoAnswerAfter,
                              std::function<void(P&)> autoAnswer)
    -> Task<typename AnswerOf<decltype(std::declval<P&>().answer())>::type> {
  using T = typename AnswerOf<decltype(std::declval<P&>().answer())>::type;
  if (!co_await waitForStage()) {
    co_await waitForever();
  }
  show(prompt);
  TimerHandle timer;
  if (autoAnswerAfter && autoAnswer) {
    std::weak_ptr<P> weak = prompt;
    timer = scheduler_.after(*autoAnswerAfter, [weak, autoAnswer] {
      auto p = weak.lock();
      if (p && !p->answered()) autoAnswer(*p);
    });
    autoTimer_ = timer;
  }
  if (hooks_.answersItself && hooks_.answersItself(*prompt)) prompt->answerAutomatically();
  std::exception_ptr error;
  std::optional<detail::StoredType<T>> value;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await prompt->answer();
      value.emplace();
    } else {
      value.emplace(co_await prompt->answer());
    }
  } catch (...) {
    error = std::current_exception();
  }
  timer.cancel();
  if (!disposed_) hide();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace vellisar
