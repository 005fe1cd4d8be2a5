/*
 * Tests Auth in two parts: the shared slot that owns the installed Auth, and the sign-in, team
 * lookup and sign-out calls made through it. The slot tests work without the network fixture and
 * set or clear WebApiSetting themselves, since SharedAuth checks that these settings exist. The
 * request tests script a route, wait through Await and compare both the outcome and the recorded
 * request. Slot and settings outlive a single test, so the order of resets and purges matters.
 */
#include "core/auth/auth.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/web_api_setting.h"
#include "support/check_capture.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kSignInPath[] = "/api/user/signin";
constexpr char kTeamLitePath[] = "/api/team/lite";

// Adds one to the caller's counter when destroyed, which makes the slot's ownership visible. The
// counter must outlive the object.
class CountingAuth : public Auth {
 public:
  explicit CountingAuth(int* deletions) : deletions_(deletions) {}
  ~CountingAuth() override { ++*deletions_; }

 private:
  int* deletions_;
};

TEST(AuthSlotTest, InstallingTheInstalledFrontKeepsItAndPurgeDeletesItOnce) {
  WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "dev-1", "APPSTORE"));
  int deletions = 0;
  auto auth = std::make_shared<CountingAuth>(&deletions);
  Auth* const installed = auth.get();
  Auth::ResetSharedAuth(auth);
  // Installing the same object again must not release it. After the local pointer is dropped
  // below, the slot is the only owner, so a wrong release would show as a deletion.
  Auth::ResetSharedAuth(auth);
  auth.reset();
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(Auth::SharedAuth(), installed);

  Auth::PurgeSharedAuth();
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(Auth::SharedAuth(), nullptr);
  // Purging an empty slot does nothing, so the count stays at 1.
  Auth::PurgeSharedAuth();
  EXPECT_EQ(deletions, 1);

  Auth::ResetSharedAuth(std::make_shared<CountingAuth>(&deletions));
  // Installing null empties the slot like a purge and deletes the second object, which brings the
  // count to 2.
  Auth::ResetSharedAuth(nullptr);
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(Auth::SharedAuth(), nullptr);
}

TEST(AuthSlotTest, SharedAuthWithoutRequestSettingsIsAFailedCheck) {
  Auth::ResetSharedAuth(std::make_shared<Auth>());
  WebApiSetting::ResetInstance(nullptr);
  {
    // The failed check is recorded but does not stop the call, so the slot's content is still
    // returned. The inner scope ends this capture before the next one begins.
    CheckCapture checks;
    EXPECT_NE(Auth::SharedAuth(), nullptr) << "still the slot's content";
    EXPECT_EQ(checks.expressions(),
              std::vector<std::string>{"WebApiSetting::GetInstance() != nullptr"});
  }
  // A temporary is enough: Init puts the settings in WebApiSetting, not in the object, so the
  // other Auth in the slot now passes the check.
  Auth().Init("1", "SER", "APPSTORE");
  CheckCapture checks;
  EXPECT_NE(Auth::SharedAuth(), nullptr);
  EXPECT_TRUE(checks.failures().empty());
  Auth::PurgeSharedAuth();
}

class AuthTest : public WebApiTest {};

TEST_F(AuthTest, SignInCarriesTheSettingsOfInitAndPassesTheOutcomeThrough) {
  Auth auth;
  auth.Init("1", "SER", "APPSTORE");
  const Json data = {{"uid", "u1"}, {"token", "access-u1"}, {"secret", "secret-u1"}};
  // Code 201 counts as a success and comes with token and user. Code 8000 brings the same data,
  // but both pointers must be null. For an HTTP failure the status is passed as the code.
  const struct {
    const char* name;
    Json route;
    bool ok;
    long long code;
  } cases[] = {
      {"no password yet", {{"body", {{"code", 201}, {"data", data}}}}, true, 201},
      {"wrong password", {{"body", {{"code", 8000}, {"data", data}}}}, false, 8000},
      {"HTTP failure", {{"status", 503}, {"raw", "busy"}}, false, 503},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Route("POST", kSignInPath, test.route);
    auto [ok, code, token, me] = Await<WebApi::LoginCompletion>(
        [&](auto done) { auth.PostLoginRequest("ann", "pw", "t1", "acme", done); });
    EXPECT_EQ(ok, test.ok);
    EXPECT_EQ(code, test.code);
    ASSERT_EQ(token != nullptr, test.ok);
    ASSERT_EQ(me != nullptr, test.ok);
    if (test.ok) {
      EXPECT_EQ(token->token(), "access-u1");
      EXPECT_EQ(me->uid(), "u1");
    }
    const Json request = RequestEvent("POST", kSignInPath);
    EXPECT_EQ(json::Text(request, "host"), kTeamHost);
    EXPECT_EQ(HeaderValues(request, "client-version"), std::vector<std::string>{"1"});
    EXPECT_EQ(HeaderValues(request, "device-id"), std::vector<std::string>{"SER"});
    EXPECT_EQ(HeaderValues(request, "store-from"), std::vector<std::string>{"APPSTORE"});
    EXPECT_TRUE(json::Bool(request, "signature_ok")) << request.dump();
  }
}

TEST_F(AuthTest, TeamLookupGivesTheSameCodeForHttp404AndReplyCode404) {
  const Auth auth;
  Route(
      "GET", kTeamLitePath,
      {{"unsigned", true},
       {"body", {{"code", 200}, {"data", {{"_id", "t1"}, {"name", "Acme"}, {"domain", "acme"}}}}}});
  auto [ok, code, team_id, name, domain] =
      Await<WebApi::TeamLiteCompletion>([&](auto done) { auth.CheckTeamSubdomain("acme", done); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(code, 200);
  EXPECT_EQ(team_id + "|" + name + "|" + domain, "t1|Acme|acme");

  // The first reply has no JSON to read, so its 404 comes from the HTTP status; the second arrives
  // with status 200 and names 404 in its body. Callers see no difference.
  const Json not_found[] = {
      {{"status", 404}, {"raw", "no such host"}},
      {{"status", 200}, {"raw", R"({"code": 404})"}},
  };
  for (const Json& route : not_found) {
    SCOPED_TRACE(route.dump());
    Route("GET", kTeamLitePath, route);
    std::tie(ok, code, team_id, name, domain) = Await<WebApi::TeamLiteCompletion>(
        [&](auto done) { auth.CheckTeamSubdomain("acme", done); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, 404);
    EXPECT_EQ(team_id + name + domain, "");
  }
}

TEST_F(AuthTest, SignOutPassesTheReplyCodeText) {
  SignIn();
  Reply("POST", "/api/user/signout", {{"code", 1004}});
  // The Auth is a temporary that is gone before the completion runs, so the request must not
  // depend on it.
  const auto [ok, error] = Await<WebApiCompletion>([](auto done) { Auth().Logout(done); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "SIGNATURE_ERROR");
  EXPECT_TRUE(json::Bool(RequestEvent("POST", "/api/user/signout"), "signature_ok"));
}

}  // namespace
}  // namespace brixo::test
