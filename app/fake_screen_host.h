#pragma once
#include <any>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/running_game.h"
#include "app/screen_host.h"
#include "base/future.h"
#include "base/spawn.h"
#include "l10n/locale.h"
#include "l10n/ui_text_table.h"

namespace vellisar::testing {

// A screen's surroundings for headless tests: every dialog and navigation is listed in
// `calls` ("confirm <title>", "message <title>", "push <name>", "replaceAboveFirst <name>",
// "popToFirst", "close <outcome or none>"). A confirm answers the next of `answers` at once (a
// missing one answers false); with `holdDialogs` it waits until answerDialog(). Pushed pages
// stay until closePushed(); replaceAboveFirst and popToFirst close every one of them.
// installUiTextTables() must have run.
class FakeScreenHost : public ScreenHost {
 public:
  std::vector<std::string> calls;
  std::deque<bool> answers;
  bool holdDialogs = false;
  Locale locale = englishLocale();

  // As the navigator and the dialog layer do when they go: every page and dialog answers.
  ~FakeScreenHost() override {
    closeAll();
    while (!held_.empty()) answerDialog(false);
  }

  const UiTextTable& uiTexts() const override { return uiTextsForLocale(locale); }

  Future<bool> confirm(const std::string&, const std::string&, const std::string& title) override {
    calls.push_back("confirm " + title);
    Completer<bool> answer;
    auto future = answer.future();
    if (holdDialogs) {
      held_.push_back(std::move(answer));
    } else {
      const bool yes = !answers.empty() && answers.front();
      if (!answers.empty()) answers.pop_front();
      answer.complete(yes);
    }
    return future;
  }
  Future<void> message(const std::string&, const std::string& title) override {
    calls.push_back("message " + title);
    Completer<bool> closed;
    auto future = closed.future();
    if (holdDialogs) {
      held_.push_back(closed);
    } else {
      closed.complete(true);
    }
    return done(std::move(future));
  }
  // Answers the oldest held dialog (a message ignores the value).
  void answerDialog(bool yes) {
    Completer<bool> answer = std::move(held_.front());
    held_.erase(held_.begin());
    answer.complete(yes);
  }
  size_t heldDialogs() const { return held_.size(); }

  Future<void> pushNamed(const std::string& name) override {
    calls.push_back("push " + name);
    pages_.emplace_back(name, Completer<void>());
    return pages_.back().second.future();
  }
  Future<void> pushPage(const std::string& name, Route::Builder) override {
    return pushNamed(name);
  }
  void replaceAboveFirst(const std::string& name) override {
    closeAll();
    calls.push_back("replaceAboveFirst " + name);
  }
  void popToFirst() override {
    calls.push_back("popToFirst");
    closeAll();
  }
  void closePage(std::any result) override {
    std::string text = "none";
    if (auto* outcome = std::any_cast<MenuOutcome>(&result)) text = toString(*outcome);
    calls.push_back("close " + text);
  }

  // The page pushed last goes.
  void closePushed() {
    auto page = std::move(pages_.back());
    pages_.pop_back();
    page.second.complete();
  }
  size_t openPages() const { return pages_.size(); }

 private:
  static Future<void> done(Future<bool> closed) {
    Completer<void> out;
    auto future = out.future();
    spawn([](Future<bool> c, Completer<void> o) -> Task<void> {
      (void)co_await c;
      o.complete();
    }(std::move(closed), std::move(out)));
    return future;
  }
  void closeAll() {
    while (!pages_.empty()) closePushed();
  }

  std::vector<Completer<bool>> held_;
  std::vector<std::pair<std::string, Completer<void>>> pages_;
};

}  // namespace vellisar::testing
