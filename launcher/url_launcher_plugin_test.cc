// The URL launcher against a desktop of its own: scratch XDG folders in which one desktop
// entry, whose command appends its argument to a file, handles web links, script links, file
// links and text files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "launcher/plugin_test_services.h"
#include "platform/url_launcher.h"
#include "testing/glib_task_runner.h"

namespace vellisar {
namespace {

using namespace std::chrono_literals;

// The constructor builds the desktop and points the environment at it before a test body can touch
// GIO; the destructor deletes the folder.
class UrlLauncherPluginTest : public ::testing::Test {
 protected:
  UrlLauncherPluginTest() {
    // The process id keeps parallel runs apart, yet gives the same path to each test in one
    // process. That matters because GLib keeps the first folders it reads.
    root_ = std::filesystem::temp_directory_path() /
            ("url_launcher_test_" + std::to_string(::getpid()));
    const auto config = root_ / "config";
    const auto data = root_ / "data";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(data / "applications");
    // Stays empty and becomes XDG_DATA_DIRS, so applications installed on the machine are not
    // found as handlers.
    std::filesystem::create_directories(root_ / "system");
    received_ = root_ / "received.txt";

    const auto handler = root_ / "catch_link.sh";
    // Appending one line per call makes an unwanted extra launch visible in the file.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << received_.string()
                           << "'\n";
    // The script must be executable for the desktop entry to start it.
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    // Types that the plug-in must refuse are included on purpose: if such a link got through, the
    // catcher would record it instead of the launch failing for lack of a handler.
    const char* types[] = {"x-scheme-handler/https", "x-scheme-handler/http",
                           "x-scheme-handler/javascript", "x-scheme-handler/file", "text/plain"};
    std::ofstream entry(data / "applications" / "vellisar-link-catcher.desktop");
    // The launcher replaces %u with a single address, which the script receives as $1.
    entry << "[Desktop Entry]\nType=Application\nName=Link catcher\nExec=" << handler.string()
          << " %u\nMimeType=";
    std::ofstream defaults(config / "mimeapps.list");
    defaults << "[Default Applications]\n";
    for (const char* type : types) {
      entry << type << ";";
      defaults << type << "=vellisar-link-catcher.desktop\n";
    }
    entry << "\n";
    // Closing writes out the buffered text, so GLib finds complete files.
    entry.close();
    defaults.close();

    // Before GLib reads any of them: it keeps the first values it sees.
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
    // No session bus: GIO would otherwise try to start one to announce the launch.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
  }
  ~UrlLauncherPluginTest() override { std::filesystem::remove_all(root_); }

  // Gives an empty string while the file does not exist, which the polling loop takes as "nothing
  // received yet".
  std::string received() const {
    std::ifstream in(received_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
  std::filesystem::path received_;
};

TEST_F(UrlLauncherPluginTest, OpensWebLinksAndRefusesEverythingElse) {
  testing::PublishedPluginServices services;
  PluginUrlLauncher launcher(services.service(VL_SERVICE_URL_LAUNCHER));
  // The file really exists, so a file link to it is refused for its scheme and not for a missing
  // target.
  const auto textFile = root_ / "readme.txt";
  std::ofstream(textFile) << "text\n";

  // Covers a script, a local file in both letter cases, a scheme that is neither http nor https,
  // and text without a scheme.
  const std::string refusedLinks[] = {"javascript:alert(1)", "file://" + textFile.string(),
                                      "FILE://" + textFile.string(), "ftp://example.org/",
                                      "not a link"};
  for (const auto& refused : refusedLinks) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(testing::runTaskOnMainContext(
                     [](Future<void> f) -> Task<void> { co_await f; }(launcher.launch(refused))),
                 PluginServiceError);
  }

  // The ? and & would reveal a link that a shell had interpreted on its way to the handler.
  const std::string link = "https://example.org/ru/?a=1&b=two";
  testing::runTaskOnMainContext(
      [](Future<void> f) -> Task<void> { co_await f; }(launcher.launch(link)));
  // The launch can complete before the script has written its line, so the file is polled every 20
  // ms for up to 10 seconds.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (received().empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  // Comparing the whole file also proves that none of the refused links was recorded before this
  // one.
  EXPECT_EQ(received(), link + "\n") << "only the web link reached the desktop's handler";
}

TEST_F(UrlLauncherPluginTest, MissingServiceFailsTheLaunch) {
  // Construction with a null service lies outside the expectation, so it must succeed; the error
  // has to come from the launch.
  PluginUrlLauncher launcher(nullptr);
  EXPECT_THROW(testing::runTaskOnMainContext([](Future<void> f) -> Task<void> {
                 co_await f;
               }(launcher.launch("https://example.org/"))),
               PluginServiceError);
}

}  // namespace
}  // namespace vellisar
