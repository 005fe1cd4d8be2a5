#ifndef BRIXO_TESTS_CORE_API_WEB_API_FIXTURE_H_
#define BRIXO_TESTS_CORE_API_WEB_API_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/web_api.h"
#include "core/director/director.h"
#include "core/network/http_client.h"
#include "core/user/token.h"
#include "core/utils/main_queue.h"
#include "core/utils/web_api_setting.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo::test {

// The local test service with request settings installed and no session;
// SignIn() makes user u1 of team "acme" (host acme.brixo.test) current.
class WebApiTest : public ServiceFixture {
 protected:
  static constexpr char kTeamHost[] = "acme.brixo.test";
  static constexpr char kBaseHost[] = "brixo.test";
  static constexpr char kBoxHost[] = "box.brixo.test";
  static constexpr std::chrono::seconds kHttpDefaultTimeout{30};

  void SetUp() override {
    ServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    HttpClient::SharedClient()->set_timeout(Scaled(kExpectedWait));
    HttpClient::SharedClient()->set_connect_timeout(Scaled(kExpectedWait));
    WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "dev-1", "APPSTORE"));
  }

  // Puts back the process-wide state SetUp changed, for the tests after.
  void TearDown() override {
    Director::ResetDefaultDirector(nullptr);
    WebApiSetting::ResetInstance(nullptr);
    HttpClient::SharedClient()->set_timeout(kHttpDefaultTimeout);
    HttpClient::SharedClient()->set_connect_timeout(kHttpDefaultTimeout);
    ServiceFixture::TearDown();
  }

  static Token U1Token() { return Token("u1", "access-u1", "xmpp-u1", "secret-u1"); }

  // What the session's start posts to the main queue runs before the test
  // goes on: a test that then holds the database waits on no start-up step.
  void SignIn() {
    InstallTestDirector(MakeTempDir("web_api"))->set_token(U1Token());
    MainQueue::RunUntilIdle();
  }

  // Adds the route, or merges `fields` into it ("status" 200 unless given).
  // A "raw" reply stays until another "raw" replaces it.
  void Route(const std::string& method, const std::string& path, Json fields) {
    fields["op"] = "route";
    fields["method"] = method;
    fields["path"] = path;
    if (!fields.contains("status")) fields["status"] = 200;
    ASSERT_TRUE(json::Bool(service().Command(fields), "ok")) << path;
  }

  void Reply(const std::string& method, const std::string& path, const Json& body) {
    Route(method, path, {{"body", body}});
  }

  Json RequestEvent(const std::string& method, const std::string& target) {
    const std::optional<Json> event = service().WaitEvent(IsRequest(method, target));
    EXPECT_TRUE(event.has_value()) << method << " " << target;
    return event.value_or(Json::object());
  }

  // Every request the service saw so far.
  std::vector<Json> RequestEvents() {
    std::vector<Json> requests;
    for (const Json& event : service().Events()) {
      if (json::Text(event, "event") == "request") requests.push_back(event);
    }
    return requests;
  }

  // Waits for a request of a "hold" route; returns its target.
  std::string WaitHeld() {
    const std::optional<Json> held = service().WaitEvent([](const Json& event) {
      return json::Text(event, "event") == "request" && json::Bool(event, "held");
    });
    EXPECT_TRUE(held.has_value());
    return held ? json::Text(*held, "target") : std::string();
  }

  void Release(const std::string& method, const std::string& path) {
    ASSERT_TRUE(json::Bool(
        service().Command({{"op", "release"}, {"method", method}, {"path", path}}), "ok"));
  }

  // New HTTPS connections fail from now on.
  void RefuseConnections() {
    ASSERT_TRUE(json::Bool(
        service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "https"}}), "ok"));
  }

  void AcceptConnections() {
    ASSERT_TRUE(json::Bool(
        service().Command({{"op", "set"}, {"accept", "normal"}, {"port", "https"}}), "ok"));
  }

  // Runs a (ok, error) operation to its single completion.
  template <typename Start>
  static std::pair<bool, std::string> Run(Start start) {
    int calls = 0;
    std::pair<bool, std::string> result;
    start([&](bool ok, const std::string& error) {
      ++calls;
      result = {ok, error};
    });
    EXPECT_TRUE(CompletedOnce(calls));
    return result;
  }

  // Runs the main queue until the completion ran, then drains it so that a
  // second call would show.
  static bool CompletedOnce(const int& calls) {
    const bool done = MainQueue::RunUntil([&calls] { return calls > 0; }, Scaled(kExpectedWait));
    MainQueue::RunUntilIdle();
    return done && calls == 1;
  }
};

// The values of every header of that name (any case), in arrival order.
// A message of the service as lists and pages carry it.
inline Json MessageJson(const std::string& id) {
  return {{"_id", id}, {"body", {{"content", id}}}};
}

inline std::vector<std::string> HeaderValues(const Json& request, const std::string& name) {
  std::vector<std::string> values;
  for (const Json& header : json::Array(request, "headers")) {
    const std::string key = json::AsText(header[0]);
    if (strcasecmp(key.c_str(), name.c_str()) == 0) values.push_back(json::AsText(header[1]));
  }
  return values;
}

// The boundary a multipart request's one content type names; "" for none.
inline std::string FormBoundaryOf(const Json& request) {
  static const std::string kPrefix = "multipart/form-data; boundary=";
  const std::vector<std::string> types = HeaderValues(request, "Content-type");
  if (types.size() != 1 || !types.front().starts_with(kPrefix)) return "";
  return types.front().substr(kPrefix.size());
}

// The names the client chose; the transport's own Host, Accept and
// Content-Length are left out.
inline std::vector<std::string> OwnHeaderNames(const Json& request) {
  std::vector<std::string> names;
  for (const Json& header : json::Array(request, "headers")) {
    const std::string key = json::AsText(header[0]);
    if (key != "Host" && key != "Accept" && key != "Content-Length") names.push_back(key);
  }
  return names;
}

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_API_WEB_API_FIXTURE_H_
