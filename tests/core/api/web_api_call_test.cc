/*
 * Checks the web API's calling functions: starting, changing and deleting calls, and reading
 * history, participants, bill and missed-call count. Each test signs in, sets the service's answer
 * for a method and path, and starts the operation through Await, which runs the main queue until
 * the completion comes. The completion's values are then compared and, in many cases, the request
 * as the service recorded it. Reply sets a JSON body, while Route can also set a status or raw
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/user/call.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "core/user/session_user.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kCallPath[] = "/api/mobile/call";
constexpr char kRecordsPath[] = "/api/mobile/call/records";
constexpr char kMissedPath[] = "/api/mobile/call/records/unread/count";

// The body is compared as text, so key order and blanks count too.
void ExpectSent(const Json& request, const std::string& body) {
  EXPECT_EQ(json::Text(request, "body"), body);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
}

TEST_F(WebApiTest, CallIsStartedWithBothListsAlwaysPresent) {
  SignIn();
  // The inner lambda captures the parameters by reference. That holds because Await finishes the
  // operation before it returns.
  const auto make_call = [](std::vector<std::string> uids, std::vector<std::string> phones,
                            bool is_group) {
    return Await<WebApi::TextCompletion>(
        [&](auto done) { WebApi::Api()->PostMakeCall(uids, phones, is_group, done); });
  };
  Reply("POST", kCallPath, {{"code", 200}, {"data", "session-1"}});
  auto [ok, error, session_id] = make_call({"u1"}, {}, false);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(session_id, "session-1");
  // The empty phone list goes out as [] and isn't left out.
  ExpectSent(RequestEvent("POST", kCallPath),
             R"({"is_group": false, "phones": [], "uids": ["u1"]})");

  // Data of the wrong type, here a number, doesn't fail the call. It yields an empty session id.
  Reply("POST", kCallPath, {{"code", 200}, {"data", 42}});
  std::tie(ok, error, session_id) = make_call({"u1", "u2"}, {"+86 1"}, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(session_id, "");
  ExpectSent(RequestEvent("POST", kCallPath),
             R"({"is_group": true, "phones": ["+86 1"], "uids": ["u1", "u2"]})");

  // With a refusing code the data is dropped, so "session-2" must not come through.
  Reply("POST", kCallPath, {{"code", 401}, {"data", "session-2"}});
  std::tie(ok, error, session_id) = make_call({}, {"+86 1"}, false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(session_id, "");
}

TEST_F(WebApiTest, CallChangesSendTheirBodiesSignedForTheirMethod) {
  SignIn();
  Reply("PUT", "/api/mobile/call/invite", {{"code", 200}});
  Reply("PUT", kMissedPath, {{"code", 200}});
  Reply("POST", "/api/mobile/call/notify", {{"code", 200}});
  const auto succeeds = [](const std::function<void(WebApiCompletion)>& start) {
    const auto [ok, error] = Await<WebApiCompletion>(start);
    EXPECT_TRUE(ok) << error;
  };
  succeeds([](auto done) { WebApi::Api()->PutInviteToTalk("s1", {"u3"}, {}, done); });
  ExpectSent(RequestEvent("PUT", "/api/mobile/call/invite"),
             R"({"id": "s1", "phones": [], "uids": ["u3"]})");
  // Clearing the count is a PUT without a body to the same path that the count is read from with
  // GET.
  succeeds([](auto done) { WebApi::Api()->PutClearAllMissedCallCount(done); });
  ExpectSent(RequestEvent("PUT", kMissedPath), "");
  succeeds([](auto done) { WebApi::Api()->PostNotifyToBindPhoneNumber({"u4", "u5"}, done); });
  ExpectSent(RequestEvent("POST", "/api/mobile/call/notify"), R"({"uids": ["u4", "u5"]})");
}

TEST_F(WebApiTest, CallDeletionsAlsoSucceedWhenAlreadyGone) {
  SignIn();
  // Each deletion runs with each outcome, six runs in all. The ids contain characters that have to
  // be escaped in a path: "c?1" goes out as c%3F1, since a bare '?' would start the query, and "r
  // 1" as r%201.
  const struct {
    const char* name;
    std::function<void(WebApiCompletion)> start;
    std::string target;
  } deletions[] = {
      {"call", [](WebApiCompletion done) { WebApi::Api()->DeleteCallById("c?1", done); },
       "/api/mobile/call/c%3F1"},
      {"record", [](WebApiCompletion done) { WebApi::Api()->DeleteCallHistoryById("r 1", done); },
       "/api/mobile/call/records/r%201"},
  };
  // These are codes inside the reply body, not HTTP statuses. 404 counts as success with no error
  // text, because what was to be deleted is already gone.
  const struct {
    int code;
    bool ok;
    const char* error;
  } outcomes[] = {{200, true, ""}, {404, true, ""}, {401, false, "INVALID_INPUT"}};
  for (const auto& deletion : deletions) {
    for (const auto& outcome : outcomes) {
      SCOPED_TRACE(std::string(deletion.name) + " " + std::to_string(outcome.code));
      Reply("DELETE", deletion.target, {{"code", outcome.code}});
      const auto [ok, error] = Await<WebApiCompletion>(deletion.start);
      EXPECT_EQ(ok, outcome.ok);
      EXPECT_EQ(error, outcome.error);
      ExpectSent(RequestEvent("DELETE", deletion.target), "");
    }
  }
}

TEST_F(WebApiTest, RecordDeletionTracesTheReplyBody) {
  SignIn();
  const std::string target = "/api/mobile/call/records/r1";
  // The %s shows that the reply is printed as data. Used as a format string, it would not come out
  // unchanged.
  Route("DELETE", target, {{"raw", R"({"code": 404, "note": "%s"})"}});
  // The trace is written while the operation runs, so capturing starts before Await and is read
  // after it.
  testing::internal::CaptureStdout();
  Await<WebApiCompletion>([](auto done) { WebApi::Api()->DeleteCallHistoryById("r1", done); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            R"(!!!-- delete history {"code": 404, "note": "%s"})");

  // An answer with HTTP status 500 leaves no trace on stdout, and the deletion fails.
  Route("DELETE", target, {{"status", 500}, {"raw", "{}"}});
  testing::internal::CaptureStdout();
  const auto [ok, error] =
      Await<WebApiCompletion>([](auto done) { WebApi::Api()->DeleteCallHistoryById("r1", done); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(ok);
}

TEST_F(WebApiTest, CallHistoryFlattensSessionsWithTheirRecordIds) {
  SignIn();
  const auto history = [] {
    return Await<WebApi::CallHistoryCompletion>(
        [](auto done) { WebApi::Api()->GetRecentCallingHistory(done); });
  };
  // Three records with two calls, no calls and one call. The expectations below follow from these
  // counts.
  Reply("GET", kRecordsPath,
        {{"code", 200},
         {"data",
          {{{"_id", "r1"},
            {"category", 2},
            {"calls", {{{"duration", 61}}, {{"duration", 5}, {"accepted", 1}}}}},
           {{"_id", "r2"}},
           {{"_id", "r3"}, {"calls", {{{"duration", 7}}}}}}}});
  auto [ok, error, calls, sessions] = history();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0]->id() + calls[1]->id() + calls[2]->id(), "r1r2r3");
  // Category 2 in the first record is read as a group call.
  EXPECT_EQ(calls[0]->type(), Call::kGroup);
  ASSERT_EQ(sessions.size(), 3u);
  // The calls of all records end up in one list, each with the id of its record: r1 twice, r2 not
  // at all because it has no calls, r3 once.
  EXPECT_EQ(sessions[0].call_id() + sessions[1].call_id() + sessions[2].call_id(), "r1r1r3");
  EXPECT_EQ(sessions[0].duration(), 61);
  EXPECT_TRUE(sessions[1].accepted());
  EXPECT_EQ(sessions[2].duration(), 7);
  ExpectSent(RequestEvent("GET", kRecordsPath), "");

  // An object where an array belongs is a success without records. Code 1005 is a failure, and its
  // well-formed data is ignored.
  for (const Json& reply : {Json{{"code", 200}, {"data", {{"_id", "r1"}}}},
                            Json{{"code", 1005}, {"data", {{{"_id", "r1"}}}}}}) {
    SCOPED_TRACE(reply.dump());
    Reply("GET", kRecordsPath, reply);
    std::tie(ok, error, calls, sessions) = history();
    EXPECT_EQ(ok, json::Int32(reply, "code") == 200);
    EXPECT_TRUE(calls.empty() && sessions.empty());
  }
}

TEST_F(WebApiTest, ParticipantsRecordAndBillAreRead) {
  SignIn();
  Reply("GET", "/api/mobile/call/s1",
        {{"code", 200},
         {"data",
          {{"participants",
            {{{"uid", "u1"}, {"active", 1}}, {{"phone", "+86 1"}}, "not an object"}}}}});
  const auto [ok, error, participants] = Await<WebApi::SessionUsersCompletion>(
      [](auto done) { WebApi::Api()->GetSessionStatusByID("s1", done); });
  EXPECT_TRUE(ok) << error;
  // The text among the participants isn't skipped. It becomes a participant with empty fields, so
  // the result keeps the length and order of the reply.
  ASSERT_EQ(participants.size(), 3u);
  EXPECT_EQ(participants[0].uid(), "u1");
  EXPECT_TRUE(participants[0].active());
  EXPECT_EQ(participants[1].phone(), "+86 1");
  EXPECT_EQ(participants[2].uid() + participants[2].phone(), "");

  // Success with null data gives an empty record, not a null pointer.
  Reply("GET", "/api/mobile/call/records/r1", {{"code", 200}, {"data", nullptr}});
  const auto [record_ok, record_error, record] = Await<WebApi::CallCompletion>(
      [](auto done) { WebApi::Api()->GetCallDetailById("r1", done); });
  EXPECT_TRUE(record_ok);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->id(), "");

  Reply("GET", "/api/mobile/call/duration",
        {{"code", 200}, {"data", {{"uid", "u1"}, {"basic", 300}, {"current", 12}}}});
  auto [bill_ok, bill_error, bill] = Await<WebApi::CallingBillCompletion>(
      [](auto done) { WebApi::Api()->GetMyCallingBill(done); });
  EXPECT_TRUE(bill_ok);
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->basic(), 300u);
  EXPECT_EQ(bill->current(), 12u);

  Route("GET", "/api/mobile/call/duration", {{"status", 404}});
  // Assigning through std::tie replaces the bill of the first reply, so the null below comes from
  // this call. Unlike null data, a failed request gives no object.
  std::tie(bill_ok, bill_error, bill) = Await<WebApi::CallingBillCompletion>(
      [](auto done) { WebApi::Api()->GetMyCallingBill(done); });
  EXPECT_FALSE(bill_ok);
  EXPECT_EQ(bill, nullptr);
}

TEST_F(WebApiTest, MissedCallCountIsZeroWithoutDataAndMinusOneOnFailure) {
  SignIn();
  // The count -1 sets a failure apart from a true zero. Missing data, or the text "3" in place of
  // the number, gives 0 with success; code 404 gives -1 even though its data is 3.
  const struct {
    Json route;
    bool ok;
    int32_t count;
  } cases[] = {
      {{{"body", {{"code", 200}, {"data", 3}}}}, true, 3},
      {{{"body", {{"code", 200}}}}, true, 0},
      {{{"body", {{"code", 200}, {"data", "3"}}}}, true, 0},
      {{{"body", {{"code", 404}, {"data", 3}}}}, false, -1},
      {{{"status", 503}}, false, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.route.dump());
    Route("GET", kMissedPath, test.route);
    const auto [ok, error, count] = Await<WebApi::MissedCallCountCompletion>(
        [](auto done) { WebApi::Api()->GetMissedCallCount(done); });
    EXPECT_EQ(ok, test.ok);
    EXPECT_EQ(count, test.count);
  }
}

}  // namespace
}  // namespace brixo::test
