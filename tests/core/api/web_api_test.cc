/*
 * Runs the startup-data, permission, client-version and SMS-code calls of WebApi against scripted
 * replies. A test sets a route, starts the call with a completion that counts its runs and stores
 * or checks its arguments, and waits with CompletedOnce before it reads any result. Most of the
 * cases concern what a caller gets when a reply is refused, malformed or incomplete, and which
 * host a request goes to. Completions write to locals of the test, so the wait must come before
 * those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channel/channel.h"
#include "core/chat/message.h"
#include "core/im/im.h"
#include "core/service/service.h"
#include "core/user/user.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kMiscPath[] = "/api/mobile/team/misc";

// Holds what one startup-data completion received, with models reduced to their ids so that lists
// compare as plain strings. The defaults of the numbers equal the neutral values expected after a
// failure, so calls has to be checked first: without it, a completion that never ran would look
// like a failed one.
struct MiscOutcome {
  int calls = 0;
  bool success = false;
  long long code = 0;
  long long permission = 0;
  long long timestamp = 0;
  std::vector<std::string> new_members, updated_members, deleted_members;
  std::vector<std::string> services, channels, sessions, messages;
  UnreadMessageMap unread;
  std::string error;
};

// Keeps the order and any repeats of the models, so comparing the result also checks the order.
// Each pointer is dereferenced, so a null model is not allowed.
template <typename Model, typename Id>
std::vector<std::string> Ids(const WebApi::Models<Model>& models, Id id) {
  std::vector<std::string> ids;
  for (const auto& model : models) ids.push_back(id(*model));
  return ids;
}

// The returned completion keeps the raw pointer and writes through it later, so out must live
// until the completion has run.
WebApi::MiscInitDataCompletion Capture(MiscOutcome* out) {
  return
      [out](bool success, long long code, long long permission, long long timestamp,
            WebApi::Models<User> new_members, WebApi::Models<User> updated_members,
            WebApi::Models<User> deleted_members, WebApi::Models<Service> services,
            WebApi::Models<Channel> channels, WebApi::Models<IM> sessions,
            WebApi::Models<Message> messages, UnreadMessageMap unread, const std::string& error) {
        EXPECT_TRUE(MainQueue::IsMainThread());
        // Counted instead of set as a flag, so that a second run of the completion can be told
        // from the first.
        ++out->calls;
        out->success = success;
        out->code = code;
        out->permission = permission;
        out->timestamp = timestamp;
        const auto uid = [](const User& user) { return user.uid(); };
        out->new_members = Ids(new_members, uid);
        out->updated_members = Ids(updated_members, uid);
        out->deleted_members = Ids(deleted_members, uid);
        out->services = Ids(services, [](const Service& service) { return service.id(); });
        out->channels = Ids(channels, [](const Channel& channel) { return channel.id(); });
        out->sessions = Ids(sessions, [](const IM& im) { return im.id(); });
        out->messages = Ids(messages, [](const Message& message) { return message.messageID; });
        out->unread = std::move(unread);
        out->error = error;
      };
}

TEST_F(WebApiTest, StartupDataReadsEveryListInOrder) {
  SignIn();
  Reply("GET", kMiscPath,
        {{"code", 200},
         {"data",
          {{"permission", 0x4002},
           // Past 2038.
           {"timestamp", 4102444800LL},
           {"members",
            {{"new", {{{"uid", "n1"}}, {{"uid", "n2"}}}},
             {"updated", {{{"uid", "p1"}}}},
             {"deleted", Json::array()}}},
           {"services", {{{"service_id", "s1"}}}},
           {"channels", {{{"_id", "c2"}}, {{"_id", "c1"}}}},
           {"sessions", {{{"_id", "i1"}}}},
           {"messages",
            {{{"messages", {MessageJson("a"), MessageJson("b")}}},
             {{"messages", {MessageJson("c")}}}}},
           {"unread",
            {{{"ref_id", "c1"}, {"show", 1}, {"unread", 5}},
             {{"ref_id", "c2"}, {"show", 0}, {"unread", 2}},
             {{"ref_id", "c1"}, {"show", 9}, {"unread", 9}}}}}}});

  MiscOutcome out;
  WebApi::Api()->GetMiscInitData(1234567, 99, Capture(&out));
  ASSERT_TRUE(CompletedOnce(out.calls));

  EXPECT_TRUE(out.success);
  EXPECT_EQ(out.code, 200);
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.permission, 0x4002);
  // 4102444800 is above 2147483647, the largest signed 32-bit number, so a narrowing anywhere on
  // the way would change it.
  EXPECT_EQ(out.timestamp, 4102444800LL);
  EXPECT_EQ(out.new_members, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(out.updated_members, std::vector<std::string>{"p1"});
  EXPECT_TRUE(out.deleted_members.empty());
  EXPECT_EQ(out.services, std::vector<std::string>{"s1"});
  // The reply lists c2 before c1, so a result sorted by id would fail here.
  EXPECT_EQ(out.channels, (std::vector<std::string>{"c2", "c1"}));
  EXPECT_EQ(out.sessions, std::vector<std::string>{"i1"});
  // The reply holds two groups, one with a and b and one with c; they arrive as one flat list in
  // reply order.
  EXPECT_EQ(out.messages, (std::vector<std::string>{"a", "b", "c"}));
  // Three unread entries name only two channels. The first entry for c1 wins, so its 1 and 5 stay
  // and the later 9 and 9 are dropped.
  ASSERT_EQ(out.unread.size(), 2u);
  EXPECT_EQ(out.unread["c1"].show, 1);
  EXPECT_EQ(out.unread["c1"].unread, 5);
  EXPECT_EQ(out.unread["c2"].unread, 2);

  // The time stamp and count are not sent.
  const Json request = RequestEvent("GET", kMiscPath);
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  EXPECT_EQ(json::Text(request, "body"), "");
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
}

TEST_F(WebApiTest, StartupDataFailuresPassNeutralResults) {
  SignIn();
  // The code is read as a number and cut, not rounded: 1005.9 gives 1005. The text "200" is not
  // taken as a number and gives 0, the same as a missing code or a body that is not JSON, and 0 is
  // a failure. With an HTTP error the status becomes the code and the error text stays empty.
  const struct {
    const char* name;
    Json route;
    long long code;
    const char* error;
  } cases[] = {
      {"refused",
       {{"body", {{"code", 1005}, {"data", {{"permission", 2}}}}}},
       1005,
       "PERMISSION_DENIED"},
      {"fractional code", {{"body", {{"code", 1005.9}}}}, 1005, "PERMISSION_DENIED"},
      {"code as text",
       {{"body", {{"code", "200"}, {"data", {{"permission", 2}}}}}},
       0,
       "UNKNOWN ERROR 0"},
      {"no code", {{"body", {{"data", {{"permission", 2}}}}}}, 0, "UNKNOWN ERROR 0"},
      {"not JSON", {{"raw", "<html>"}}, 0, "UNKNOWN ERROR 0"},
      {"HTTP error", {{"status", 503}, {"raw", "busy"}}, 503, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Route("GET", kMiscPath, test.route);
    MiscOutcome out;
    WebApi::Api()->GetMiscInitData(0, 10, Capture(&out));
    ASSERT_TRUE(CompletedOnce(out.calls));
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.code, test.code);
    EXPECT_EQ(out.error, test.error);
    // Three of the replies carry a permission of 2, so a 0 here shows that the data of a failed
    // reply is not passed on.
    EXPECT_EQ(out.permission, 0);
    EXPECT_EQ(out.timestamp, 0);
    EXPECT_TRUE(out.new_members.empty() && out.channels.empty() && out.messages.empty());
    EXPECT_TRUE(out.unread.empty());
  }
}

// SignIn is left out on purpose. Both calls must then fail without sending a request, and still
// report through the main queue like any other outcome. The failure marks differ: the startup data
// gives -1 as its code, the permission call gives -1 as the permission.
TEST_F(WebApiTest, TeamHostOperationsWithoutASessionFailOnTheMainQueue) {
  MiscOutcome out;
  WebApi::Api()->GetMiscInitData(0, 10, Capture(&out));
  int calls = 0;
  WebApi::Api()->GetPermisson([&](bool success, const std::string& error, long long permission) {
    ++calls;
    EXPECT_FALSE(success);
    EXPECT_EQ(error, "not signed in");
    EXPECT_EQ(permission, -1);
  });
  // Checked before anything waits, since CompletedOnce below is what gives the completions their
  // chance to run.
  EXPECT_EQ(out.calls + calls, 0) << "completions never run inside the call";
  ASSERT_TRUE(CompletedOnce(out.calls));
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(out.code, -1);
  EXPECT_EQ(out.error, "not signed in");
  EXPECT_TRUE(RequestEvents().empty());
}

TEST_F(WebApiTest, PermissionIsTheDataNumber) {
  SignIn();
  // A success without data means permission 0, while a refusal gives -1 even though its data holds
  // 2. Callers can so tell "no permissions" from "not known".
  const struct {
    Json body;
    bool success;
    long long permission;
  } cases[] = {
      {{{"code", 200}}, true, 0},
      {{{"code", 200}, {"data", 0x4002}}, true, 0x4002},
      {{{"code", 404}, {"data", 2}}, false, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.body.dump());
    Reply("GET", "/api/team/permission", test.body);
    int calls = 0;
    WebApi::Api()->GetPermisson([&](bool success, const std::string& error, long long permission) {
      ++calls;
      EXPECT_EQ(success, test.success);
      EXPECT_EQ(error, test.success ? "" : "NOT_FOUND");
      EXPECT_EQ(permission, test.permission);
    });
    ASSERT_TRUE(CompletedOnce(calls));
  }
}

TEST_F(WebApiTest, ClientVersionIsAskedUnsignedAtTheBaseHost) {
  struct Version {
    bool success = false;
    long long code = 0, version_code = 0, type = 0;
    std::string name, desc, path, error;
    bool type_is_zero = false;
  };
  // The inner completion refers to calls and out, so ask must wait before it returns. The braces
  // fill Version in the order its members are declared, with type right after version_code and
  // type_is_zero last, which is not the order of the completion's parameters; moving a member
  // means changing this list. The whole struct is overwritten, so nothing from an earlier round
  // stays behind.
  const auto ask = [](Version* out) {
    int calls = 0;
    WebApi::Api()->GetClientVersion([&](bool success, long long code, long long version_code,
                                        const std::string& name, const std::string& desc,
                                        bool type_is_zero, long long type, const std::string& path,
                                        const std::string& error) {
      ++calls;
      *out = {success, code, version_code, type, name, desc, path, error, type_is_zero};
    });
    EXPECT_TRUE(CompletedOnce(calls));
  };
  const std::string path = "/api/mobile/version/check";
  Route("GET", path,
        {{"unsigned", true},
         {"body",
          {{"code", 200},
           {"data",
            {{"version_code", 7},
             {"version_name", "1.7"},
             {"desc", "new"},
             {"type", 0},
             {"path", "https://x/y"}}}}}});
  Version version;
  ask(&version);
  EXPECT_TRUE(version.success && version.type_is_zero);
  EXPECT_EQ(version.code, 200);
  EXPECT_EQ(version.version_code, 7);
  EXPECT_EQ(version.name + "|" + version.desc + "|" + version.path, "1.7|new|https://x/y");
  EXPECT_EQ(version.type, 0);
  const Json request = RequestEvent("GET", path + "?type=mac");
  EXPECT_EQ(json::Text(request, "host"), kBaseHost);
  // A signed request would carry further headers of its own; this one may have the content type
  // only, although the user is signed in or not makes no difference to the call.
  EXPECT_EQ(OwnHeaderNames(request), std::vector<std::string>{"Content-type"});

  Reply("GET", path, {{"code", 200}, {"data", {{"type", 1}}}});
  ask(&version);
  EXPECT_TRUE(version.success);
  EXPECT_FALSE(version.type_is_zero);
  EXPECT_EQ(version.type, 1);

  // The body claims code 200, but the HTTP status decides: the call fails with code 500.
  Route("GET", path, {{"status", 500}, {"raw", "{\"code\": 200}"}});
  ask(&version);
  EXPECT_FALSE(version.success);
  EXPECT_EQ(version.code, 500);
  EXPECT_EQ(version.version_code + version.type, 0);
  // type is 0 here as well, yet the flag stays false, so a failed check cannot pass for a reply
  // whose type is 0.
  EXPECT_FALSE(version.type_is_zero);
  EXPECT_EQ(version.name + version.desc + version.path + version.error, "");
}

TEST_F(WebApiTest, SmsCodeGoesToTheBaseHostBeforeATeamIsKnown) {
  SignIn();
  // The type picks the host: signup goes to the base host even though a session exists, and type 2
  // goes to the team host.
  const struct {
    SendSmsType type;
    const char* host;
    const char* body;
  } cases[] = {
      {kSendSmsTypeSignup, kBaseHost, R"({"mobile": "+86 138", "type": 1})"},
      {SendSmsType{2}, kTeamHost, R"({"mobile": "+86 138", "type": 2})"},
  };
  // One route serves both rounds; the host recorded with each request tells where it was sent.
  Route("POST", "/api/sms/security/code/send", {{"unsigned", true}, {"body", {{"code", 200}}}});
  for (const auto& test : cases) {
    int calls = 0;
    WebApi::Api()->PostSendSmsSecurityCode("+86 138", test.type,
                                           [&](bool success, const std::string& error) {
                                             ++calls;
                                             EXPECT_TRUE(success) << error;
                                           });
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent("POST", "/api/sms/security/code/send");
    EXPECT_EQ(json::Text(request, "host"), test.host);
    EXPECT_EQ(json::Text(request, "body"), test.body);
    EXPECT_EQ(OwnHeaderNames(request), std::vector<std::string>{"Content-type"});
  }
}

}  // namespace
}  // namespace brixo::test
