/*
 * Runs start-up as a chain of coroutines. startApplication binds the steps to the process-wide
 * services and spawns appMain, which holds the first frame, prepares texts and settings, and
 * passes the runner to crash reporting; the runner attaches the root widget. The frame is released
 * later, through the callback handed to AppRoot. An exception that escapes the chain ends in
 * handleStartupFailure, which chooses between exit and report by whether the frame is still held.
 */
#include "app/startup.h"

#include <gtkmm.h>

#include <cstdio>

#include "app/app_root.h"
#include "app/crash_reports.h"
#include "app/first_frame.h"
#include "base/guard.h"
#include "base/spawn.h"
#include "l10n/ui_text_table.h"
#include "platform/app_fonts.h"
#include "platform/package_info_values.h"

namespace vellisar {

Task<void> appMain(StartupSteps steps) {
  steps.holdFirstFrame();
  steps.installUiTextTables();
  co_await steps.settings->load();
  co_await detectTestInstall(steps.readPackageInfo);
  const std::string release = co_await crashReportRelease(steps.readPackageInfo);
  // The consent is read only here, after load() has finished, so the stored choice counts.
  co_await startCrashReporting(*steps.crashReports, steps.appRunner, steps.settings->crashReports(),
                               release, steps.crashReportEndpoint);
}

Task<void> appRunner(AppRunnerSteps steps) {
  steps.loadCardArt();
  steps.preloadSounds();
  steps.attachAppRoot();
  co_return;
}

void attachAppRoot(UiBinding& binding, SettingsStore& settings, Navigator::RouteTable routes,
                   CrashReportClient& crashReports) {
  registerAppFonts(binding.assetsDirectory() / "fonts");
  installAppTheme(Gdk::Screen::get_default());
  AppRootOptions options;
  options.routes = std::move(routes);
  options.splashIcon = binding.assetsDirectory() / "icon" / "vellisar_splash_icon.png";
  options.frames = &binding.frameCallbacks();
  options.releaseFirstFrame = [] { releaseFirstFrame(); };
  auto* root = Gtk::manage(new AppRoot(settings, std::move(options)));
  root->navigator().signalTopChanged().connect(
      [&crashReports](const std::string& from, const std::string& to) {
        // The first route has no predecessor: an empty from and "menu" give "menu", and the next
        // change gives "menu -> game". The client is captured by reference and must outlive the
        // navigator's signal.
        crashReports.addBreadcrumb({"navigation", from.empty() ? to : from + " -> " + to});
      });
  binding.attachRoot(*root);
}

void handleStartupFailure(std::exception_ptr error, const std::function<void(int)>& exit) {
  if (!firstFrameHeld()) {
    reportUncaughtError(error, "start-up");
    return;
  }
  std::fprintf(stderr, "vellisar: the start-up failed: %s\n", describeException(error).c_str());
  std::fflush(stderr);
  exit(1);
}

void startApplication(UiBinding& binding, Navigator::RouteTable routes,
                      AppRunnerSteps runnerHooks) {
  StartupSteps steps;
  steps.holdFirstFrame = [&binding] { holdFirstFrame(binding); };
  steps.installUiTextTables = [] { installUiTextTables(); };
  steps.settings = &SettingsStore::instance();
  steps.readPackageInfo = readPackageInfo;
  steps.crashReports = &crashReportClient();
  steps.crashReportEndpoint = kCrashReportEndpoint;
  // The hooks are copied into appRunner's closure and again on each call, so the routes sit behind
  // a shared pointer that all copies see. Attaching moves the table out, so the step can hand over
  // the routes only once.
  auto shared = std::make_shared<Navigator::RouteTable>(std::move(routes));
  runnerHooks.attachAppRoot = [&binding, shared] {
    attachAppRoot(binding, SettingsStore::instance(), std::move(*shared), crashReportClient());
  };
  steps.appRunner = [runnerHooks] { return appRunner(runnerHooks); };
  spawn(appMain(std::move(steps)), [](std::exception_ptr error) { handleStartupFailure(error); });
}

}  // namespace vellisar
