#pragma once
#include <functional>
#include <optional>
#include <string>

#include "base/task.h"
#include "platform/crash_report_client.h"
#include "platform/package_info.h"

namespace vellisar {

inline constexpr size_t kMaxCrashBreadcrumbs = 40;

// False only for an installation made by one of the test installers; read by the developer
// taps and the cheats panel.
inline bool isReleaseInstall = true;

// The installer id of a desktop test build (-DVELLISAR_INSTALLER_ID=org.vellisar.test); a
// release build sets no id.
inline constexpr const char* kDesktopTestInstallerId = "org.vellisar.test";

// True unless `installerId` is one of the test installers (exact comparison): the three of the
// mobile stores and the desktop's own; no id gives true.
bool isReleaseInstaller(const std::optional<std::string>& installerId);

// "vellisar@" + version + "+" + build number; "vellisar@unknown" when the package information
// cannot be read. Never fails.
Task<std::string> crashReportRelease(PackageInfoReader read);
// Sets isReleaseInstall from the package's installer id; a failure to read it logs and counts
// as a release installation.
Task<void> detectTestInstall(PackageInfoReader read);

// The client's options: the endpoint built in (or the one given, for tests), the release,
// "production", 40 breadcrumbs, no performance traces, and the two filters.
CrashReportOptions configureCrashReports(const std::string& release, std::string endpoint);
CrashReportOptions configureCrashReports(const std::string& release);

// Drops every event without consent; an event's user becomes {"id": "anonymous"}.
std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const CrashHint& hint);
// Drops every breadcrumb without consent, no breadcrumb, and those of the categories
// "ui.input", "user", "query" and "http".
std::optional<Breadcrumb> filterBreadcrumb(std::optional<Breadcrumb> breadcrumb,
                                           const CrashHint& hint);

// Sets the consent, then starts `client` with the options and runs `runner` inside it. When
// the client cannot start, logs why and runs `runner` without it.
Task<void> startCrashReporting(CrashReportClient& client, std::function<Task<void>()> runner,
                               bool consent, std::string release, std::string endpoint);

// The application's one client.
CrashReportClient& crashReportClient();

}  // namespace vellisar
