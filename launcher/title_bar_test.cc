/*
 * Checks the title bar choice with a table of screen and window manager combinations, including a
 * null name and a near match.
 */
#include "launcher/title_bar.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(TitleBarTest, PlainTitleOnlyOnX11WithoutGnomeShell) {
  struct Case {
    const char* name;
    bool hasScreen;
    bool isX11;
    const char* wm;
    TitleBarKind expected;
  };
  const Case cases[] = {
      {"X11 with another window manager", true, true, "Openbox", TitleBarKind::plainTitle},
      {"X11 with GNOME Shell", true, true, "GNOME Shell", TitleBarKind::headerBar},
      {"X11 with no window manager name", true, true, nullptr, TitleBarKind::plainTitle},
      {"a name that only starts like GNOME Shell", true, true, "GNOME Shell 2",
       TitleBarKind::plainTitle},
      {"not X11", true, false, nullptr, TitleBarKind::headerBar},
      {"no screen", false, false, nullptr, TitleBarKind::headerBar},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the remaining rows run after a failure, and the row's name tells which one
    // failed.
    EXPECT_EQ(chooseTitleBar(c.hasScreen, c.isX11, c.wm), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vellisar
