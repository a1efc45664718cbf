/*
 * Checks the start-up steps with fakes that write into one shared list, so their order can be
 * compared as strings. StartupRig uses a key-value store that is not ready yet, which suspends
 * appMain at the settings until makeReady() lets the rest run. The other tests run appRunner alone
 * and call handleStartupFailure before and after the first frame is released. The held frame, the
 * consent flag and the error handler are process-wide, so the tests put them back.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/crash_report_consent.h"
#include "app/crash_reports.h"
#include "app/first_frame.h"
#include "base/debug_log.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "testing/memory_key_value_store.h"
#include "toolkit/frame_callbacks.h"

namespace vellisar {
namespace {

using testing::MemoryKeyValueStore;

// Writes hold and release into the caller's list, which it keeps by reference and which must
// therefore outlive it. Attaching a root does nothing, so no widget is needed.
class RecordingBinding : public UiBinding {
 public:
  explicit RecordingBinding(std::vector<std::string>& log) : log_(log) {}
  void holdFirstFrame() override { log_.push_back("hold"); }
  void releaseFirstFrame() override { log_.push_back("release"); }
  void attachRoot(Gtk::Widget&) override {}
  FrameCallbacks& frameCallbacks() override { return frames_; }
  std::filesystem::path assetsDirectory() const override { return {}; }

 private:
  std::vector<std::string>& log_;
  ManualFrameCallbacks frames_;
};

// The order of the members matters: the binding refers to the log, the settings to the store and
// the client to the scheduler. The steps capture this, so the rig must also outlive the spawned
// start-up.
struct StartupRig {
  std::vector<std::string> log;
  RecordingBinding binding{log};
  MemoryKeyValueStore kv{MemoryKeyValueStore::NotReady{}};
  SettingsStore settings{kv};
  VirtualScheduler scheduler;
  CrashReportClient client{scheduler};
  bool runnerDone = false;

  StartupSteps steps(std::string endpoint) {
    StartupSteps s;
    s.holdFirstFrame = [this] { vellisar::holdFirstFrame(binding); };
    s.installUiTextTables = [this] { log.push_back("ui texts"); };
    s.settings = &settings;
    s.readPackageInfo = [this]() -> Task<PackageInfo> {
      // Start-up reads the package info twice, for the test-install check and for the release
      // name, which is why the expected log holds this entry two times.
      log.push_back("package info");
      co_return PackageInfo{"vellisar", "0.1.0", "3", std::nullopt};
    };
    s.crashReports = &client;
    s.crashReportEndpoint = std::move(endpoint);
    s.appRunner = [this]() -> Task<void> {
      // Taken at the moment the runner starts, so the line shows that crash reporting and the
      // consent were settled before the application ran.
      log.push_back(std::string("runner, crash reports ") + (client.started() ? "on" : "off") +
                    ", consent " + (crashReportConsent ? "on" : "off"));
      runnerDone = true;
      co_return;
    };
    return s;
  }
};

TEST(StartupTest, StepsRunInOrderEachAfterThePreviousFinished) {
  // What the debug log says of crash reporting: nothing, one plain line for a build without an
  // endpoint (a choice), or the error with its stack trace for a client that failed to start.
  enum class Said { nothing, plainLine, lineAndTrace };
  struct Case {
    const char* name;
    std::string endpoint;
    bool storedConsent;
    std::string runnerLine;
    Said said;
    std::string line;
  };
  const std::string noEndpoint =
      "crash reporting unavailable: no crash-report endpoint was built in";
  const Case cases[] = {
      {"no endpoint built in", "", true, "runner, crash reports off, consent on", Said::plainLine,
       noEndpoint},
      {"consent stored off", "", false, "runner, crash reports off, consent off", Said::plainLine,
       noEndpoint},
      {"an endpoint the client cannot use", "ftp://reports.example.org/5", true,
       "runner, crash reports off, consent on", Said::lineAndTrace,
       "crash reporting unavailable: malformed crash-report endpoint"},
      {"a usable endpoint", "https://0123456789abcdef0123456789abcdef@reports.example.org/5", true,
       "runner, crash reports on, consent on", Said::nothing, ""},
  };
  for (const auto& c : cases) {
    DebugLogCapture captured;
    setDebugLogEcho(false);
    StartupRig rig;
    rig.kv.values()["privacy_crash_reports"] = c.storedConsent;
    // The task runs at once up to its first real wait: when spawn returns, the frame is held, the
    // texts are installed and appMain is suspended in the settings load.
    spawn(appMain(rig.steps(c.endpoint)));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"hold", "ui texts"}))
        << c.name << ": waits for the settings";
    // No loop is pumped between this call and the checks, so everything after the settings load
    // has to finish inside makeReady().
    rig.kv.makeReady();
    EXPECT_TRUE(rig.runnerDone) << c.name;
    EXPECT_EQ(rig.log, (std::vector<std::string>{"hold", "ui texts", "package info", "package info",
                                                 c.runnerLine}))
        << c.name;
    const std::vector<std::string> lines = captured.lines();
    switch (c.said) {
      case Said::nothing:
        EXPECT_FALSE(captured.contains("crash reporting unavailable")) << c.name;
        break;
      case Said::plainLine:
        // Compares the whole capture, so an additional log line fails the case too.
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.name;
        break;
      case Said::lineAndTrace:
        // The trace belongs to the same log entry as the message, so one entry is expected with
        // line breaks inside it. This is an ASSERT because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_TRUE(lines[0].starts_with(c.line + "\n#0 ")) << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find("\n#1 "), std::string::npos) << c.name << ": " << lines[0];
        break;
    }
    EXPECT_TRUE(firstFrameHeld()) << c.name << ": only the splash releases it";
    // Ends this case's hold before its binding is destroyed with the rig, so the next case starts
    // with no frame held.
    releaseFirstFrame();
    setDebugLogEcho(true);
    setUncaughtErrorHandler({});
  }
  // Each case overwrites this process-wide flag through its stored consent; tests that run later
  // start from true.
  crashReportConsent = true;
}

TEST(StartupTest, TheRunnerStartsTheLoadsWithoutAwaitingThemThenAttachesTheRoot) {
  std::vector<std::string> order;
  AppRunnerSteps steps;
  steps.loadCardArt = [&] { order.push_back("card art"); };
  steps.preloadSounds = [&] { order.push_back("sounds"); };
  steps.attachAppRoot = [&] { order.push_back("root"); };
  spawn(appRunner(steps));
  // Nothing runs between spawn and this check, so the runner must have gone through all three
  // steps without suspending.
  EXPECT_EQ(order, (std::vector<std::string>{"card art", "sounds", "root"}));
}

TEST(StartupTest, AFailureBeforeTheFirstFrameEndsTheProcessWithStatusOne) {
  std::vector<std::string> log;
  RecordingBinding binding(log);
  auto error = std::make_exception_ptr(std::runtime_error("settings file unreadable"));

  holdFirstFrame(binding);
  // Stands for "exit was not called", since the handler passes only 1. It is set again before the
  // second call, where it must stay -1.
  int status = -1;
  ::testing::internal::CaptureStderr();
  handleStartupFailure(error, [&](int s) { status = s; });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("settings file unreadable"), std::string::npos);
  // Releasing the frame makes firstFrameHeld() false, so the same call below takes the other
  // branch and reports the error under "start-up".
  releaseFirstFrame();

  std::string reported;
  setUncaughtErrorHandler([&](std::exception_ptr, const std::string& where) { reported = where; });
  status = -1;
  handleStartupFailure(error, [&](int s) { status = s; });
  EXPECT_EQ(status, -1) << "once the window shows, the error guard has it";
  EXPECT_EQ(reported, "start-up");
  // The handler refers to the local string above, so it is removed before that string goes away.
  setUncaughtErrorHandler({});
}

}  // namespace
}  // namespace vellisar
