/*
 * Checks font registration through the family Pango resolves, and the log line for a missing
 * folder.
 */
#include "platform/app_fonts.h"

#include <gtest/gtest.h>

#include "base/debug_log.h"

namespace vellisar {
namespace {

TEST(AppFontsTest, TheShippedFontsRegisterUnderTheThemeFamilies) {
  // Must run before the registration, which lasts for the process; Pango substitutes another
  // family for an unknown one.
  EXPECT_NE(resolvedFontFamily("Aeromatics"), "Aeromatics");  // unknown before
  const auto registered = registerAppFonts(VELLISAR_FONTS_DIR);
  EXPECT_EQ(registered.size(), 4u);
  EXPECT_EQ(resolvedFontFamily("Aeromatics"), "Aeromatics");
  // "Bold" is parsed as a weight, leaving "Ropa" as the family.
  EXPECT_EQ(resolvedFontFamily("Ropa Bold"), "Ropa");
}

TEST(AppFontsTest, AMissingFolderRegistersNothingAndSaysSo) {
  DebugLogCapture log;
  setDebugLogEcho(false);
  EXPECT_TRUE(registerAppFonts("/nonexistent/fonts").empty());
  setDebugLogEcho(true);
  EXPECT_TRUE(log.contains("fonts: cannot read /nonexistent/fonts"));
}

}  // namespace
}  // namespace vellisar
