/*
 * Covers reading, counting, marking as read and posting messages against the local test service.
 * Each test signs in, sets a route and uses Await to turn the completion's arguments into a tuple
 * that is unpacked and checked. The recorded request is then compared down to its exact target or
 * body, since encoding and parameter order are part of what is checked. The replies include
 * missing fields, wrong types and refusals, to pin down the value a caller gets in each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/chat/message.h"
#include "support/log_capture.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

using MessagePage = Completed<WebApi::MessagePageCompletion>::Values;
using MessageList = Completed<WebApi::MessagesCompletion>::Values;

// Keeps the order of the list and gives "" for a message without an id, so one comparison checks
// count, order and gaps.
std::vector<std::string> MessageIds(const WebApi::Models<Message>& messages) {
  std::vector<std::string> ids;
  for (const auto& message : messages) ids.push_back(message->messageID);
  return ids;
}

// Channel type and page size are fixed, and show up in the request as ref_type=2 and size=20.
MessagePage GetPage(const std::string& conversation_id, const std::string& latest_id) {
  return Await<WebApi::MessagePageCompletion>([&](auto done) {
    WebApi::Api()->GetMessages(conversation_id, ChannelType::kIM, latest_id, 20, done);
  });
}

TEST_F(WebApiTest, MessagePageReadsMessagesLatestIdAndMore) {
  SignIn();
  Reply("GET", "/api/messages",
        {{"code", 200},
         {"data",
          {{"more", 1},
           {"latest_id", "m7"},
           // A non-object item still yields a message, with empty fields.
           {"messages", {MessageJson("m9"), MessageJson("m8"), 5}}}}});
  const auto [ok, error, messages, latest_id, more] = GetPage("c1", "m10");
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(MessageIds(messages), (std::vector<std::string>{"m9", "m8", ""}));
  EXPECT_EQ(messages[0]->text, "m9");
  EXPECT_EQ(latest_id, "m7");
  EXPECT_TRUE(more);
  // The four parameters are matched in this order, so reordering them in the client fails the
  // test.
  const Json request =
      RequestEvent("GET", "/api/messages?ref_id=c1&ref_type=2&latest_id=m10&size=20");
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
}

// Each id must stay one value: unencoded, the "&size=1" inside the first would add a second size
// parameter, and the "#" in the other would cut off the rest of the query.
TEST_F(WebApiTest, MessagePageIdsGoOutAsOneEncodedValueEach) {
  SignIn();
  Reply("GET", "/api/messages", {{"code", 200}, {"data", Json::object()}});
  const auto [ok, error, messages, latest_id, more] = GetPage("a&size=1/..", "m 1#x");
  EXPECT_TRUE(ok) << error;
  // This is itself the check: RequestEvent fails the test if no request with this target turns up.
  // The dots stay as they are, while "/" becomes %2F and the space %20.
  RequestEvent("GET",
               "/api/messages?ref_id=a%26size%3D1%2F..&ref_type=2&latest_id=m%201%23x&size=20");
}

// The type matters as well as the value: the string "1" and the boolean true both read as no more
// pages, and so does -1.
TEST_F(WebApiTest, MessagePageHasMoreOnlyForAPositiveNumber) {
  SignIn();
  const struct {
    Json data;
    bool more;
  } cases[] = {
      {{{"more", 0}}, false},   {Json::object(), false},   {{{"more", -1}}, false},
      {{{"more", "1"}}, false}, {{{"more", true}}, false}, {{{"more", 1}}, true},
      {{{"more", 7}}, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.data.dump());
    Reply("GET", "/api/messages", {{"code", 200}, {"data", test.data}});
    const auto [ok, error, messages, latest_id, more] = GetPage("c1", "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(more, test.more);
  }

  // No "data", or "data" of another type, is an empty page.
  for (const Json& reply : {Json{{"code", 200}}, Json{{"code", 200}, {"data", {1, 2}}}}) {
    SCOPED_TRACE(reply.dump());
    Reply("GET", "/api/messages", reply);
    const auto [ok, error, messages, latest_id, more] = GetPage("c1", "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(latest_id, "");
    EXPECT_FALSE(more);
  }
}

// Four items give three messages: a and b from the first group, none from the empty object, c from
// the next, and none from the plain string. Unusable groups are skipped without failing the call.
TEST_F(WebApiTest, AllMessagesJoinTheGroupsInOrder) {
  SignIn();
  Reply("GET", "/api/messages/personal",
        {{"code", 200},
         {"data",
          {{{"messages", {MessageJson("a"), MessageJson("b")}}},
           Json::object(),
           {{"messages", {MessageJson("c")}}},
           "not a group"}}});
  // The numbers go out unchanged as size, from and to, including the -1.
  const auto [ok, error, messages] = Await<WebApi::MessagesCompletion>(
      [](auto done) { WebApi::Api()->GetAllMessages(-1, 0, 1700000000, done); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(MessageIds(messages), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(json::Bool(RequestEvent("GET", "/api/messages/personal?size=-1&from=0&to=1700000000"),
                         "signature_ok"));
}

TEST_F(WebApiTest, MentionTotalIsZeroWhenMissingAndMinusOneOnFailure) {
  SignIn();
  // Sends the same request each time, so that only the reply set before it can change the result.
  const auto mentions = [] {
    return Await<WebApi::MentionMessagesCompletion>(
        [](auto done) { WebApi::Api()->GetMentionMessages(2, 30, done); });
  };
  Reply("GET", "/api/messages/mentions",
        {{"code", 200}, {"data", {{"messages", {MessageJson("m1")}}, {"total", 12}}}});
  // Not const, because the later replies are assigned to these same names through std::tie.
  auto [ok, error, messages, total] = mentions();
  EXPECT_TRUE(ok);
  EXPECT_EQ(MessageIds(messages), std::vector<std::string>{"m1"});
  EXPECT_EQ(total, 12);
  RequestEvent("GET", "/api/messages/mentions?page=2&size=30");

  // A missing total on success reads as 0, which keeps it apart from the -1 of a failed call.
  Reply("GET", "/api/messages/mentions", {{"code", 200}, {"data", Json::object()}});
  std::tie(ok, error, messages, total) = mentions();
  EXPECT_TRUE(ok);
  EXPECT_EQ(total, 0);

  // The refusal carries a total of 3, yet -1 is expected: data that comes with a failing code is
  // ignored.
  Reply("GET", "/api/messages/mentions", {{"code", 1005}, {"data", {{"total", 3}}}});
  std::tie(ok, error, messages, total) = mentions();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "PERMISSION_DENIED");
  EXPECT_EQ(total, -1);
}

// Four items leave three entries. The second c1 is dropped, so its counters stay 1 and 4 and do
// not become 9; the item without an id is filed under ""; and c2, which has no counters, reads as
// zeros.
TEST_F(WebApiTest, UnreadCountersKeepTheFirstOfAnId) {
  SignIn();
  Reply("GET", "/api/messages/unread",
        {{"code", 200},
         {"data",
          {{{"ref_id", "c1"}, {"show", 1}, {"unread", 4}},
           {{"ref_id", "c1"}, {"show", 9}, {"unread", 9}},
           {{"show", 2}, {"unread", 3}},
           {{"ref_id", "c2"}}}}});
  const auto [ok, error, unread] =
      Await<WebApi::NumUnreadCompletion>([](auto done) { WebApi::Api()->GetNumUnread(done); });
  EXPECT_TRUE(ok);
  // Must stop the test on a mismatch, since at() throws for a key that is not there.
  ASSERT_EQ(unread.size(), 3u);
  EXPECT_EQ(unread.at("c1").show, 1);
  EXPECT_EQ(unread.at("c1").unread, 4);
  EXPECT_EQ(unread.at("").unread, 3);
  EXPECT_EQ(unread.at("c2").show + unread.at("c2").unread, 0);
}

// Three kinds of failure, each with its own error text. A refusal is named after its code, a body
// that is not JSON counts as code 0, and an HTTP error gives an empty text even though its body
// says 200. The refusal comes first because a raw reply, once set, stays on the route.
TEST_F(WebApiTest, MessageReadsPassNeutralValuesOnFailure) {
  SignIn();
  const struct {
    const char* name;
    Json route;
    const char* error;
  } failures[] = {
      {"refused",
       {{"body", {{"code", 404}, {"data", {{"messages", {MessageJson("x")}}}}}}},
       "NOT_FOUND"},
      {"not JSON", {{"raw", "<html>"}}, "UNKNOWN ERROR 0"},
      {"HTTP error", {{"status", 502}, {"raw", R"({"code": 200})"}}, ""},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    // All three paths get the same failure before any call, so that the three reads can be held to
    // the same error text.
    for (const char* path : {"/api/messages", "/api/messages/personal", "/api/messages/unread"}) {
      Route("GET", path, failure.route);
    }
    const auto [page_ok, page_error, page, latest_id, more] = GetPage("c1", "");
    EXPECT_FALSE(page_ok);
    EXPECT_EQ(page_error, failure.error);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(latest_id, "");
    EXPECT_FALSE(more);

    const auto [all_ok, all_error, all] = Await<WebApi::MessagesCompletion>(
        [](auto done) { WebApi::Api()->GetAllMessages(50, 0, 1, done); });
    EXPECT_FALSE(all_ok);
    EXPECT_EQ(all_error, failure.error);
    EXPECT_TRUE(all.empty());

    const auto [unread_ok, unread_error, unread] =
        Await<WebApi::NumUnreadCompletion>([](auto done) { WebApi::Api()->GetNumUnread(done); });
    EXPECT_FALSE(unread_ok);
    EXPECT_EQ(unread_error, failure.error);
    EXPECT_TRUE(unread.empty());
  }
}

// Channel type and time are arguments of the call but must not reach the service: both cursors
// have to produce the same target and an empty body.
TEST_F(WebApiTest, ReadCursorSendsOnlyTheConversationId) {
  SignIn();
  // The encoded form of the id passed below: "&" is %26, the space %20, "#" %23, and the two UTF-8
  // bytes of the accented letter are %C3%A9.
  const std::string target = "/api/messages/unread/clear?ref_id=a%26b%20c%23%C3%A9";
  Reply("PUT", target, {{"code", 200}});
  for (const auto& cursor : {std::pair{ChannelType::kChannel, int64_t{0}},
                             std::pair{ChannelType::kIM, int64_t{1700000000}}}) {
    const auto [ok, error] = Await<WebApiCompletion>([&](auto done) {
      WebApi::Api()->PutReadCursor("a&b c#\xC3\xA9", cursor.first, cursor.second, done);
    });
    EXPECT_TRUE(ok) << error;
  }
  // Reads the full list of requests, so that both are checked and an extra one would show in the
  // count.
  const std::vector<Json> requests = RequestEvents();
  ASSERT_EQ(requests.size(), 2u);
  for (const Json& request : requests) {
    EXPECT_EQ(json::Text(request, "method"), "PUT");
    EXPECT_EQ(json::Text(request, "target"), target);
    EXPECT_EQ(json::Text(request, "body"), "");
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

TEST_F(WebApiTest, TextMessageIsPostedAndItsReplyLoggedAsText) {
  SignIn();
  // Holds printf conversions on purpose: logged as a format string and not as an argument, "%s"
  // and "%n" would make the log call read arguments that were not passed.
  const std::string reply = R"({"code": 200, "data": {"text": "100%s %n"}})";
  Route("POST", "/api/messages", {{"raw", reply}});
  // Has to exist before the call, so that the line logged for the reply falls within the capture.
  LogCapture log;
  const auto [ok, error] = Await<WebApiCompletion>([](auto done) {
    WebApi::Api()->PostTextMessage("hi \"you\" <@u2>", ChannelType::kChannel, "c 1", done);
  });
  EXPECT_TRUE(ok) << error;
  const Json request = RequestEvent("POST", "/api/messages");
  // Quotes in the text are escaped for JSON, the <@u2> mark goes out as typed, and kChannel
  // becomes ref_type 1.
  EXPECT_EQ(json::Text(request, "body"),
            R"({"message": "hi \"you\" <@u2>", "ref_id": "c 1", "ref_type": 1})");
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  const auto lines = log.lines();
  // Other lines may be logged too, but one has to equal the reply exactly, with its percent signs
  // intact.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&reply](const auto& line) { return line.second == reply; }));

  // Given as raw again, because the earlier raw reply stays on the route until another raw one
  // replaces it.
  Route("POST", "/api/messages", {{"raw", R"({"code": 1001})"}});
  const auto [refused, refusal] = Await<WebApiCompletion>(
      [](auto done) { WebApi::Api()->PostTextMessage("x", ChannelType::kIM, "u2", done); });
  EXPECT_FALSE(refused);
  EXPECT_EQ(refusal, "USERNAME_PWD_ERROR");
}

}  // namespace
}  // namespace brixo::test
