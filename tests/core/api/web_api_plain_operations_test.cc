/*
 * Runs the calls of WebApi that report just success and an error text, and the ids and values that
 * end up in request paths and queries. One table pairs a call with the exact method, target and
 * body it must send; two tests walk that table, one with a reply code of 200 and one with 201. A
 * third test has its own table of ids holding URL syntax. Each pass sets the reply first, then
 * makes the call, waits for its completion and, where the request matters, looks up what the
 * service received.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

// An operation that reads no data, with the request it must send.
struct PlainOperation {
  const char* name;
  std::function<void(WebApiCompletion)> call;
  const char* method;
  // The target as sent, with ids already percent-encoded; it serves both to set the reply and to
  // find the request afterwards.
  std::string target;
  // Compared as text and not as parsed JSON, so key order and spacing count: keys stand in
  // alphabetical order, with a space after each colon and comma. An empty string means the request
  // must carry no body.
  std::string body;
};

// Built anew for each test, after SignIn(). The lambdas copy the api pointer, so they stay usable
// once this function has returned.
std::vector<PlainOperation> PlainOperations() {
  WebApi* api = WebApi::Api();
  return {
      {"profile", [api](auto done) { api->PutUser("Ann \"A\"", "CTO", done); }, "PUT",
       "/api/user/personal", R"({"display_name": "Ann \"A\"", "title": "CTO"})"},
      {"add user", [api](auto done) { api->PostAddUser("ann", "pw 1&2", "ann@acme.test", done); },
       "POST", "/api/team/user",
       R"({"emailOrMobile": "ann@acme.test", "name": "ann", "password": "pw 1&2"})"},
      {"menu action", [api](auto done) { api->PostMenuAction("svc-1", "m2", done); }, "POST",
       "/api/services/svc-1/menu/trigger", R"({"menu_id": "m2"})"},
      {"set avatar", [api](auto done) { api->PutSetUserAvatar("key-1", done); }, "PUT",
       "/api/user/avatar", R"({"avatar": "key-1"})"},
      {"bind phone", [api](auto done) { api->PutBindPhoneNumber("+86 138", "5678", done); }, "PUT",
       "/api/user/mobile", R"({"code": "5678", "mobile": "+86 138"})"},
      {"join", [api](auto done) { api->PutJoinChannel("c1", done); }, "PUT",
       "/api/channels/c1/join", ""},
      {"invite one user", [api](auto done) { api->PutInviteToChannel("c1", "u1", done); }, "PUT",
       "/api/channels/c1/invite", R"({"uid": "u1"})"},
      {"invite a list of one",
       [api](auto done) { api->PutInviteToChannel("c1", std::vector<std::string>{"u1"}, done); },
       "PUT", "/api/channels/c1/invite", R"({"uid": "u1"})"},
      {"invite a list of two",
       [api](auto done) {
         // The list length picks the key: {"u1"} goes out as "uid" with a plain string, just like
         // the single-id overload, while {"u1", "u2"} goes out as "uids" with an array.
         api->PutInviteToChannel("c1", std::vector<std::string>{"u1", "u2"}, done);
       },
       "PUT", "/api/channels/c1/invite", R"({"uids": ["u1", "u2"]})"},
      {"leave", [api](auto done) { api->PutLeaveChannel("c1", done); }, "PUT",
       "/api/channels/c1/leave", ""},
      {"archive", [api](auto done) { api->PutArchiveChannel("c1", done); }, "PUT",
       "/api/channels/c1/archive", ""},
      {"enable group", [api](auto done) { api->PutEnableGroup("g1", done); }, "PUT",
       "/api/channels/g1/active", ""},
      {"disable group", [api](auto done) { api->PutDisableGroup("g1", done); }, "PUT",
       "/api/channels/g1/disable", ""},
      {"star channel", [api](auto done) { api->PutStarChannel("c1", done); }, "PUT",
       "/api/channels/c1/star", ""},
      {"unstar channel", [api](auto done) { api->PutUnstarChannel("c1", done); }, "PUT",
       "/api/channels/c1/unstar", ""},
      {"delete channel", [api](auto done) { api->DeleteChannel("c1", done); }, "DELETE",
       "/api/channels/c1", ""},
      {"edit channel", [api](auto done) { api->PutEditChannel("c1", "n", "d", done); }, "PUT",
       "/api/channels/c1", R"({"desc": "d", "name": "n"})"},
      {"delete session", [api](auto done) { api->DeleteIM("s1", done); }, "DELETE",
       "/api/sessions/s1", ""},
      {"activate session", [api](auto done) { api->ActiveExistingIM("s1", done); }, "PUT",
       "/api/sessions/s1/active", ""},
      {"star session", [api](auto done) { api->PutStarIM("s1", done); }, "PUT",
       "/api/sessions/s1/star", ""},
      {"unstar session", [api](auto done) { api->PutUnstarIM("s1", done); }, "PUT",
       "/api/sessions/s1/unstar", ""},
  };
}

// The signature is checked for each row because the table mixes PUT, POST and DELETE, and requests
// with and without a body; a signature made for another method than the one sent would show up
// here.
TEST_F(WebApiTest, PlainOperationsAreSignedForTheMethodTheySend) {
  SignIn();
  for (const PlainOperation& operation : PlainOperations()) {
    SCOPED_TRACE(operation.name);
    // The reply must be in place before the call below, since the request may reach the service as
    // soon as the call is made.
    Reply(operation.method, operation.target, {{"code", 200}});
    int calls = 0;
    operation.call([&](bool success, const std::string& error) {
      ++calls;
      EXPECT_TRUE(success) << error;
      EXPECT_EQ(error, "");
    });
    // A fatal assertion: if the completion is missing, the test ends here instead of running the
    // remaining operations against a broken state.
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent(operation.method, operation.target);
    EXPECT_EQ(json::Text(request, "host"), kTeamHost);
    EXPECT_EQ(json::Text(request, "body"), operation.body);
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

// Success hangs on the code in the reply body being 200. A code of 201 is a failure even though it
// looks like an HTTP success, and as it has no text of its own the number goes into the message:
// "UNKNOWN ERROR 201".
TEST_F(WebApiTest, PlainOperationsFailWithTheReplyCodeText) {
  SignIn();
  for (const PlainOperation& operation : PlainOperations()) {
    SCOPED_TRACE(operation.name);
    Reply(operation.method, operation.target, {{"code", 201}});
    int calls = 0;
    operation.call([&](bool success, const std::string& error) {
      ++calls;
      EXPECT_FALSE(success);
      EXPECT_EQ(error, "UNKNOWN ERROR 201");
    });
    ASSERT_TRUE(CompletedOnce(calls));
  }
}

// An id is data, so its "/", "?" and "#" must arrive encoded: "a/b" has to stay one path segment,
// "a%2Fb", and not become two. The signature must hold for the encoded target too.
TEST_F(WebApiTest, IdsNamesAndNumbersCannotChangePathOrQuery) {
  SignIn();
  WebApi* api = WebApi::Api();
  // Calls that also return a result are adapted to the plain completion by an inner lambda that
  // drops the last argument. That lambda takes `done` by copy, because the outer lambda's
  // parameter is gone by the time the reply arrives.
  const struct {
    const char* name;
    std::function<void(WebApiCompletion)> call;
    const char* method;
    std::string target;
  } cases[] = {
      {"user info",
       [&](WebApiCompletion done) {
         api->GetUserInfo("a/b", [=](bool ok, const std::string& error, auto) { done(ok, error); });
       },
       "GET", "/api/users/a%2Fb/basic"},
      {"robot menus",
       [&](WebApiCompletion done) {
         // A raw "?" would start a query and a raw "#" would cut off the rest, "/basic" included;
         // encoded, "r?x=1#" becomes "r%3Fx%3D1%23".
         api->GetRobotMenus("r?x=1#", [=](bool ok, const std::string& e, auto) { done(ok, e); });
       },
       "GET", "/api/users/r%3Fx%3D1%23/basic"},
      {"member",
       [&](WebApiCompletion done) {
         // The two bytes of the UTF-8 character are encoded one by one as %C3%BC. The dots stay as
         // they are because they are only part of the segment; compare the id that is nothing but
         // "..".
         api->GetTeamMemberByUid("\xC3\xBC ..",
                                 [=](bool ok, const std::string& e, auto) { done(ok, e); });
       },
       "GET", "/api/team/members/%C3%BC%20.."},
      {"user name",
       [&](WebApiCompletion done) {
         // A raw "&" would end the value and start another parameter. The space becomes %20, not
         // "+".
         api->GetCheckUserIsExist("a b&c",
                                  [=](bool ok, const std::string& e, bool) { done(ok, e); });
       },
       "GET", "/api/user/name/check?name=a%20b%26c"},
      {"e-mail or mobile",
       [&](WebApiCompletion done) {
         // The "+" needs encoding because query readers commonly take a plain "+" for a space,
         // which would change the address being checked.
         api->GetCheckEmailOrMobileIsExist(
             "a+b@x.test", [=](bool ok, const std::string& e, bool) { done(ok, e); });
       },
       "GET", "/api/user/email/or/mobile/check?emailOrMobile=a%2Bb%40x.test"},
      {"phone",
       [&](WebApiCompletion done) {
         api->GetCheckPhoneNumber("+86 138",
                                  [=](bool ok, const std::string& e, bool) { done(ok, e); });
       },
       "GET", "/api/user/mobile/check?mobile=%2B86%20138"},
      {"service", [&](WebApiCompletion done) { api->PostMenuAction("s/1", "m?", done); }, "POST",
       "/api/services/s%2F1/menu/trigger"},
      {"channel", [&](WebApiCompletion done) { api->PutJoinChannel("c?1", done); }, "PUT",
       "/api/channels/c%3F1/join"},
      {"channel invite",
       [&](WebApiCompletion done) { api->PutInviteToChannel("../c", "u1", done); }, "PUT",
       "/api/channels/..%2Fc/invite"},
      {"session", [&](WebApiCompletion done) { api->DeleteIM("s#1", done); }, "DELETE",
       "/api/sessions/s%231"},
      {"channel \"..\"", [&](WebApiCompletion done) { api->DeleteChannel("..", done); }, "DELETE",
       "/api/channels/%2E%2E"},
      {"member \"..\"",
       [&](WebApiCompletion done) {
         // A segment that is exactly ".." means the parent directory, so here the dots themselves
         // are encoded as %2E%2E. Left plain, the path could be folded to "/api/team".
         api->GetTeamMemberByUid("..", [=](bool ok, const std::string& e, auto) { done(ok, e); });
       },
       "GET", "/api/team/members/%2E%2E"},
      {"user \".\"",
       [&](WebApiCompletion done) {
         // A lone "." names the current directory and could be dropped, turning the target into
         // "/api/users/basic".
         api->GetUserInfo(".", [=](bool ok, const std::string& error, auto) { done(ok, error); });
       },
       "GET", "/api/users/%2E/basic"},
      {"ordinary id", [&](WebApiCompletion done) { api->PutStarIM("5731a0f4-2b7f_4a.0~", done); },
       "PUT", "/api/sessions/5731a0f4-2b7f_4a.0~/star"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Replies are set by path alone, so the query is cut off:
    // "/api/user/name/check?name=a%20b%26c" gives "/api/user/name/check". A target without "?"
    // makes find() return npos, and substr() then keeps all of it. Question marks inside ids are
    // already %3F and do not cut anything.
    Reply(test.method, test.target.substr(0, test.target.find('?')), {{"code", 200}});
    int calls = 0;
    test.call([&](bool success, const std::string& error) {
      ++calls;
      EXPECT_TRUE(success) << error;
    });
    ASSERT_TRUE(CompletedOnce(calls));
    // The lookup uses the full target with its query, so the encoding of the value is checked here
    // and not by the reply path above.
    EXPECT_TRUE(json::Bool(RequestEvent(test.method, test.target), "signature_ok"));
  }
}

}  // namespace
}  // namespace brixo::test
