#pragma once
// A GUI test whose suite has the application's text tables and theme, as the launcher installs
// them before the first window.
#include <gdkmm/screen.h>

#include "app/app_theme.h"
#include "l10n/ui_text_table.h"
#include "testing/gui_harness.h"

namespace vellisar::testing {

class AppGuiTest : public GuiTest {
 public:
  static void SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    installUiTextTables();
    installAppTheme(Gdk::Screen::get_default());
  }
};

}  // namespace vellisar::testing
