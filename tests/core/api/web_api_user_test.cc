/*
 * Covers the WebApi calls about users: member lists, single users, presence, existence checks,
 * invitations, robot menus, avatar upload and phone binding. Each test signs in, scripts a route,
 * starts the call and waits for its completion to run once before it compares results or looks up
 * the recorded request. Tables of cases share one loop, and a closing round often repeats the call
 * with a refused reply or refused connections. The neutral values a failure must give differ
 * between calls, so they are spelled out in each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kMembersPath[] = "/api/team/members";
constexpr char kPresencePath[] = "/api/team/members/state";
constexpr char kAvatarPath[] = "/avatar/upload";

// Gives one entry per user in list order, with an empty string for a user without a uid, so that
// such users still count.
std::vector<std::string> Uids(const WebApi::Models<User>& users) {
  std::vector<std::string> uids;
  for (const auto& user : users) uids.push_back(user->uid());
  return uids;
}

class WebApiUserTest : public WebApiTest {};

TEST_F(WebApiUserTest, TeamMembersComeInThreeListsWithDetailsAsked) {
  SignIn();
  Reply("GET", kMembersPath,
        {{"code", 200},
         {"data",
          {{"new", {{{"uid", "a"}}, {{"uid", "b"}}, "not an object"}},
           {"updated", {{{"uid", "c"}}}}}}});
  struct {
    int calls = 0;
    bool success = false;
    std::vector<std::string> fresh, updated;
    // Starts at 99 so that the 0 expected later can only come from the completion; the reply has
    // no deleted list at all.
    size_t deleted = 99;
  } out;
  WebApi::Api()->GetTeamMembers(
      0, [&](bool success, const std::string& error, WebApi::Models<User> fresh,
             WebApi::Models<User> updated, WebApi::Models<User> deleted) {
        ++out.calls;
        out.success = success;
        EXPECT_EQ(error, "");
        out.fresh = Uids(fresh);
        out.updated = Uids(updated);
        out.deleted = deleted.size();
      });
  ASSERT_TRUE(CompletedOnce(out.calls));
  const Json request = RequestEvent("GET", "/api/team/members?timestamp=0&has_details=1");
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  EXPECT_TRUE(out.success);
  // The entry that is plain text is not skipped: it becomes a user with an empty uid, so three
  // entries give three users.
  EXPECT_EQ(out.fresh, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(out.updated, std::vector<std::string>{"c"});
  EXPECT_EQ(out.deleted, 0u);

  Reply("GET", kMembersPath, {{"code", 1005}, {"data", {{"new", {{{"uid", "a"}}}}}}});
  // Also sets calls back to 0, which CompletedOnce needs to count the second call on its own.
  out = {};
  WebApi::Api()->GetTeamMembers(
      -42, [&](bool success, const std::string& error, WebApi::Models<User> fresh,
               WebApi::Models<User> updated, WebApi::Models<User> deleted) {
        ++out.calls;
        out.success = success;
        EXPECT_EQ(error, "PERMISSION_DENIED");
        EXPECT_TRUE(fresh.empty() && updated.empty() && deleted.empty());
      });
  ASSERT_TRUE(CompletedOnce(out.calls));
  EXPECT_FALSE(out.success);
  RequestEvent("GET", "/api/team/members?timestamp=-42&has_details=1");
}

TEST_F(WebApiUserTest, OneUserIsTheWholeDataOfEitherAddress) {
  SignIn();
  Reply("GET", "/api/users/u2/basic", {{"code", 200}, {"data", {{"uid", "u2"}, {"name", "bo"}}}});
  Reply("GET", "/api/team/members/u3", {{"code", 404}, {"data", {{"uid", "u3"}}}});
  std::vector<std::string> outcomes;
  // Packs an outcome into one string: success as 1 or 0, the error text, a bar, then uid/name or
  // null. A found user gives "1|u2/bo", a refused one "0NOT_FOUND|null". The second reply does
  // hold a user, so null shows that a failure hands over none.
  const auto record = [&](bool success, const std::string& error, std::unique_ptr<User> user) {
    outcomes.push_back(std::to_string(success) + error + "|" +
                       (user ? user->uid() + "/" + user->username() : "null"));
  };
  WebApi::Api()->GetUserInfo("u2", record);
  // Waits for the first outcome before the second call starts, which fixes the order of the two
  // strings.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return outcomes.size() == 1; }, Scaled(kExpectedWait)));
  WebApi::Api()->GetTeamMemberByUid("u3", record);
  ASSERT_TRUE(MainQueue::RunUntil([&] { return outcomes.size() == 2; }, Scaled(kExpectedWait)));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"1|u2/bo", "0NOT_FOUND|null"}));
}

TEST_F(WebApiUserTest, PresenceKeepsTheFirstStateOfAUserAndPassesUnknownStates) {
  SignIn();
  // User a is listed with state 1 and then 3, and keeps 1. State 7 has no name but is passed on as
  // it is. The text "2" is not a number, so c counts as offline. Data that is an object instead of
  // an array is still a success, with an empty map.
  const struct {
    const char* name;
    Json data;
    WebApi::PresenceMap expected;
  } cases[] = {
      {"repeated and unknown",
       Json::array({{{"uid", "a"}, {"state", 1}},
                    {{"uid", "a"}, {"state", 3}},
                    {{"uid", "b"}, {"state", 7}},
                    {{"uid", "c"}, {"state", "2"}}}),
       {{"a", User::kStatusOnline}, {"b", User::Status{7}}, {"c", User::kStatusOffline}}},
      {"not an array", {{"uid", "a"}, {"state", 1}}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Reply("GET", kPresencePath, {{"code", 200}, {"data", test.data}});
    int calls = 0;
    WebApi::Api()->GetUsersPresence(
        [&](bool success, const std::string& error, WebApi::PresenceMap presence) {
          ++calls;
          EXPECT_TRUE(success) << error;
          EXPECT_EQ(presence, test.expected);
        });
    ASSERT_TRUE(CompletedOnce(calls));
  }
}

TEST_F(WebApiUserTest, ExistenceChecksReadABooleanAndSayTakenOnEveryFailure) {
  SignIn();
  // On every failure exists is true, so a name that could not be checked is not offered as free. A
  // successful reply whose data is the number 1 is read as false, since only a real boolean
  // counts.
  const struct {
    const char* name;
    Json route;
    bool success;
    std::string error;
    bool exists;
  } replies[] = {
      {"free", {{"body", {{"code", 200}, {"data", false}}}}, true, "", false},
      {"taken", {{"body", {{"code", 200}, {"data", true}}}}, true, "", true},
      {"not a boolean", {{"body", {{"code", 200}, {"data", 1}}}}, true, "", false},
      {"reply code", {{"body", {{"code", 1000}, {"data", false}}}}, false, "USER_NOT_EXISTS", true},
      {"HTTP error",
       {{"status", 500}, {"body", {{"code", 200}, {"data", false}}}},
       false,
       "",
       true},
      // Last: a "raw" reply stays on the route.
      {"not JSON", {{"raw", "<html>"}}, false, "UNKNOWN ERROR 0", true},
  };
  const struct {
    const char* name;
    std::string path;
    std::function<void(WebApi::ExistsCompletion)> call;
  } checks[] = {
      {"user name", "/api/user/name/check",
       [](WebApi::ExistsCompletion done) { WebApi::Api()->GetCheckUserIsExist("ann", done); }},
      {"e-mail or mobile", "/api/user/email/or/mobile/check",
       [](WebApi::ExistsCompletion done) {
         WebApi::Api()->GetCheckEmailOrMobileIsExist("ann@acme.test", done);
       }},
      {"phone", "/api/user/mobile/check",
       [](WebApi::ExistsCompletion done) { WebApi::Api()->GetCheckPhoneNumber("138", done); }},
  };
  // Three checks with six replies each make 18 rounds. Each check has its own path, so the raw
  // reply left on one route does not reach the next check.
  for (const auto& check : checks) {
    for (const auto& reply : replies) {
      SCOPED_TRACE(std::string(check.name) + ": " + reply.name);
      Route("GET", check.path, reply.route);
      int calls = 0;
      check.call([&](bool success, const std::string& error, bool exists) {
        ++calls;
        EXPECT_EQ(success, reply.success);
        EXPECT_EQ(error, reply.error);
        EXPECT_EQ(exists, reply.exists);
      });
      ASSERT_TRUE(CompletedOnce(calls));
    }
  }
  EXPECT_TRUE(RequestEvent("GET", "/api/user/name/check?name=ann").is_object());
  // The @ of the address must arrive as %40 in the query.
  EXPECT_TRUE(RequestEvent("GET", "/api/user/email/or/mobile/check?emailOrMobile=ann%40acme.test")
                  .is_object());

  // Comes after all rounds that need an answer, as connections fail from here on.
  RefuseConnections();
  int calls = 0;
  WebApi::Api()->GetCheckUserIsExist("ann",
                                     [&](bool success, const std::string& error, bool exists) {
                                       ++calls;
                                       EXPECT_FALSE(success);
                                       // The wording is left open; it only has to be there, unlike
                                       // after an HTTP error, where the text is empty.
                                       EXPECT_NE(error, "");
                                       EXPECT_TRUE(exists);
                                     });
  ASSERT_TRUE(CompletedOnce(calls));
}

TEST_F(WebApiUserTest, InvitationJoinsTheAddressesAndReportsTheCode) {
  SignIn();
  // Addresses are joined with a comma and no space. An empty list still sends a request, with an
  // empty text for the members. The refused case shows that the reply code reaches the caller next
  // to its error text.
  const struct {
    const char* name;
    std::vector<std::string> emails;
    int code;
    const char* body;
    std::string error;
  } cases[] = {
      {"none", {}, 200, R"({"members": ""})", ""},
      {"two", {"a@x.test", "b@x.test"}, 200, R"({"members": "a@x.test,b@x.test"})", ""},
      {"refused", {"a@x.test"}, 1005, R"({"members": "a@x.test"})", "PERMISSION_DENIED"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Reply("PUT", "/api/team/invite", {{"code", test.code}});
    int calls = 0;
    WebApi::Api()->PutInviteMembersByEmails(
        test.emails, [&](bool success, long long code, const std::string& error) {
          ++calls;
          EXPECT_EQ(success, test.code == 200);
          EXPECT_EQ(code, test.code);
          EXPECT_EQ(error, test.error);
        });
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent("PUT", "/api/team/invite");
    EXPECT_EQ(json::Text(request, "body"), test.body);
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }

  RefuseConnections();
  int calls = 0;
  WebApi::Api()->PutInviteMembersByEmails(
      {"a@x.test"}, [&](bool success, long long code, const std::string& error) {
        ++calls;
        EXPECT_FALSE(success);
        // No reply means no code, so 0 is passed and the error text alone tells what happened.
        EXPECT_EQ(code, 0);
        EXPECT_NE(error, "");
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

TEST_F(WebApiUserTest, RobotMenusTakeOwnerAndServiceFromTheReply) {
  SignIn();
  // The entries differ in their optional fields: the first has a position, the second a parent,
  // the third neither. None names an owner or a service, so those can only come from the data
  // around the list.
  const Json menus = Json::array({{{"id", "m1"}, {"name", "One"}, {"pos", 1}},
                                  {{"id", "m2"}, {"name", "Two"}, {"parent_id", "m1"}},
                                  {{"id", "m3"}, {"name", "Three"}}});
  // Owner is the uid of the data and service is the _id of its service object. Without a uid the
  // owner is empty, as in "m1//svc-1". A missing service, or menus that are not an array, gives an
  // empty list and still counts as success.
  const struct {
    const char* name;
    Json data;
    std::vector<std::string> expected;  // id/owner/service per entry
  } cases[] = {
      {"three menus",
       {{"uid", "bot-9"}, {"service", {{"_id", "svc-1"}, {"menus", menus}}}},
       {"m1/bot-9/svc-1", "m2/bot-9/svc-1", "m3/bot-9/svc-1"}},
      {"no uid", {{"service", {{"_id", "svc-1"}, {"menus", {menus[0]}}}}}, {"m1//svc-1"}},
      {"no service", {{"uid", "bot-9"}}, {}},
      {"menus not an array", {{"service", {{"_id", "s"}, {"menus", {{"id", "m1"}}}}}}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Reply("GET", "/api/users/bot-1/basic", {{"code", 200}, {"data", test.data}});
    int calls = 0;
    WebApi::Api()->GetRobotMenus(
        "bot-1", [&](bool success, const std::string& error, std::vector<Menu> entries) {
          ++calls;
          EXPECT_TRUE(success) << error;
          std::vector<std::string> seen;
          for (const Menu& menu : entries) {
            seen.push_back(menu.id() + "/" + menu.owner_uid() + "/" + menu.service_id());
          }
          EXPECT_EQ(seen, test.expected);
        });
    ASSERT_TRUE(CompletedOnce(calls));
  }

  // Reuses the data that gave three menus above, so the code alone makes the difference.
  Reply("GET", "/api/users/bot-1/basic", {{"code", 404}, {"data", cases[0].data}});
  int calls = 0;
  WebApi::Api()->GetRobotMenus(
      "bot-1", [&](bool success, const std::string& error, std::vector<Menu> entries) {
        ++calls;
        EXPECT_FALSE(success);
        EXPECT_EQ(error, "NOT_FOUND");
        EXPECT_TRUE(entries.empty());
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

// Builds the expected multipart body by hand, independently of the code under test. The order of
// the parts is fixed: x and y as 0, width and height both from the one size, then the picture
// under a constant file name. Lines end in \r\n, and the last boundary is closed by two more
// dashes.
std::string AvatarForm(const std::string& boundary, const std::string& size,
                       const std::string& content_type, const std::string& picture) {
  // The empty line, made by \r\n\r\n, separates the headers of a part from its value.
  const auto part = [&boundary](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
  };
  return part("x", "0") + part("y", "0") + part("width", size) + part("height", size) + "--" +
         boundary +
         "\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"image_name\"\r\n"
         "Content-Type: " +
         content_type + "\r\n\r\n" + picture + "\r\n--" + boundary + "--\r\n";
}

TEST_F(WebApiUserTest, AvatarFormArrivesByteExactAtTheFileBox) {
  SignIn();
  // The length is given because the picture holds a zero byte; without it the string would end
  // after five of its ten bytes. The line break and the dashes look like parts of a form boundary
  // and must still pass unchanged.
  const std::string picture("PNG\r\n\0\x01--x", 10);
  const struct {
    const char* name;
    std::string extension;
    double size;
    bool german;
    std::string size_text;
    std::string content_type;
  } cases[] = {
      {"no extension", "", 120, false, "120.000000", "image/png"},
      {"jpeg", "jpeg", 120, false, "120.000000", "image/jpeg"},
      {"German locale", "png", 64.5, true, "64.500000", "image/png"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Lives until the end of the round, so the form is built while the German locale is in force.
    // That locale writes a decimal comma, yet 64.5 must be sent as 64.500000.
    std::unique_ptr<ScopedGermanLocale> locale;
    if (test.german) {
      locale = std::make_unique<ScopedGermanLocale>();
      ASSERT_TRUE(locale->ok());
    }
    int calls = 0;
    std::string key;
    WebApi::Api()->PostUploadUserAvatar(
        std::vector<uint8_t>(picture.begin(), picture.end()), test.extension, test.size,
        [&](bool success, const std::string& reply_key, const std::string& error) {
          ++calls;
          EXPECT_TRUE(success);
          EXPECT_EQ(error, "");
          key = reply_key;
        });
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(key.size(), 24u) << key;

    const Json request = RequestEvent("POST", kAvatarPath);
    // The boundary is known only from the request itself, so it is read there first and then used
    // to build the expected body.
    const std::string boundary = FormBoundaryOf(request);
    EXPECT_EQ(boundary.size(), 32u) << boundary;
    const std::string expected = AvatarForm(boundary, test.size_text, test.content_type, picture);
    EXPECT_EQ(json::Text(request, "host"), kBoxHost);
    EXPECT_EQ(json::Text(request, "body"), expected);
    // Counts every byte of the form, including those after the zero byte in the picture.
    EXPECT_EQ(HeaderValues(request, "Content-Length"),
              std::vector<std::string>{std::to_string(expected.size())});
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }

  Reply("POST", kAvatarPath, {{"code", 1005}, {"data", {{"key", "k"}}}});
  int calls = 0;
  WebApi::Api()->PostUploadUserAvatar(
      {1, 2, 3}, "", 1, [&](bool success, const std::string& key, const std::string& error) {
        ++calls;
        EXPECT_FALSE(success);
        // The refused reply does carry a key, which must not reach the caller.
        EXPECT_EQ(key, "");
        EXPECT_EQ(error, "PERMISSION_DENIED");
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

TEST_F(WebApiUserTest, PhoneBindingLogsTheReplyBody) {
  SignIn();
  // A raw route fixes the exact bytes of the reply, spaces included, because the log line is
  // compared as text.
  Route("PUT", "/api/user/mobile", {{"raw", R"({"code": 200, "data": null})"}});
  // Set up before the call so that the line is caught when the reply arrives.
  LogCapture capture;
  int calls = 0;
  WebApi::Api()->PutBindPhoneNumber("+86 138", "5678", [&](bool success, const std::string& error) {
    ++calls;
    EXPECT_TRUE(success) << error;
  });
  ASSERT_TRUE(CompletedOnce(calls));
  const auto lines = capture.lines();
  // Wants exactly one line at info level; the space after the closing brace belongs to the logged
  // text.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       std::make_pair(LogLevel::kInfo,
                                      std::string(R"(response = {"code": 200, "data": null} )"))),
            1);
}

}  // namespace
}  // namespace brixo::test
