/*
 * Turns exceptions into events, queues them and posts them one by one through libsoup. Starting
 * parses the endpoint into a store address and key; before that, breadcrumbs and events are
 * dropped. A captured event gets the release, user and breadcrumbs of that moment, passes the hook
 * and joins the queue. The send loop takes the front event, asks the hook again and starts one
 * request, whose callback frees the slot and runs the loop again. A failed or refused report is
 * logged and not retried.
 */
#include "platform/crash_report_client.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"

namespace vellisar {

namespace {

double secondsNow() {
  using namespace std::chrono;
  // Fractional wall-clock seconds: 1500 ms after the epoch gives 1.5.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string randomEventId() {
  std::string id;
  // Eight hex digits and the terminating zero. Four zero-padded parts make the 32 digits of an id,
  // even when a random number is small.
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", g_random_int());
    id += part;
  }
  return id;
}

bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" ||
         host.rfind("127.", 0) == 0;
}

}  // namespace

CrashReportEndpoint parseCrashReportEndpoint(const std::string& endpoint) {
  if (endpoint.empty()) throw CrashReportEndpointMissing();
  const CrashReportError malformed("malformed crash-report endpoint");
  std::string_view rest = endpoint;
  std::string scheme;
  for (const char* s : {"https", "http"}) {
    const std::string prefix = std::string(s) + "://";
    if (rest.substr(0, prefix.size()) == prefix) {
      scheme = s;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (scheme.empty()) throw malformed;
  auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The size check comes first because it makes index 32, just after the key, readable. Upper-case
  // hex is refused as well.
  if (rest.size() < 33 || rest[32] != '@' ||
      !std::all_of(rest.begin(), rest.begin() + 32, isLowerHex)) {
    throw malformed;
  }
  const std::string key(rest.substr(0, 32));
  rest.remove_prefix(33);
  std::string host;
  // The bracketed address contains colons, so the search for the port's colon below would cut it
  // to a lone bracket.
  if (rest.substr(0, 5) == "[::1]") {
    host = "[::1]";
  } else {
    const size_t end = rest.find_first_of(":/");
    host = std::string(rest.substr(0, end));
    const bool hostChars = std::all_of(host.begin(), host.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
    if (host.empty() || !hostChars) throw malformed;
  }
  rest.remove_prefix(host.size());
  std::string port;
  if (!rest.empty() && rest[0] == ':') {
    const size_t end = rest.find('/');
    port = std::string(rest.substr(0, end));
    // `port` still includes its colon, so sizes 2 to 6 mean one to five digits: ":8123" has size
    // 5. Keeping the colon lets the address be joined without a special case for no port.
    if (port.size() < 2 || port.size() > 6 || !std::all_of(port.begin() + 1, port.end(), isDigit)) {
      throw malformed;
    }
    rest.remove_prefix(port.size());
  }
  // The rest must be a slash and at least one digit, up to the end. This refuses a missing
  // project, a trailing slash and a query.
  if (rest.size() < 2 || rest[0] != '/' || !std::all_of(rest.begin() + 1, rest.end(), isDigit)) {
    throw malformed;
  }
  const std::string project(rest.substr(1));
  if (scheme == "http" && !isLoopbackHost(host)) {
    throw CrashReportError("crash reports leave the machine only over https");
  }
  return {scheme + "://" + host + port + "/api/" + project + "/store/", key};
}

nlohmann::json CrashEvent::toJson() const {
  // Starts as an array so that an event without breadcrumbs gives [] and not null.
  nlohmann::json crumbs = nlohmann::json::array();
  for (const auto& b : breadcrumbs) {
    nlohmann::json crumb{{"timestamp", b.timestamp}, {"message", b.message}, {"level", b.level}};
    if (b.category) crumb["category"] = *b.category;
    crumbs.push_back(std::move(crumb));
  }
  nlohmann::json event{
      {"event_id", eventId},
      {"timestamp", timestamp},
      {"level", level},
      {"platform", "native"},
      {"release", release},
      {"environment", environment},
      {"exception",
       {{"values", nlohmann::json::array({{{"type", errorType},
                                           {"value", errorMessage},
                                           {"stacktrace", stackTrace},
                                           {"where", where}}})}}},
      {"breadcrumbs", std::move(crumbs)},
  };
  // The key is left out when there is no user, rather than written as null.
  if (user) event["user"] = *user;
  return event;
}

// State of one request, shared by the client and the pending callback so that it outlives
// whichever lets go first. It owns one reference each to the message and the cancellable.
struct CrashReportClient::Send {
  CrashReportClient* owner = nullptr;
  GCancellable* cancellable = nullptr;
  SoupMessage* message = nullptr;
  TimerHandle timeout;
  ~Send() {
    timeout.cancel();
    if (message != nullptr) g_object_unref(message);
    if (cancellable != nullptr) g_object_unref(cancellable);
  }
};

CrashReportClient::CrashReportClient(Scheduler& scheduler) : scheduler_(scheduler) {}

CrashReportClient::~CrashReportClient() {
  if (current_) {
    // Cancelling does not stop the callback from running. Clearing the owner first keeps it from
    // calling into the destroyed client.
    current_->owner = nullptr;
    g_cancellable_cancel(current_->cancellable);
  }
  if (session_ != nullptr) g_object_unref(static_cast<SoupSession*>(session_));
}

void CrashReportClient::start(CrashReportOptions options) {
  // Parsed before anything else changes: if this throws, the options, session and started flag
  // stay as they were.
  endpoint_ = parseCrashReportEndpoint(options.endpoint);
  options_ = std::move(options);
  if (session_ == nullptr) {
    session_ = soup_session_new_with_options("user-agent", "vellisar-crash-reports", nullptr);
  }
  started_ = true;
}

Task<void> CrashReportClient::runGuarded(std::function<Task<void>()> runner) {
  if (!started_) throw StateError("the crash-report client runs code only once started");
  setUncaughtErrorHandler([this](std::exception_ptr error, const std::string& where) {
    debugLog("Uncaught error in " + where + ": " + describeException(error));
    captureException(error, where);
  });
  std::exception_ptr failure;
  // Also covers a runner that throws before it returns its task.
  try {
    co_await runner();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    captureException(failure, "application runner");
    std::rethrow_exception(failure);
  }
}

void CrashReportClient::addBreadcrumb(Breadcrumb breadcrumb) {
  if (!started_) return;
  if (breadcrumb.timestamp == 0) breadcrumb.timestamp = secondsNow();
  std::optional<Breadcrumb> kept = std::move(breadcrumb);
  if (options_.beforeBreadcrumb) kept = options_.beforeBreadcrumb(std::move(kept), CrashHint{});
  // The hook drops a breadcrumb by returning nothing.
  if (!kept) return;
  breadcrumbs_.push_back(std::move(*kept));
  while (breadcrumbs_.size() > options_.maxBreadcrumbs) breadcrumbs_.pop_front();
}

// Throws the error again to find its type, so `error` must not be null. The most detailed handler
// comes first; an exception outside the standard hierarchy is reported as "unknown" with no
// message.
void CrashReportClient::captureException(std::exception_ptr error, const std::string& where) {
  CrashEvent event;
  event.where = where;
  try {
    std::rethrow_exception(error);
  } catch (const NamedException& e) {
    event.errorType = e.name();
    event.errorMessage = e.message();
    event.stackTrace = e.stackTrace();
  } catch (const std::exception& e) {
    event.errorType = "exception";
    event.errorMessage = e.what();
  } catch (...) {
    event.errorType = "unknown";
  }
  // Without a trace of its own, the error gets the stack of this call, not of the place that
  // threw.
  if (event.stackTrace.empty()) event.stackTrace = currentStackTrace();
  captureEvent(std::move(event), CrashHint{error});
}

void CrashReportClient::captureEvent(CrashEvent event, const CrashHint& hint) {
  if (!started_) return;
  if (event.eventId.empty()) event.eventId = randomEventId();
  if (event.timestamp == 0) event.timestamp = secondsNow();
  event.release = options_.release;
  event.environment = options_.environment;
  if (!event.user) event.user = user_;
  // A copy, so later breadcrumbs do not alter an event that is still waiting.
  event.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
  std::optional<CrashEvent> kept = std::move(event);
  if (options_.beforeSend) kept = options_.beforeSend(std::move(*kept), hint);
  if (!kept) return;
  queue_.push_back(std::move(*kept));
  // The event in flight has already left the queue and does not count: with a limit of 30, up to
  // 31 can be pending.
  while (queue_.size() > options_.maxQueuedEvents) {
    queue_.pop_front();
    debugLog("crash reports: queue full, the oldest event was dropped");
  }
  sendNext();
}

namespace {
void onSent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the heap-allocated pointer made in sendNext, which keeps the request state alive
  // until this callback returns, even if the client lets go of it.
  std::unique_ptr<std::shared_ptr<CrashReportClient::Send>> holder(
      static_cast<std::shared_ptr<CrashReportClient::Send>*>(data));
  guardCallback("crash report sent", [&] {
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    if (body != nullptr) g_bytes_unref(body);
    auto& send = **holder;
    // A timeout arrives here too, as a cancelled request. An HTTP refusal is not a GError, so the
    // status is checked separately.
    if (error != nullptr) {
      debugLog(std::string("crash reports: not sent: ") + error->message);
      g_error_free(error);
    } else {
      const guint status = soup_message_get_status(send.message);
      if (status < 200 || status >= 300) {
        debugLog("crash reports: not accepted, HTTP status " + std::to_string(status));
      }
    }
    if (send.owner != nullptr) send.owner->finishSendFromCallback();
  });
}
}  // namespace

void CrashReportClient::sendNext() {
  // Goes round again only for events that were dropped; starting a request sets the flag that ends
  // the loop.
  while (!inFlight_ && !queue_.empty()) {
    CrashEvent event = std::move(queue_.front());
    queue_.pop_front();
    // The consent may have been withdrawn while the event waited.
    std::optional<CrashEvent> kept = std::move(event);
    // The hint is empty this time, since the queue keeps the event but not its exception.
    if (options_.beforeSend) kept = options_.beforeSend(std::move(*kept), CrashHint{});
    if (!kept) continue;

    const std::string body = kept->toJson().dump();
    SoupMessage* message = soup_message_new(SOUP_METHOD_POST, endpoint_.storeUrl.c_str());
    if (message == nullptr) {
      debugLog("crash reports: the endpoint gives no usable address");
      continue;
    }
    const std::string auth = "Vellisar key=" + endpoint_.publicKey + ", version=1";
    soup_message_headers_replace(soup_message_get_request_headers(message), "X-Vellisar-Auth",
                                 auth.c_str());
    // The bytes are copied and the message takes its own reference, so `body` may go out of scope
    // while the request runs.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);

    auto send = std::make_shared<Send>();
    send->owner = this;
    send->cancellable = g_cancellable_new();
    send->message = message;
    // Weak, so that a waiting timer does not keep a finished request alive.
    std::weak_ptr<Send> weak = send;
    send->timeout = scheduler_.after(options_.sendTimeout, [weak] {
      if (auto s = weak.lock()) g_cancellable_cancel(s->cancellable);
    });
    current_ = send;
    inFlight_ = true;
    soup_session_send_and_read_async(static_cast<SoupSession*>(session_), message,
                                     G_PRIORITY_DEFAULT, send->cancellable, onSent,
                                     new std::shared_ptr<Send>(send));
  }
}

// The slot must be freed before sendNext, which would otherwise see a request in flight and leave
// the queue waiting.
void CrashReportClient::finishSendFromCallback() {
  current_.reset();
  inFlight_ = false;
  sendNext();
}

}  // namespace vellisar
