/*
 * Tests the crash report options, filters and installer check, mostly with a real client posting
 * to an HTTP server inside the test process. Client and server share the default GLib main
 * context, so nothing is exchanged until a test pumps it; captureException alone only queues. The
 * server records the requests it gets, and the tests compare those records, the debug log or the
 * filters' results. Consent and isReleaseInstall are globals, so tests set them before relying on
 * them.
 */
#include "app/crash_reports.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/crash_report_consent.h"
#include "base/debug_log.h"
#include "base/errors.h"
#include "base/guard.h"
#include "testing/glib_task_runner.h"
#include "testing/task_runner.h"

namespace vellisar {
namespace {

// endpoint() puts it in the user part of the address, and the first test looks for it in the
// X-Vellisar-Auth header.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// A report service on the loopback interface: it answers 200, 500, or never.
class LoopbackReportServer {
 public:
  // With stall the request is recorded but left unanswered, so only the client's own timeout can
  // end the send.
  enum class Mode { accept, fail, stall };

  // Port 0 lets the system pick a free port, which is then read back from the server's URI. The
  // handler is registered without a path and so receives every request. If listening fails, the
  // test is marked as failed and port_ stays 0.
  explicit LoopbackReportServer(Mode mode) : mode_(mode) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &LoopbackReportServer::handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the URIs in it, so both are freed here.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackReportServer() {
    // Gives back the references that handle() took on stalled messages.
    for (auto* message : paused_) g_object_unref(message);
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string endpoint() const {
    return std::string("http://") + kKey + "@127.0.0.1:" + std::to_string(port_) + "/1";
  }
  // One received request, copied out of libsoup's message so that it can be examined after the
  // message is gone.
  struct Request {
    std::string method;
    std::string path;
    std::string auth;
    nlohmann::json body;
  };
  const std::vector<Request>& requests() const { return requests_; }

 private:
  // Static because libsoup takes a plain C callback; the object comes back through `data`. The
  // request is recorded before the mode is looked at, so failed and stalled requests are counted
  // too.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<LoopbackReportServer*>(data);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    const char* auth = soup_message_headers_get_one(
        soup_server_message_get_request_headers(message), "X-Vellisar-Auth");
    // The last argument turns off parse exceptions, which must not pass through libsoup's C
    // frames; a malformed body becomes a discarded JSON value instead. A missing header is stored
    // as an empty string.
    self->requests_.push_back(
        {soup_server_message_get_method(message), path, auth != nullptr ? auth : "",
         nlohmann::json::parse(std::string(body->data, body->length), nullptr, false)});
    if (self->mode_ == Mode::stall) {
      soup_server_message_pause(message);
      // The extra reference keeps the paused message alive until the destructor releases it.
      self->paused_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
      return;
    }
    soup_server_message_set_status(message, self->mode_ == Mode::accept ? 200 : 500, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, "{}", 2);
  }

  Mode mode_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::vector<Request> requests_;
  std::vector<SoupServerMessage*> paused_;
};

// Turns the main context without blocking, so the deadline is checked even when no event arrives;
// the half-millisecond sleep keeps the loop from spinning. The condition is tested first, so one
// that already holds succeeds without a turn. False means the limit passed.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(500);
  }
  return true;
}

class CrashReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crashReportConsent = true;
    setDebugLogEcho(false);
  }
  // Restores the process-wide state for the next test. The error handler is cleared because one
  // left behind could still reach a client that was local to the finished test.
  void TearDown() override {
    crashReportConsent = true;
    setDebugLogEcho(true);
    setUncaughtErrorHandler({});
  }
  // A fixture member, so it outlives the clients that the test bodies create with it.
  GlibScheduler scheduler_;
};

TEST_F(CrashReportsTest, OnePostCarriesReleaseEnvironmentErrorNewestBreadcrumbsAndNoUserButAnId) {
  LoopbackReportServer server(LoopbackReportServer::Mode::accept);
  CrashReportClient client(scheduler_);
  client.start(configureCrashReports("vellisar@0.1.0+7", server.endpoint()));
  // Steps 0 to 44 are 45 breadcrumbs for 40 places, so steps 0 to 4 fall out and step 5 becomes
  // the oldest. The "http" one added next is filtered and must not push out another: if it took a
  // place, the list would begin at step 6.
  for (int i = 0; i < 45; ++i) client.addBreadcrumb({"navigation", "step " + std::to_string(i)});
  client.addBreadcrumb({"http", "GET /secret"});
  client.setUser(nlohmann::json{{"id", "player-7"}, {"email", "p@example.org"}});
  client.captureException(std::make_exception_ptr(StateError("prompt answered twice")), "timer");

  // An event stays pending until its send has ended, so at zero the server has the whole request.
  ASSERT_TRUE(pumpUntil([&] { return client.pendingEvents() == 0; }));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/1/store/");
  EXPECT_NE(request.auth.find(kKey), std::string::npos);
  const auto& event = request.body;
  EXPECT_EQ(event["release"], "vellisar@0.1.0+7");
  EXPECT_EQ(event["environment"], "production");
  EXPECT_EQ(event["exception"]["values"][0]["value"], "prompt answered twice");
  EXPECT_EQ(event["exception"]["values"][0]["where"], "timer");
  ASSERT_EQ(event["breadcrumbs"].size(), 40u);
  EXPECT_EQ(event["breadcrumbs"][0]["message"], "step 5");
  EXPECT_EQ(event["breadcrumbs"][39]["message"], "step 44");
  EXPECT_EQ(event["user"], (nlohmann::json{{"id", "anonymous"}}));
}

TEST_F(CrashReportsTest, ConsentIsReadForEveryEventAndAgainWhenAQueuedOneIsSent) {
  LoopbackReportServer server(LoopbackReportServer::Mode::accept);
  CrashReportClient client(scheduler_);
  client.start(configureCrashReports("vellisar@1+1", server.endpoint()));
  auto error = [](const char* text) { return std::make_exception_ptr(std::runtime_error(text)); };

  crashReportConsent = false;
  client.addBreadcrumb({"navigation", "kept only with consent"});
  client.captureException(error("without consent"), "a");
  // Without consent the event is dropped at capture and never enters the queue; the breadcrumb is
  // not stored either.
  EXPECT_EQ(client.pendingEvents(), 0u);
  EXPECT_TRUE(client.breadcrumbs().empty());

  crashReportConsent = true;  // switched on in the settings: the next event goes
  client.captureException(error("first"), "a");
  client.captureException(error("queued"), "a");
  EXPECT_EQ(client.pendingEvents(), 2u);
  // The first event still arrives, while the second is filtered again when its turn comes and is
  // dropped. The "after" event then shows that a dropped event does not stop the queue.
  crashReportConsent = false;  // withdrawn while the second waits
  ASSERT_TRUE(pumpUntil([&] { return client.pendingEvents() == 0; }));
  crashReportConsent = true;
  client.captureException(error("after"), "a");
  ASSERT_TRUE(pumpUntil([&] { return client.pendingEvents() == 0; }));

  std::vector<std::string> sent;
  for (const auto& r : server.requests()) sent.push_back(r.body["exception"]["values"][0]["value"]);
  EXPECT_EQ(sent, (std::vector<std::string>{"first", "after"}));
}

TEST_F(CrashReportsTest, RefusingFailingAndStalledServersNeverBlockTheLoop) {
  struct Case {
    const char* name;
    std::optional<LoopbackReportServer::Mode> mode;  // none: nothing listens
    const char* logged;
  };
  const Case cases[] = {
      {"refused", std::nullopt, "crash reports: not sent"},
      {"500", LoopbackReportServer::Mode::fail, "not accepted, HTTP status 500"},
      {"stalled", LoopbackReportServer::Mode::stall, "crash reports: not sent"},
  };
  for (const auto& c : cases) {
    DebugLogCapture log;
    std::string endpoint;
    // Declared before the client, so it is destroyed after it; empty in the refused case.
    std::optional<LoopbackReportServer> server;
    if (c.mode) {
      server.emplace(*c.mode);
      endpoint = server->endpoint();
    } else {
      endpoint = LoopbackReportServer(LoopbackReportServer::Mode::accept).endpoint();  // freed
    }
    CrashReportClient client(scheduler_);
    auto options = configureCrashReports("vellisar@1+1", endpoint);
    // Ends the stalled case well within the 3 seconds checked below and the 5 seconds of
    // pumpUntil.
    options.sendTimeout = Millis(300);
    client.start(options);
    int ticks = 0;
    // An empty first timer gives `ticker` its type, so that the lambda below can assign to it.
    auto ticker = scheduler_.after(Millis(0), [] {});
    // Each tick arms the next one, so a blocked main loop shows as missing ticks.
    std::function<void()> tick = [&] {
      ++ticks;
      ticker = scheduler_.after(Millis(20), tick);
    };
    tick();
    const auto started = std::chrono::steady_clock::now();
    client.captureException(std::make_exception_ptr(std::runtime_error("x")), "a");
    EXPECT_EQ(client.pendingEvents(), 1u) << c.name << ": capturing returns before the send ends";
    EXPECT_TRUE(pumpUntil([&] { return client.pendingEvents() == 0; })) << c.name;
    // A send of 300 ms requires 1 + 300 / 40 = 8 ticks, where an undisturbed 20 ms timer gives
    // about 16; the 1 is the direct call of tick().
    const auto took = std::chrono::steady_clock::now() - started;
    // The pending timer refers to locals of this loop pass, so it must be cancelled before they
    // go.
    ticker.cancel();
    // A 20 ms timer kept firing all the while (at least every other one).
    EXPECT_GE(ticks, 1 + int(took / std::chrono::milliseconds(40))) << c.name;
    EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    EXPECT_TRUE(log.contains(c.logged)) << c.name;
  }
}

TEST_F(CrashReportsTest, ErrorsReachingTheGuardAreSentOnceTheRunnerRuns) {
  LoopbackReportServer server(LoopbackReportServer::Mode::accept);
  CrashReportClient client(scheduler_);
  client.start(configureCrashReports("vellisar@1+1", server.endpoint()));
  bool ran = false;
  testing::runTaskOnMainContext(client.runGuarded([&]() -> Task<void> {
    ran = true;
    co_return;
  }));
  EXPECT_TRUE(ran);
  // Thrown after the runner has finished: the guard must still lead to the client, and the
  // callback's name becomes the event's "where".
  guardCallback("frame callback", [] { throw std::runtime_error("late failure"); });
  ASSERT_TRUE(pumpUntil([&] { return server.requests().size() == 1; }));
  EXPECT_EQ(server.requests()[0].body["exception"]["values"][0]["where"], "frame callback");
}

TEST_F(CrashReportsTest, FiltersFollowTheConsentAndTheCategory) {
  struct Case {
    bool consent;
    std::optional<std::string> category;
    bool kept;
  };
  // "HTTP" is kept because categories are compared with case, and a breadcrumb without a category
  // passes when there is consent.
  const Case cases[] = {
      {true, "navigation", true}, {true, std::nullopt, true},   {true, "ui.input", false},
      {true, "user", false},      {true, "query", false},       {true, "http", false},
      {true, "HTTP", true},       {false, "navigation", false}, {false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    crashReportConsent = c.consent;
    const auto kept = filterBreadcrumb(Breadcrumb{c.category, "m"}, {});
    EXPECT_EQ(kept.has_value(), c.kept) << c.consent << " " << c.category.value_or("(none)");
  }
  crashReportConsent = true;
  // Consent is on here, so only the missing breadcrumb can cause the empty result.
  EXPECT_FALSE(filterBreadcrumb(std::nullopt, {}));

  CrashEvent withUser;
  withUser.user = nlohmann::json{{"id", "7"}, {"name", "Ann"}};
  // The filter works on its own copy, so `withUser` still has its user for the last check.
  EXPECT_EQ(filterCrashEvent(withUser, {})->user, (nlohmann::json{{"id", "anonymous"}}));
  EXPECT_FALSE(filterCrashEvent(CrashEvent{}, {})->user);
  crashReportConsent = false;
  EXPECT_FALSE(filterCrashEvent(withUser, {}));
}

TEST_F(CrashReportsTest, ReleaseNameAndInstallerFromThePackageInformation) {
  VirtualScheduler virtualTime;
  auto reader = [](std::optional<std::string> installer) -> PackageInfoReader {
    // The coroutine reads `installer` from the closure and not from its own frame, so the reader
    // must live until the task ends. The functions under test ensure this by taking it as a
    // by-value parameter.
    return [installer]() -> Task<PackageInfo> {
      co_return PackageInfo{"vellisar", "0.1.0", "7", installer};
    };
  };
  PackageInfoReader broken = []() -> Task<PackageInfo> {
    throw std::runtime_error("no package information");
    // Never reached, but it makes the lambda a coroutine, so the throw happens in the task's body
    // and not in the call that creates it.
    co_return PackageInfo{};
  };
  EXPECT_EQ(testing::runTask(crashReportRelease(reader(std::nullopt)), virtualTime),
            "vellisar@0.1.0+7");
  EXPECT_EQ(testing::runTask(crashReportRelease(broken), virtualTime), "vellisar@unknown");

  struct Case {
    std::optional<std::string> installer;
    bool release;
  };
  // The near misses show that the comparison is exact: another case or a longer id counts as a
  // release.
  const Case cases[] = {
      {std::nullopt, true},
      {"com.android.shell", false},
      {"com.apple.testflight", false},
      {"com.apple.simulator", false},
      {"COM.ANDROID.SHELL", true},
      {"com.android.vending", true},
      {"org.vellisar.test", false},
      {"org.vellisar.testing", true},
      {"", true},
  };
  for (const auto& c : cases) {
    // Preset to the opposite of the expected value, so the check passes only if detectTestInstall
    // really writes the flag.
    isReleaseInstall = !c.release;
    testing::runTask(detectTestInstall(reader(c.installer)), virtualTime);
    EXPECT_EQ(isReleaseInstall, c.release) << c.installer.value_or("(none)");
  }
  DebugLogCapture log;
  // Starts at false, so that the failed read has to set it to true.
  isReleaseInstall = false;
  testing::runTask(detectTestInstall(broken), virtualTime);
  EXPECT_TRUE(isReleaseInstall);
  EXPECT_TRUE(log.contains("[test-mode] could not identify the installer: no package information"));
}

}  // namespace
}  // namespace vellisar
