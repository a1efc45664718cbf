/*
 * Checks what can be tested without a network: how endpoints are parsed, and that a client that
 * has not started keeps nothing. The first test runs a table of accepted and refused endpoints,
 * the second uses a client on a virtual scheduler.
 */
#include "platform/crash_report_client.h"

#include <gtest/gtest.h>

namespace vellisar {
namespace {

TEST(CrashReportEndpointTest, OnlyAWellFormedEndpointIsUsedAndPlainHttpOnlyOnLoopback) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string endpoint;
    std::optional<std::string> storeUrl;  // none: refused
  };
  // Most refused rows differ from the accepted https row in one part, so each points at one rule.
  // Dropping the key's first digit, for example, leaves 31 and moves the @ to index 31, where the
  // parser expects the last digit.
  const Case cases[] = {
      {"", std::nullopt},
      {"https://" + key + "@reports.example.org/42", "https://reports.example.org/api/42/store/"},
      {"http://" + key + "@127.0.0.1:8123/7", "http://127.0.0.1:8123/api/7/store/"},
      {"http://" + key + "@reports.example.org/42", std::nullopt},
      {"https://0123456789ABCDEF0123456789abcdef@reports.example.org/42", std::nullopt},
      {"https://" + key.substr(1) + "@reports.example.org/42", std::nullopt},
      {"https://" + key + "@reports.example.org/", std::nullopt},
      {"https://" + key + "@reports.example.org/42?x=1", std::nullopt},
      {"ftp://" + key + "@reports.example.org/42", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.storeUrl) {
      const auto endpoint = parseCrashReportEndpoint(c.endpoint);
      EXPECT_EQ(endpoint.storeUrl, *c.storeUrl) << c.endpoint;
      EXPECT_EQ(endpoint.publicKey, key) << c.endpoint;
    } else {
      EXPECT_THROW(parseCrashReportEndpoint(c.endpoint), CrashReportError) << c.endpoint;
    }
  }
}

TEST(CrashReportClientTest, NothingIsKeptBeforeTheStartAndAFailedStartInstallsNothing) {
  VirtualScheduler scheduler;
  CrashReportClient client(scheduler);
  client.addBreadcrumb({"navigation", "/ > /options"});
  client.captureException(std::make_exception_ptr(std::runtime_error("boom")), "test");
  EXPECT_TRUE(client.breadcrumbs().empty());
  EXPECT_EQ(client.pendingEvents(), 0u);
  // Default options have an empty endpoint, whose own exception type derives from
  // CrashReportError.
  EXPECT_THROW(client.start(CrashReportOptions{}), CrashReportError);
  EXPECT_FALSE(client.started());
}

}  // namespace
}  // namespace vellisar
