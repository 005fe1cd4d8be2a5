/*
 * Checks the calls made before anyone has signed in: applying by mobile number, looking the number
 * up again, checking a subdomain and creating a team. None of the tests signs in; the service
 * answers through unsigned routes, and the requests are checked for the headers the client adds
 * itself. The other tests cover the answer to the domain check on failures, the encoding of
 * outside values, and a server that refuses connections.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/user/team.h"
#include "core/utils/md5.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

class WebApiSignupTest : public WebApiTest {
 protected:
  // Unsigned routes on the base host answered with `body`.
  void BaseReply(const std::string& method, const std::string& path, const Json& body) {
    // The reply is marked as unsigned because these requests are made without a session that could
    // sign them.
    Route(method, path, {{"unsigned", true}, {"body", body}});
  }
};

TEST_F(WebApiSignupTest, GetsCarryNoHeaderAndPostsOnlyTheContentType) {
  BaseReply("POST", "/api/apply/mobile", {{"code", 200}, {"data", "signup-1"}});
  BaseReply("GET", "/api/apply/mobile/signup-1", {{"code", 200}, {"data", {{"mobile", "138"}}}});
  BaseReply("POST", "/api/team", {{"code", 200}, {"data", Json::object()}});

  // Counter and text are shared by the calls below, so the count goes back to 0 before each new
  // call; otherwise the second completion would look like a double one.
  int calls = 0;
  std::string text;
  // Fits both the sign-up call, whose result is the data string itself, and the number lookup,
  // whose result is the "mobile" field of the data object.
  const auto capture = [&](bool success, const std::string& error, const std::string& result) {
    ++calls;
    EXPECT_TRUE(success) << error;
    text = result;
  };
  WebApi::Api()->PostApplySignupByMobile("138", "4321", capture);
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(text, "signup-1");

  calls = 0;
  WebApi::Api()->GetMobileNumberByToken("signup-1", capture);
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(text, "138");

  calls = 0;
  std::unique_ptr<Team> team;
  WebApi::Api()->PostCreateTeam(
      "newco", "owner", "pw", "New Co", "signup-1",
      [&](bool success, const std::string& error, std::unique_ptr<Team> created) {
        ++calls;
        EXPECT_TRUE(success) << error;
        team = std::move(created);
      });
  // The wait must come first, since `team` is filled in by the completion and is null until then.
  ASSERT_TRUE(CompletedOnce(calls));
  ASSERT_NE(team, nullptr) << "an empty data object still gives a team";
  EXPECT_EQ(team->id() + team->subdomain() + team->name(), "");

  const Json apply = RequestEvent("POST", "/api/apply/mobile");
  EXPECT_EQ(json::Text(apply, "body"), R"({"code": "4321", "mobile": "138"})");
  const Json create = RequestEvent("POST", "/api/team");
  // The password goes out as its MD5 hex digest, never as "pw" itself. As the body is compared as
  // text, the alphabetical key order matters here as well.
  EXPECT_EQ(json::Text(create, "body"), R"({"domain": "newco", "name": "owner", "password": ")" +
                                            Md5Hex("pw") +
                                            R"(", "team_name": "New Co", "token": "signup-1"})");
  for (const Json& post : {apply, create}) {
    EXPECT_EQ(json::Text(post, "host"), kBaseHost);
    // Exactly one header of the client's own is allowed, so an added signature or session header
    // would fail the test.
    EXPECT_EQ(OwnHeaderNames(post), std::vector<std::string>{"Content-type"});
    EXPECT_EQ(HeaderValues(post, "Content-type"), std::vector<std::string>{"application/json"});
  }
  // A GET has no body, so it does not even carry the content type.
  const Json get = RequestEvent("GET", "/api/apply/mobile/signup-1");
  EXPECT_TRUE(OwnHeaderNames(get).empty());
}

// On failure the flag is true whatever the data says: with code 404 and data false the caller
// still gets taken = true. A caller that looks only at the flag will therefore not treat an
// unchecked name as free.
TEST_F(WebApiSignupTest, DomainCheckSaysTakenOnEveryFailure) {
  // Only a JSON true means taken; the number 1 counts as a successful answer of "free".
  const struct {
    const char* name;
    Json body;
    bool success;
    const char* error;
    bool taken;
  } cases[] = {
      {"free", {{"code", 200}, {"data", false}}, true, "", false},
      {"taken", {{"code", 200}, {"data", true}}, true, "", true},
      {"number is not true", {{"code", 200}, {"data", 1}}, true, "", false},
      {"unknown", {{"code", 404}, {"data", false}}, false, "NOT_FOUND", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    BaseReply("GET", "/api/team/domain/check", test.body);
    int calls = 0;
    WebApi::Api()->GetCheckDomainIsExist("newco",
                                         [&](bool success, const std::string& error, bool taken) {
                                           ++calls;
                                           EXPECT_EQ(success, test.success);
                                           EXPECT_EQ(error, test.error);
                                           EXPECT_EQ(taken, test.taken);
                                         });
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent("GET", "/api/team/domain/check?domain=newco");
    EXPECT_TRUE(OwnHeaderNames(request).empty());
  }
}

// A token can come from outside the program, so "a/b?c" has to stay one segment, "a%2Fb%3Fc", and
// a subdomain has to stay one query value.
TEST_F(WebApiSignupTest, TokensAndSubdomainsFromOutsideCannotChangeThePath) {
  BaseReply("GET", "/api/apply/mobile/a%2Fb%3Fc", {{"code", 200}, {"data", {{"mobile", "1"}}}});
  BaseReply("GET", "/api/team/domain/check", {{"code", 200}, {"data", false}});
  int calls = 0;
  WebApi::Api()->GetMobileNumberByToken(
      "a/b?c", [&](bool success, const std::string& error, const std::string& mobile) {
        ++calls;
        EXPECT_TRUE(success) << error;
        EXPECT_EQ(mobile, "1");
      });
  ASSERT_TRUE(CompletedOnce(calls));
  calls = 0;
  // The outcome is left unchecked, as only the target sent matters here. A raw "&" would have
  // added a second parameter named "admin".
  WebApi::Api()->GetCheckDomainIsExist("x&admin=1 #",
                                       [&](bool, const std::string&, bool) { ++calls; });
  ASSERT_TRUE(CompletedOnce(calls));
  // Looking the requests up by their exact encoded targets is the check; the events themselves are
  // not examined further.
  RequestEvent("GET", "/api/apply/mobile/a%2Fb%3Fc");
  RequestEvent("GET", "/api/team/domain/check?domain=x%26admin%3D1%20%23");
}

// No reply means no code to turn into a text, so the error comes from the transport. Its wording
// is not fixed, and the test asks only that there is some.
TEST_F(WebApiSignupTest, NoServerGivesTheTransportErrorAndTakenDomain) {
  // The refusal must be in force before the call is made, and it is asserted because the call
  // could otherwise get through to the service.
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "https"}}), "ok"));
  int calls = 0;
  WebApi::Api()->GetCheckDomainIsExist("newco",
                                       [&](bool success, const std::string& error, bool taken) {
                                         ++calls;
                                         EXPECT_FALSE(success);
                                         EXPECT_FALSE(error.empty()) << "the transport's text";
                                         EXPECT_TRUE(taken);
                                       });
  ASSERT_TRUE(CompletedOnce(calls));
}

}  // namespace
}  // namespace brixo::test
