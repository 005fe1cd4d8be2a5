#include <gtest/gtest.h>

#include <string>

#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kPermissionPath[] = "/api/team/permission";

// A bad network or a broken server: every request still completes exactly
// once, on the main queue, and only a sound envelope with code 200 succeeds.
TEST_F(WebApiTest, EveryFaultCompletesOnceOnTheMainQueue) {
  SignIn();
  const Json envelope = {{"code", 200}, {"data", 0x4002}};
  const struct {
    const char* name;
    Json route;
    Json modes;  // set on the service before the request
    bool success;
    const char* error;  // checked when not null
  } cases[] = {
      {"slow chunks", {{"mode", "slow"}, {"body", envelope}}, {}, true, ""},
      {"reply never comes", {{"mode", "silent"}, {"body", envelope}}, {}, false, nullptr},
      {"cut mid-body", {{"mode", "cut"}, {"body", envelope}}, {}, false, nullptr},
      {"unknown code", {{"body", {{"code", 4242}, {"data", 1}}}}, {}, false, "UNKNOWN ERROR 4242"},
      // A raw reply stays on the route: the last case that is answered.
      {"500 with an HTML body",
       {{"status", 500},
        {"headers", {{"Content-Type", "text/html"}}},
        {"raw", "<html><body><h1>Internal Server Error</h1></body></html>"}},
       {},
       false,
       nullptr},
      {"connection refused",
       {{"body", envelope}},
       {{"accept", "refuse"}, {"port", "https"}},
       false,
       nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Only the reply that never comes runs into the time-out: a short one.
    const bool hangs = json::Text(test.route, "mode") == "silent";
    HttpClient::SharedClient()->set_timeout(hangs ? Scaled(std::chrono::seconds(2))
                                                  : Scaled(kExpectedWait));
    Json route = test.route;
    if (!route.contains("mode")) route["mode"] = "normal";
    Route("GET", kPermissionPath, route);
    if (!test.modes.empty()) {
      Json command = test.modes;
      command["op"] = "set";
      ASSERT_TRUE(json::Bool(service().Command(command), "ok"));
    }
    const auto [success, error, permission] =
        Await<WebApi::PermissionCompletion>([](auto done) { WebApi::Api()->GetPermisson(done); });
    EXPECT_EQ(success, test.success);
    EXPECT_EQ(permission, test.success ? 0x4002 : -1);
    if (test.error != nullptr) {
      EXPECT_EQ(error, test.error);
    }
  }
}

}  // namespace
}  // namespace brixo::test
