#pragma once
#include <any>
#include <string>

#include "base/future.h"
#include "l10n/ui_text_table.h"
#include "toolkit/navigator.h"

namespace Gtk {
class Widget;
}

namespace vellisar {

// What a screen's state does through the page that shows it: ask and tell through the
// application's dialogs, open and close pages. A page's host works on the dialog layer and the
// navigator above its widget; headless tests give a fake (app/fake_screen_host.h).
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;

  // The UI text table of the screen's language.
  virtual const UiTextTable& uiTexts() const = 0;

  // showConfirmDialog: true only for the confirm button.
  virtual Future<bool> confirm(const std::string& confirmLabel, const std::string& body,
                               const std::string& title) = 0;
  // showMessageDialog: completes when it is closed.
  virtual Future<void> message(const std::string& body, const std::string& title) = 0;

  // Each push completes when the pushed page has gone, however it went.
  virtual Future<void> pushNamed(const std::string& name) = 0;
  // A page of its own builder, named for breadcrumbs and tests.
  virtual Future<void> pushPage(const std::string& name, Route::Builder page) = 0;
  // Every page above the first goes (each answers none), then `name` is pushed.
  virtual void replaceAboveFirst(const std::string& name) = 0;
  // Every page above the first goes.
  virtual void popToFirst() = 0;
  // The top page, this screen's, answers `result` (empty: none) and goes.
  virtual void closePage(std::any result = {}) = 0;
};

// The host of a screen shown in `widget`'s page. The widget must outlive the host.
class PageScreenHost : public ScreenHost {
 public:
  explicit PageScreenHost(Gtk::Widget& widget) : widget_(widget) {}

  const UiTextTable& uiTexts() const override;
  Future<bool> confirm(const std::string& confirmLabel, const std::string& body,
                       const std::string& title) override;
  Future<void> message(const std::string& body, const std::string& title) override;
  Future<void> pushNamed(const std::string& name) override;
  Future<void> pushPage(const std::string& name, Route::Builder page) override;
  void replaceAboveFirst(const std::string& name) override;
  void popToFirst() override;
  void closePage(std::any result = {}) override;

 private:
  Navigator& navigator() const;

  Gtk::Widget& widget_;
};

}  // namespace vellisar
