/*
 * Passes a screen's requests on to the application's dialogs and to the navigator above its
 * widget. The navigator is looked up for each call and not kept. Pushes share one helper that
 * drops the page's answer, so a caller learns only that the page has gone.
 */
#include "app/screen_host.h"

#include "app/app_dialogs.h"
#include "app/app_root.h"
#include "base/errors.h"
#include "l10n/screen_context.h"

namespace vellisar {

namespace {

// Completes when the page behind `result` has gone, whatever it answered.
template <typename T>
Future<void> whenGone(Future<std::optional<T>> result) {
  Completer<void> gone;
  auto future = gone.future();
  // The lambda captures nothing and takes both objects as parameters: parameters live in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  spawn([](Future<std::optional<T>> r, Completer<void> done) -> Task<void> {
    (void)co_await r;
    done.complete();
  }(std::move(result), std::move(gone)));
  return future;
}

}  // namespace

const UiTextTable& PageScreenHost::uiTexts() const {
  return vellisar::uiTexts(screenContextOf(widget_));
}

Future<bool> PageScreenHost::confirm(const std::string& confirmLabel, const std::string& body,
                                     const std::string& title) {
  return showConfirmDialog(widget_, confirmLabel, body, title);
}

Future<void> PageScreenHost::message(const std::string& body, const std::string& title) {
  return showMessageDialog(widget_, body, title);
}

Navigator& PageScreenHost::navigator() const {
  Navigator* navigator = Navigator::of(widget_);
  // Throwing here lets the callers use the reference without a null check of their own.
  if (navigator == nullptr) throw StateError("a screen outside any navigator");
  return *navigator;
}

Future<void> PageScreenHost::pushNamed(const std::string& name) {
  return whenGone(navigator().pushNamed(name));
}

Future<void> PageScreenHost::pushPage(const std::string& name, Route::Builder page) {
  auto route = std::make_unique<PageRoute<>>(name, std::move(page));
  return whenGone(navigator().push(std::move(route)));
}

void PageScreenHost::replaceAboveFirst(const std::string& name) {
  (void)navigator().pushNamedReplacingAboveFirst(name);
}

void PageScreenHost::popToFirst() { navigator().popToFirst(); }

void PageScreenHost::closePage(std::any result) { navigator().pop(std::move(result)); }

}  // namespace vellisar
