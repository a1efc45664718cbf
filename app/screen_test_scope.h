#pragma once
// What AppRoot gives a screen in the application, for the screens' GUI tests: the theme, the
// locale and the timers on a virtual clock, over a dialog layer for the dialogs.
#include <gtkmm/box.h>

#include <memory>

#include "app/app_theme.h"
#include "app/ui_scheduler.h"
#include "base/scheduler.h"
#include "l10n/screen_context.h"
#include "toolkit/dialog_layer.h"
#include "toolkit/navigator.h"

namespace vellisar::testing {

class ScreenTestScope : public AppThemeScope, public ScreenContext, public SchedulerScope {
 public:
  // The screens go before the clock that their timers are on.
  ~ScreenTestScope() override {
    for (Gtk::Widget* child : get_children()) remove(*child);
  }

  Locale locale() const override { return locale_; }
  Scheduler& scheduler() override { return clock; }

  VirtualScheduler clock;
  Locale locale_ = englishLocale();
};

}  // namespace vellisar::testing
