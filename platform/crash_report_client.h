#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/scheduler.h"
#include "base/task.h"

namespace vellisar {

// A crash-report client that cannot start (no endpoint, or one it cannot use).
class CrashReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The build has no endpoint: reports are off by choice, not by a failure.
class CrashReportEndpointMissing : public CrashReportError {
 public:
  CrashReportEndpointMissing() : CrashReportError("no crash-report endpoint was built in") {}
};

// A step the application took before an error, kept for the next event.
struct Breadcrumb {
  std::optional<std::string> category;
  std::string message;
  std::string level = "info";
  double timestamp = 0;  // seconds since the epoch
};

// One error as it is reported.
struct CrashEvent {
  std::string eventId;  // 32 lower-case hex digits
  double timestamp = 0;
  std::string level = "error";
  std::string errorType;
  std::string errorMessage;
  std::string stackTrace;
  std::string where;  // the callback or task the error left
  std::string release;
  std::string environment;
  std::optional<nlohmann::json> user;  // an object, or no user at all
  std::vector<Breadcrumb> breadcrumbs;

  nlohmann::json toJson() const;
};

// What the hooks may know beyond the event: the error itself, when there is one.
struct CrashHint {
  std::exception_ptr error;
};

struct CrashReportOptions {
  // https://<32 lower-case hex key>@<host>[:port]/<project number>; plain http only to a
  // loopback host (tests).
  std::string endpoint;
  std::string release;
  std::string environment;
  size_t maxBreadcrumbs = 100;
  // Performance traces are never recorded; kept for the record of the options.
  double tracesSampleRate = 0.0;
  std::function<std::optional<CrashEvent>(CrashEvent, const CrashHint&)> beforeSend;
  std::function<std::optional<Breadcrumb>(std::optional<Breadcrumb>, const CrashHint&)>
      beforeBreadcrumb;
  // A send that has not been answered by then is given up.
  Millis sendTimeout{5000};
  // Events waiting to be sent beyond this many drop the oldest.
  size_t maxQueuedEvents = 30;
};

// Where a parsed endpoint sends: the store address and the key it signs with.
struct CrashReportEndpoint {
  std::string storeUrl;
  std::string publicKey;
};
// Throws CrashReportError for an endpoint that is empty or malformed.
CrashReportEndpoint parseCrashReportEndpoint(const std::string& endpoint);

// Sends error events as JSON over HTTP (libsoup) on the main loop, one at a time, never
// blocking it. Only what passes beforeSend leaves the machine: it is asked when the error is
// captured and again just before the queued event is sent, so a consent withdrawn meanwhile
// holds. Nothing else is sent: no sessions, pings or device data.
class CrashReportClient {
 public:
  explicit CrashReportClient(Scheduler& scheduler);
  ~CrashReportClient();
  CrashReportClient(const CrashReportClient&) = delete;
  CrashReportClient& operator=(const CrashReportClient&) = delete;

  // Throws CrashReportError when the options' endpoint cannot be used; nothing is installed.
  void start(CrashReportOptions options);
  bool started() const { return started_; }
  // Once started: sends the errors that reach base/guard.h's handler from now on, and runs
  // `runner`; an error of the runner is captured and rethrown.
  Task<void> runGuarded(std::function<Task<void>()> runner);

  void addBreadcrumb(Breadcrumb breadcrumb);
  void setUser(std::optional<nlohmann::json> user) { user_ = std::move(user); }
  void captureException(std::exception_ptr error, const std::string& where);
  void captureEvent(CrashEvent event, const CrashHint& hint = {});

  // For tests: the breadcrumbs kept and the events waiting or in flight.
  const std::deque<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }
  size_t pendingEvents() const { return queue_.size() + (inFlight_ ? 1 : 0); }

  // The in-flight send's completion (from libsoup's callback).
  struct Send;
  void finishSendFromCallback();

 private:
  void sendNext();

  Scheduler& scheduler_;
  CrashReportOptions options_;
  CrashReportEndpoint endpoint_;
  bool started_ = false;
  std::optional<nlohmann::json> user_;
  std::deque<Breadcrumb> breadcrumbs_;
  std::deque<CrashEvent> queue_;
  bool inFlight_ = false;
  void* session_ = nullptr;  // SoupSession
  std::shared_ptr<Send> current_;
};

}  // namespace vellisar
