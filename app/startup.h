#pragma once
#include <exception>
#include <functional>
#include <string>

#include "app/settings_store.h"
#include "base/task.h"
#include "platform/crash_report_client.h"
#include "platform/package_info.h"
#include "toolkit/navigator.h"

namespace vellisar {

class UiBinding;

// What the start-up sequence works on; the library's entry point fills it with the real
// services, tests with fakes.
struct StartupSteps {
  std::function<void()> holdFirstFrame;
  std::function<void()> installUiTextTables;
  SettingsStore* settings = nullptr;
  PackageInfoReader readPackageInfo;
  CrashReportClient* crashReports = nullptr;
  std::string crashReportEndpoint;
  std::function<Task<void>()> appRunner;
};

// The start-up sequence, each step finished before the next: hold the first frame, install
// the UI text tables, load the settings, detect a test installation, make the release name,
// then start crash reporting around the application runner.
Task<void> appMain(StartupSteps steps);

// The application runner's steps: the card art and the sounds are started and not awaited,
// then the root is attached.
struct AppRunnerSteps {
  std::function<void()> loadCardArt = [] {};
  std::function<void()> preloadSounds = [] {};
  std::function<void()> attachAppRoot;
};
Task<void> appRunner(AppRunnerSteps steps);

// Registers the fonts, installs the theme and attaches a new AppRoot over `settings` and
// `routes` to the binding's view; route changes become breadcrumbs of `crashReports`.
void attachAppRoot(UiBinding& binding, SettingsStore& settings, Navigator::RouteTable routes,
                   CrashReportClient& crashReports);

// A start-up that failed: before the first frame was released it prints the error to stderr
// and ends the process with status 1 (through `exit`), rather than living on with a hidden
// window; afterwards the error goes to the error guard.
void handleStartupFailure(
    std::exception_ptr error,
    const std::function<void(int)>& exit = [](int status) { std::exit(status); });

// The whole start-up from the library's entry point, over the process-wide binding.
void startApplication(UiBinding& binding, Navigator::RouteTable routes, AppRunnerSteps runnerHooks);

}  // namespace vellisar
