/*
 * Checks the site's addresses and labels, and which addresses reach the launcher. The site and the
 * launcher are process-wide, so a test that sets one puts it back before it ends. A fake launcher
 * records the addresses it gets and can be told to fail, which shows that a failure still
 * completes the future.
 */
#include "app/external_links.h"

#include <gtest/gtest.h>

#include "platform/package_info_values.h"
#include "testing/fake_url_launcher.h"

namespace vellisar {
namespace {

TEST(ExternalLinksTest, TheSiteForALanguageAndItsLabel) {
  setProductSite("https://vellisar.example");
  struct Case {
    const char* code;
    const char* site;
  };
  // "RU" and "ru_RU" get the root because only the exact, lower-case "ru" selects the Russian
  // page.
  const Case cases[] = {
      {"ru", "https://vellisar.example/ru/"}, {"en", "https://vellisar.example"},
      {"RU", "https://vellisar.example"},     {"ru_RU", "https://vellisar.example"},
      {"", "https://vellisar.example"},       {"de", "https://vellisar.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(websiteForLanguage(c.code), c.site) << c.code;
  EXPECT_EQ(siteLinkLabel(productSite()), "vellisar.example");
  EXPECT_EQ(siteLinkLabel("http://vellisar.example/ru/"), "vellisar.example/ru/");
  EXPECT_EQ(siteLinkLabel("ftp://vellisar.example"), "ftp://vellisar.example");
  EXPECT_EQ(legalNoticePage(), "https://vellisar.example/impressum/");

  // A build that names no site has no pages to open.
  setProductSite("");
  EXPECT_EQ(websiteForLanguage("ru"), "");
  EXPECT_EQ(websiteForLanguage("en"), "");
  EXPECT_EQ(legalNoticePage(), "");
  // Puts back the build's own site, since the static outlives this test.
  setProductSite(kBuiltInProductSite);
}

TEST(ExternalLinksTest, TheDefaultBuildNamesNoSite) {
  // Only a build configured with a site links to one (the reserved example domains never
  // resolve, so a default pointing there would open dead pages).
  EXPECT_EQ(std::string(kBuiltInProductSite), "");
}

TEST(ExternalLinksTest, AnAddressThatParsesGoesToTheLauncherWhoseAnswerIsNotInspected) {
  testing::FakeUrlLauncher launcher;
  setUrlLauncher(&launcher);
  struct Case {
    const char* address;
    bool launched;
    bool launcherFails;
  };
  // The last three rows do not parse, so the launcher records nothing, yet the future completes.
  const Case cases[] = {
      {"https://vellisar.example/ru/", true, false},
      {"https://vellisar.example", true, true},  // a refused launch completes all the same
      {"mailto:someone@vellisar.example", true, false},
      {"not an address", false, false},
      {"", false, false},
      {"://vellisar.example", false, false},
  };
  for (const auto& c : cases) {
    launcher.launched.clear();
    launcher.fail = c.launcherFails;
    Future<void> opened = openExternalLink(c.address);
    EXPECT_TRUE(opened.isCompleted()) << c.address;
    EXPECT_EQ(launcher.launched.size(), c.launched ? 1u : 0u) << c.address;
    if (c.launched && !launcher.launched.empty()) {
      EXPECT_EQ(launcher.launched[0], c.address);
    }
  }
  // The fake is a local, so its pointer is taken out before it goes; the next line then covers the
  // null launcher, which completes at once.
  setUrlLauncher(nullptr);
  EXPECT_TRUE(openExternalLink("https://vellisar.example").isCompleted());
}

}  // namespace
}  // namespace vellisar
