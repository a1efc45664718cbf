#pragma once
#include <atomic>

namespace vellisar {

// Whether crash reports and breadcrumbs may leave the machine. It follows the setting
// privacy_crash_reports (true by default) and is read afresh for every event; atomic because
// events may be raised off the main thread.
inline std::atomic<bool> crashReportConsent{true};

}  // namespace vellisar
