/*
 * Exercises the account calls against the local test service: sign-in, team lookup by subdomain,
 * first password and sign-out. Tests that need no session run without SignIn, since these calls
 * take the subdomain, and where needed the token, as arguments; the others sign in first. Replies
 * are set on a route, the call is started, and CompletedOnce runs the main queue until one
 * completion has arrived. Failures are told apart by number, so much of the checking is about
 * which code reaches the caller: the envelope's, the HTTP status or a fixed local value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/user/user.h"
#include "core/utils/clock.h"
#include "core/utils/md5.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kSignInPath[] = "/api/user/signin";
constexpr char kInitPasswordPath[] = "/api/user/password/init";

// What one sign-in completion delivered. The defaults hold until it runs, so calls has to be
// checked before the other fields mean anything.
struct LoginOutcome {
  int calls = 0;
  bool success = false;
  long long code = 0;
  std::unique_ptr<Token> token;
  std::unique_ptr<User> me;
};

// Returns a completion that writes into outcome and takes over the token and user. It keeps the
// bare pointer, so outcome must live until the completion has run. Counting runs, not just noting
// one, lets CompletedOnce catch a second call.
WebApi::LoginCompletion Capture(LoginOutcome* outcome) {
  return [outcome](bool success, long long code, std::unique_ptr<Token> token,
                   std::unique_ptr<User> me) {
    EXPECT_TRUE(MainQueue::IsMainThread());
    ++outcome->calls;
    outcome->success = success;
    outcome->code = code;
    outcome->token = std::move(token);
    outcome->me = std::move(me);
  };
}

// Resets the clock source after each test, because a fixed time set in one test would otherwise
// carry over to the tests after it.
class WebApiLoginTest : public WebApiTest {
 protected:
  void TearDown() override {
    Clock::SetSource(nullptr);
    WebApiTest::TearDown();
  }
};

// Code 201 counts as success here just as 200 does in the table below.
TEST_F(WebApiLoginTest, SignInWithoutPasswordGivesTokenAndUserAndASignatureTheServiceAccepts) {
  // The clock gives milliseconds and the header carries whole seconds: 1700000000123 goes out as
  // "1700000000", with the last three digits dropped.
  Clock::SetSource([] { return int64_t{1700000000123}; });
  Reply("POST", kSignInPath,
        {{"code", 201},
         {"data",
          {{"uid", "u1"},
           {"token", "access-u1"},
           {"imToken", "xmpp-u1"},
           {"secret", "secret-u1"},
           {"name", "u"}}}});

  LoginOutcome outcome;
  // The empty password is still sent as a 32-digit value under its key, neither left out nor
  // passed on as an empty string.
  WebApi::Api()->PostLoginRequest("u", "", "t1", "acme", Capture(&outcome));
  ASSERT_TRUE(CompletedOnce(outcome.calls));

  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(outcome.code, 201);
  ASSERT_NE(outcome.token, nullptr);
  EXPECT_EQ(outcome.token->token(), "access-u1");
  EXPECT_EQ(outcome.token->secret(), "secret-u1");
  ASSERT_NE(outcome.me, nullptr);
  EXPECT_EQ(outcome.me->uid(), "u1");
  EXPECT_EQ(outcome.me->username(), "u");

  const Json request = RequestEvent("POST", kSignInPath);
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  EXPECT_EQ(json::Text(request, "body"),
            R"({"name": "u", "password": "d41d8cd98f00b204e9800998ecf8427e", "team_id": "t1"})");
  // There is no token before sign-in, so the header must be absent, yet the service still has to
  // accept the signature.
  EXPECT_TRUE(HeaderValues(request, "access-token").empty());
  EXPECT_EQ(HeaderValues(request, "timestamp"), std::vector<std::string>{"1700000000"});
  EXPECT_EQ(HeaderValues(request, "Content-type"), std::vector<std::string>{"application/json"});
  EXPECT_TRUE(json::Bool(request, "signature_ok")) << request.dump();
}

TEST_F(WebApiLoginTest, SignInPassesTheReplyCodeOrTheHttpStatus) {
  // The order matters. A raw reply stays on the route, so the cases with a body come first, and
  // refused connections stay refused, so that case is last. A reply that is not JSON but has
  // status 200 gives code 0, a 500 gives 500, and no connection at all gives -1.
  const struct {
    const char* name;
    Json route;  // null: connections refused
    bool success;
    long long code;
  } cases[] = {
      {"signed in", {{"body", {{"code", 200}, {"data", {{"uid", "u1"}}}}}}, true, 200},
      {"wrong password", {{"body", {{"code", 8000}}}}, false, 8000},
      {"server error", {{"status", 500}, {"raw", "oops"}}, false, 500},
      {"not JSON", {{"raw", "<html>"}}, false, 0},
      {"no server", nullptr, false, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A null route means that nothing will answer, so the service is told to refuse new
    // connections instead of getting a reply.
    if (test.route.is_null()) {
      ASSERT_TRUE(json::Bool(
          service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "https"}}), "ok"));
    } else {
      Route("POST", kSignInPath, test.route);
    }
    LoginOutcome outcome;
    WebApi::Api()->PostLoginRequest("u", "pw", "t1", "acme", Capture(&outcome));
    ASSERT_TRUE(CompletedOnce(outcome.calls));
    EXPECT_EQ(outcome.success, test.success);
    EXPECT_EQ(outcome.code, test.code);
    // Token and user come as a pair: both are set on success and both are null on failure.
    EXPECT_EQ(outcome.token != nullptr, test.success);
    EXPECT_EQ(outcome.me != nullptr, test.success);
  }
}

TEST_F(WebApiLoginTest, TeamLookupReadsTheTeamAndPassesTheCodeOnFailure) {
  // The lookup happens before anyone has signed in, so the route is marked as one that takes
  // unsigned requests.
  Route(
      "GET", "/api/team/lite",
      {{"unsigned", true},
       {"body", {{"code", 200}, {"data", {{"_id", "t1"}, {"name", "Acme"}, {"domain", "acme"}}}}}});
  int calls = 0;
  std::string id, name, domain;
  WebApi::Api()->GetTeamLiteBySubdomain(
      "acme", [&](bool success, long long code, const std::string& team_id,
                  const std::string& team_name, const std::string& subdomain) {
        ++calls;
        EXPECT_TRUE(success);
        EXPECT_EQ(code, 200);
        id = team_id, name = team_name, domain = subdomain;
      });
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(id + "|" + name + "|" + domain, "t1|Acme|acme");
  const Json request = RequestEvent("GET", "/api/team/lite");
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  // With the transport's own headers left out, only the content type remains: no access token,
  // timestamp or signature goes out.
  EXPECT_EQ(OwnHeaderNames(request), std::vector<std::string>{"Content-type"});

  // Reply merges into the route, so the unsigned mark set above still holds for this request.
  Reply("GET", "/api/team/lite", {{"code", 404}});
  calls = 0;
  WebApi::Api()->GetTeamLiteBySubdomain(
      "acme", [&](bool success, long long code, const std::string& team_id,
                  const std::string& team_name, const std::string& subdomain) {
        ++calls;
        EXPECT_FALSE(success);
        EXPECT_EQ(code, 404);
        // The joined text is empty only if all three strings are.
        EXPECT_EQ(team_id + team_name + subdomain, "");
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

// The subdomain becomes the first label of the host, as acme does in acme.brixo.test. Put in front
// of that suffix, "evil.example/x" would make evil.example the host and push the rest into the
// path. The 64 letters are one more than a DNS label may hold.
TEST_F(WebApiLoginTest, SubdomainsThatAreNotOneLabelReachNoServer) {
  const std::string subdomains[] = {"evil.example/x",     "a.b",     "a b", "",
                                    std::string(64, 'a'), "acme?x=1"};
  for (const std::string& subdomain : subdomains) {
    SCOPED_TRACE(subdomain);
    int calls = 0;
    WebApi::Api()->GetTeamLiteBySubdomain(
        subdomain, [&](bool success, long long code, const std::string& team_id,
                       const std::string& team_name, const std::string& domain) {
          ++calls;
          EXPECT_FALSE(success);
          EXPECT_EQ(code, -1);
          EXPECT_EQ(team_id + team_name + domain, "");
        });
    ASSERT_TRUE(CompletedOnce(calls));

    LoginOutcome outcome;
    WebApi::Api()->PostLoginRequest("u", "pw", "t1", subdomain, Capture(&outcome));
    ASSERT_TRUE(CompletedOnce(outcome.calls));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_EQ(outcome.token, nullptr);

    calls = 0;
    // The same bad subdomain gives 8013 here, but -1 from the lookup and from sign-in, so callers
    // cannot test for one shared value.
    WebApi::Api()->PutInitPassword("pw", subdomain, U1Token(), [&](bool success, long long code) {
      ++calls;
      EXPECT_FALSE(success);
      EXPECT_EQ(code, 8013);
    });
    ASSERT_TRUE(CompletedOnce(calls));
  }
  // Six subdomains with three calls each make eighteen calls, and the service must have seen none
  // of them.
  EXPECT_TRUE(RequestEvents().empty());
}

TEST_F(WebApiLoginTest, FirstPasswordWithTheSignInTokenNeedsNoSession) {
  Reply("PUT", kInitPasswordPath, {{"code", 200}});

  int calls = 0;
  // This overload has no token argument and relies on the current session. Without one it
  // completes with 8013 and sends nothing.
  WebApi::Api()->PutInitPassword("secret", [&](bool success, long long code) {
    ++calls;
    EXPECT_FALSE(success) << "no session is current";
    EXPECT_EQ(code, 8013);
  });
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_TRUE(RequestEvents().empty());

  calls = 0;
  // The token given here takes the place of a session, and the subdomain picks the host.
  WebApi::Api()->PutInitPassword("secret", "acme", U1Token(), [&](bool success, long long code) {
    ++calls;
    EXPECT_TRUE(success);
    EXPECT_EQ(code, 200);
  });
  ASSERT_TRUE(CompletedOnce(calls));
  const Json request = RequestEvent("PUT", kInitPasswordPath);
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  // The password goes out as its MD5 hex digest, not as the text typed.
  EXPECT_EQ(json::Text(request, "body"), R"({"password": ")" + Md5Hex("secret") + R"("})");
  EXPECT_TRUE(json::Bool(request, "signature_ok")) << request.dump();
}

// Unlike sign-in, which hands on the HTTP status, this call turns a 500 into 8013. A code from a
// readable envelope, such as 1003, is passed on unchanged. The raw case is last because a raw
// reply stays on the route.
TEST_F(WebApiLoginTest, FirstPasswordOfTheSessionPassesTheCodeOr8013) {
  SignIn();
  const struct {
    const char* name;
    Json route;
    bool success;
    long long code;
  } cases[] = {
      {"set", {{"body", {{"code", 200}}}}, true, 200},
      {"refused", {{"body", {{"code", 1003}}}}, false, 1003},
      {"no reply", {{"status", 500}, {"raw", ""}}, false, 8013},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Route("PUT", kInitPasswordPath, test.route);
    int calls = 0;
    WebApi::Api()->PutInitPassword("pw", [&](bool success, long long code) {
      ++calls;
      EXPECT_EQ(success, test.success);
      EXPECT_EQ(code, test.code);
    });
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent("PUT", kInitPasswordPath);
    EXPECT_EQ(json::Text(request, "body"), R"({"password": ")" + Md5Hex("pw") + R"("})");
  }
}

// The first call runs before SignIn and must fail with a local error text. The second one reaches
// the service and takes its text from the reply code.
TEST_F(WebApiLoginTest, SignOutReadsTheEnvelope) {
  int calls = 0;
  WebApi::Api()->PostLogoutRequest([&](bool success, const std::string& error) {
    ++calls;
    EXPECT_FALSE(success);
    EXPECT_EQ(error, "not signed in");
  });
  ASSERT_TRUE(CompletedOnce(calls));

  SignIn();
  // The 1004 is only the reply set here; the request itself is signed correctly, as the last check
  // shows.
  Reply("POST", "/api/user/signout", {{"code", 1004}});
  calls = 0;
  WebApi::Api()->PostLogoutRequest([&](bool success, const std::string& error) {
    ++calls;
    EXPECT_FALSE(success);
    EXPECT_EQ(error, "SIGNATURE_ERROR");
  });
  ASSERT_TRUE(CompletedOnce(calls));
  const Json request = RequestEvent("POST", "/api/user/signout");
  EXPECT_EQ(json::Text(request, "body"), "");
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
}

}  // namespace
}  // namespace brixo::test
