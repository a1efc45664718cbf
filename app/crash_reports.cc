/*
 * Decides what crash reports may leave the machine and runs the application inside the crash
 * client. startCrashReporting stores the consent, builds the options and starts the client, then
 * awaits the runner through it, or directly when the start threw. The options carry the two
 * filters, which read the shared crashReportConsent at each call, so a change of the setting acts
 * without a restart. Separately, two coroutines turn the package information into the release name
 * and the isReleaseInstall flag.
 */
#include "app/crash_reports.h"

#include "app/crash_report_consent.h"
#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"
#include "platform/package_info_values.h"

namespace vellisar {

bool isReleaseInstaller(const std::optional<std::string>& installerId) {
  if (!installerId) return true;
  for (const char* test : {"com.apple.testflight", "com.apple.simulator", "com.android.shell",
                           kDesktopTestInstallerId}) {
    if (*installerId == test) return false;
  }
  return true;
}

Task<std::string> crashReportRelease(PackageInfoReader read) {
  std::optional<PackageInfo> info;
  try {
    info = co_await read();
  } catch (...) {
  }
  if (!info) co_return "vellisar@unknown";
  co_return "vellisar@" + info->version + "+" + info->buildNumber;
}

Task<void> detectTestInstall(PackageInfoReader read) {
  std::optional<PackageInfo> info;
  std::string failure;
  try {
    info = co_await read();
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  if (!info) {
    debugLog("[test-mode] could not identify the installer: " + failure);
    // Written out although true is the default, because the flag is global and may hold false from
    // before.
    isReleaseInstall = true;
    co_return;
  }
  isReleaseInstall = isReleaseInstaller(info->installerId);
}

CrashReportOptions configureCrashReports(const std::string& release, std::string endpoint) {
  CrashReportOptions options;
  options.endpoint = std::move(endpoint);
  options.release = release;
  options.environment = "production";
  options.maxBreadcrumbs = kMaxCrashBreadcrumbs;
  options.tracesSampleRate = 0.0;
  options.beforeSend = filterCrashEvent;
  options.beforeBreadcrumb = filterBreadcrumb;
  return options;
}

CrashReportOptions configureCrashReports(const std::string& release) {
  return configureCrashReports(release, kCrashReportEndpoint);
}

std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const CrashHint&) {
  if (!crashReportConsent) return std::nullopt;
  // Replaces the whole object, so an e-mail or name in it is lost too; an event without a user
  // stays without one.
  if (event.user) event.user = nlohmann::json{{"id", "anonymous"}};
  return event;
}

std::optional<Breadcrumb> filterBreadcrumb(std::optional<Breadcrumb> breadcrumb, const CrashHint&) {
  if (!crashReportConsent || !breadcrumb) return std::nullopt;
  if (breadcrumb->category) {
    for (const char* dropped : {"ui.input", "user", "query", "http"}) {
      if (*breadcrumb->category == dropped) return std::nullopt;
    }
  }
  return breadcrumb;
}

Task<void> startCrashReporting(CrashReportClient& client, std::function<Task<void>()> runner,
                               bool consent, std::string release, std::string endpoint) {
  crashReportConsent = consent;
  // A handler cannot contain co_await, so the fallback run waits until after the try block. This
  // also keeps the runner's own exceptions from being logged as a failed start.
  bool started = false;
  try {
    client.start(configureCrashReports(release, std::move(endpoint)));
    started = true;
  } catch (const CrashReportEndpointMissing& e) {
    // A build without reports: one plain line, since a trace would read like a crash.
    debugLog(std::string("crash reporting unavailable: ") + e.what());
  } catch (...) {
    const auto error = std::current_exception();
    // Rethrown to find its type: a NamedException brings its own trace, anything else gets the
    // stack of this place.
    std::string trace;
    try {
      std::rethrow_exception(error);
    } catch (const NamedException& e) {
      trace = e.stackTrace();
    } catch (...) {
      trace = currentStackTrace();
    }
    debugLog("crash reporting unavailable: " + describeException(error) + "\n" + trace);
  }
  if (!started) {
    co_await runner();
    co_return;
  }
  co_await client.runGuarded(std::move(runner));
}

CrashReportClient& crashReportClient() {
  // Constructed before the client that is given it, and therefore destroyed after it.
  static GlibScheduler scheduler;
  static CrashReportClient client(scheduler);
  return client;
}

}  // namespace vellisar
