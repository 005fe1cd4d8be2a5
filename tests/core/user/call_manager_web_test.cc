/*
 * Drives CallManager's web requests against canned replies and checks three things: the request
 * sent, the result handed to the completion and what the cache holds afterwards. A test sets the
 * reply for a method and path first, then starts the request through Await, which returns the
 * completion's arguments as a tuple. Two tests call the manager directly instead, where the moment
 * of the completion matters. The manager is taken after sign-in and is gone once the default
 * director is reset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/director/director.h"
#include "core/user/call.h"
#include "core/user/call_manager.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "support/log_capture.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

using Texts = std::vector<std::string>;

constexpr char kCallPath[] = "/api/mobile/call";
constexpr char kRecordsPath[] = "/api/mobile/call/records";

std::vector<int64_t> StartTimes(const std::vector<Session>& sessions) {
  std::vector<int64_t> times;
  for (const Session& session : sessions) times.push_back(session.start_at());
  return times;
}

class CallManagerWebTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the sign-in would run on a half-built fixture.
    if (HasFatalFailure()) return;
    SignIn();
    calls_ = CallManager::DefaultManager();
  }

  // The kind is a plain int so that a test can store a value outside the enum, such as 7.
  void Cache(const std::string& id, int kind, const Texts& uids, const Texts& phones) {
    calls_->SaveCallToCache(Call(id, static_cast<Call::Type>(kind), uids, phones, false, 0, 1));
  }

  // Needs a reply for the records path to be set beforehand. The returned tuple owns the calls.
  auto History() {
    return Await<CallManager::CallsCompletion>(
        [this](auto done) { calls_->GetRecentCallingHistory(done); });
  }

  CallManager* calls_ = nullptr;
};

TEST_F(CallManagerWebTest, RepeatingACachedCallPicksItsMembersByKind) {
  Reply("POST", kCallPath, {{"code", 200}, {"data", "session-1"}});
  // A call of kind 1 goes to a single member: the first uid if there is one, otherwise the first
  // number. So {"a", "b"} with {"n"} sends uids ["a"] and no phones. Kind 2 sends both lists
  // whole, in their stored order and not sorted.
  const struct {
    const char* name;
    int kind;
    Texts uids, phones;
    std::string body;
  } placed[] = {
      {"first uid only",
       1,
       {"a", "b"},
       {"n"},
       R"({"is_group": false, "phones": [], "uids": ["a"]})"},
      {"first number", 1, {}, {"n1", "n2"}, R"({"is_group": false, "phones": ["n1"], "uids": []})"},
      {"whole group",
       2,
       {"b", "a"},
       {"n"},
       R"({"is_group": true, "phones": ["n"], "uids": ["b", "a"]})"},
  };
  for (const auto& test : placed) {
    SCOPED_TRACE(test.name);
    // The case name doubles as the id of the cached call.
    Cache(test.name, test.kind, test.uids, test.phones);
    const auto [ok, error, session_id] = Await<CallManager::SessionIdCompletion>(
        [&](auto done) { calls_->MakeCallByCallId(test.name, done); });
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(session_id, "session-1");
    // Compared as text, so the order of the keys and the spacing count too.
    EXPECT_EQ(json::Text(RequestEvent("POST", kCallPath), "body"), test.body);
  }

  // One call has no member to ring and the other has members but a kind that is neither 1 nor 2;
  // both are refused with the same error and told apart by their log line.
  Cache("nobody", 1, {}, {});
  Cache("kind 7", 7, {"a"}, {"n"});
  // An empty log_line means the log is not checked for that case.
  const struct {
    const char* id;
    std::string error;
    std::string log_line;
  } refused[] = {
      {"not cached", "NOT_FOUND", ""},
      {"nobody", "INVALID_INPUT", "CallManager::MakeCallByCallId failed with invalid input"},
      {"kind 7", "INVALID_INPUT", "CallManager::MakeCallByCallId unknown call type"},
  };
  const size_t requests_before = RequestEvents().size();
  for (const auto& test : refused) {
    SCOPED_TRACE(test.id);
    // Created anew in each round, so the single expected line belongs to this case alone.
    LogCapture log;
    int calls = 0;
    // Called without Await, since the point is that a refusal reaches the completion before
    // MakeCallByCallId returns.
    calls_->MakeCallByCallId(test.id,
                             [&](bool ok, const std::string& error, const std::string& session_id) {
                               ++calls;
                               EXPECT_FALSE(ok);
                               EXPECT_EQ(error, test.error);
                               EXPECT_EQ(session_id, "");
                             });
    EXPECT_EQ(calls, 1) << "reported before returning";
    if (!test.log_line.empty()) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].second, test.log_line);
    }
  }
  // Runs what is still queued, so a request posted there would be counted below.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(RequestEvents().size(), requests_before) << "nothing sent";
}

TEST_F(CallManagerWebTest, HistoryReplacesCallsAndSessions) {
  Cache("stale", 1, {"x"}, {});
  // A new Session has an empty call id, which is why the lookup with "" below shows whether it was
  // removed.
  calls_->InsertSessionToCache(Session());
  // The entries under "calls" name no call id, so their sessions must take the "_id" of the record
  // around them. "r'2" carries a quote through the replace, and its members mix a uid with a
  // mobile number.
  const Json records = Json::array({
      {{"_id", "r1"},
       {"category", 1},
       {"members", {{{"uid", "a"}}}},
       {"calls", {{{"start_at", 100}, {"duration", 5}}, {{"start_at", 300}, {"accepted", 1}}}}},
      {{"_id", "r'2"},
       {"category", 2},
       {"members", {{{"uid", "a"}}, {{"mobile", "138"}}}},
       {"calls", {{{"start_at", 200}}}}},
  });
  Reply("GET", kRecordsPath, {{"code", 200}, {"data", records}});
  auto [ok, error, calls] = History();
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1]->id(), "r'2");

  EXPECT_EQ(calls_->FetchCallsFromCache().size(), 2u);
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("stale"), nullptr);
  const std::vector<Session> first = calls_->FetchSessionsFromCacheByCallId("r1");
  EXPECT_EQ(StartTimes(first), (std::vector<int64_t>{300, 100}));
  // Latest first puts the session from 300, the accepted one, ahead of the one from 100 with
  // duration 5.
  EXPECT_TRUE(first[0].accepted());
  EXPECT_EQ(first[1].duration(), 5);
  EXPECT_EQ(StartTimes(calls_->FetchSessionsFromCacheByCallId("r'2")), std::vector<int64_t>{200});
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("").empty()) << "the stale session is gone";

  // A failed fetch keeps the cache; an empty answer empties it.
  Reply("GET", kRecordsPath, {{"code", 1005}});
  // Assigns into the names bound above; the calls of the previous answer are released here.
  std::tie(ok, error, calls) = History();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "PERMISSION_DENIED");
  // Both records from the first answer are still cached, so the old rows are cleared only once an
  // answer has been accepted.
  EXPECT_EQ(calls_->FetchCallsFromCache().size(), 2u);

  Reply("GET", kRecordsPath, {{"code", 200}, {"data", Json::array()}});
  std::tie(ok, error, calls) = History();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(calls_->FetchCallsFromCache().empty());
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("r1").empty());
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("r'2").empty());
}

TEST_F(CallManagerWebTest, RemovingARecordDeletesItOnlyWhenTheServerDid) {
  Cache("r1", 1, {"a"}, {});
  Session session;
  session.set_call_id("r1");
  calls_->InsertSessionToCache(session);
  const auto remove = [this] {
    return Await<CallManager::Completion>(
        [this](auto done) { calls_->RemoveCallById("r1", done); });
  };

  // Route sets the HTTP status and the raw body. With a 500 the call and its session have to stay,
  // or the record would vanish locally while the server may still have it.
  Route("DELETE", "/api/mobile/call/records/r1", {{"status", 500}, {"raw", "down"}});
  auto [ok, error] = remove();
  EXPECT_FALSE(ok);
  EXPECT_NE(calls_->FetchCallFromCacheByCallId("r1"), nullptr);
  EXPECT_EQ(calls_->FetchSessionsFromCacheByCallId("r1").size(), 1u);

  // Here the removal succeeds although the body holds code 404, the code that the missed call
  // count in the next test reports as NOT_FOUND. A record the server does not know is thus dropped
  // from the cache as well.
  Route("DELETE", "/api/mobile/call/records/r1", {{"status", 200}, {"raw", R"({"code": 404})"}});
  std::tie(ok, error) = remove();
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("r1"), nullptr);
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("r1").empty());
}

TEST_F(CallManagerWebTest, DetailAndBillAreCachedOnSuccess) {
  Reply("GET", "/api/mobile/call/records/r1",
        {{"code", 200}, {"data", {{"_id", "r1"}, {"category", 2}, {"members", {{{"uid", "b"}}}}}}});
  const auto [detail_ok, detail_error, call] = Await<CallManager::CallCompletion>(
      [this](auto done) { calls_->GetCallDetailById("r1", done); });
  EXPECT_TRUE(detail_ok) << detail_error;
  ASSERT_NE(call, nullptr);
  ASSERT_NE(calls_->FetchCallFromCacheByCallId("r1"), nullptr);
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("r1")->uids(), Texts{"b"});

  Reply("GET", "/api/mobile/call/duration",
        {{"code", 200}, {"data", {{"uid", "u1"}, {"basic", 100}, {"current", 40}}}});
  const auto [bill_ok, bill_error, bill] =
      Await<CallManager::BillCompletion>([this](auto done) { calls_->GetMyCallingBill(done); });
  EXPECT_TRUE(bill_ok) << bill_error;
  // The lookup goes by the signed-in user, so the bill's uid "u1" has to be that user for it to be
  // found.
  const auto cached = calls_->FetchMyBillFromCache();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->basic(), 100u);
  EXPECT_EQ(cached->current(), 40u);

  Reply("GET", "/api/mobile/call/records/unread/count", {{"code", 404}});
  const auto [count_ok, count_error, count] = Await<CallManager::CountCompletion>(
      [this](auto done) { calls_->GetAllMissedCallCount(done); });
  EXPECT_FALSE(count_ok);
  EXPECT_EQ(count_error, "NOT_FOUND");
  // A failure gives -1, which cannot be mistaken for a count of zero missed calls.
  EXPECT_EQ(count, -1);
}

TEST_F(CallManagerWebTest, ALateReplyAfterTheSessionEndedStillCompletesAndTouchesNothing) {
  Reply("GET", kRecordsPath, {{"code", 200}, {"data", Json::array({{{"_id", "r1"}}})}});
  int calls = 0;
  // Await would block until the reply arrived; here the director has to go between the request and
  // its reply.
  calls_->GetRecentCallingHistory(
      [&calls](bool ok, const std::string&, std::vector<std::unique_ptr<Call>> records) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_EQ(records.size(), 1u);
      });
  // From here on calls_ dangles. The completion still receives the parsed record, so handling the
  // reply must not go through the manager or its cache.
  Director::ResetDefaultDirector(nullptr);  // deletes the manager
  EXPECT_TRUE(CompletedOnce(calls));
}

}  // namespace
}  // namespace brixo::test
