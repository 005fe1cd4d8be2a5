/*
 * Exercises the calling front end over a scripted service: requests made through the manager are
 * answered by canned replies, and call events arrive as feed stanzas. Delegates that record what
 * they hear write into logs, which the tests then compare with exact expected lists. The fixture
 * signs in as "u1" before each test and takes the manager from that session. Replies and routes
 * must be set before the call that uses them, and a log that is filled by feed events is waited on
 * before it is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCCall.h"
#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCCallingBill.h"
#include "cocoa/BXCSession.h"
#include "cocoa/BXCSessionUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/user/call.h"
#include "core/user/call_manager.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

using Texts = std::vector<std::string>;

constexpr char kCallPath[] = "/api/mobile/call";
constexpr char kRecordsPath[] = "/api/mobile/call/records";
constexpr char kMissedCountPath[] = "/api/mobile/call/records/unread/count";
// As a reply body this surfaces to callers as the core error "PERMISSION_DENIED", which is what
// the tests using it expect.
const Json kRefused = {{"code", 1005}};

// Domain and code are the same for each core failure checked here, so the text alone tells one
// failure from another.
BXCError CoreError(const std::string& text) { return {BXC_OS_STATUS_ERROR_DOMAIN, 200, text}; }

// What call delegates heard, in one order shared between them.
class CallLog {
 public:
  void Add(std::string line) {
    // Sticky: one call on the main thread sets it for the rest of the test. It is set before the
    // line is stored, so whoever has seen the line also sees the flag.
    if (MainQueue::IsMainThread()) on_main_thread = true;
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }

  // Empties the log as it reads it, so the next wait counts from zero again.
  Texts Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

  size_t size() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

  // Atomic because delegates write these from the receive thread while the test's own thread reads
  // them, outside the mutex that guards the lines.
  std::atomic<bool> on_main_thread{false};
  std::atomic<const BXCCallManager*> manager{nullptr};

 private:
  std::mutex mutex_;
  Texts lines_;
};

// Writes "<name>:<type> <session>[ <uid> <phone>]" for each event.
class CallRecorder : public BXCCallManagerDelegate {
 public:
  CallRecorder(std::string name, CallLog* log) : name_(std::move(name)), log_(log) {}

  // The number that leads each event is the feed's "type" value for that callback, so an expected
  // line can be read straight off the stanza body.
  void individualCallDidStart(BXCCallManager& manager, const std::string& sessionID) override {
    Add(manager, "48 " + sessionID);
  }
  void individualCallDidEnd(BXCCallManager& manager, const std::string& sessionID) override {
    Add(manager, "49 " + sessionID);
  }
  void groupCallDidStart(BXCCallManager& manager, const std::string& sessionID) override {
    Add(manager, "50 " + sessionID);
  }
  void groupCallMemberDidJoinByUIDOrPhoneNumber(BXCCallManager& manager,
                                                const std::string& sessionID,
                                                const std::string& uid,
                                                const std::string& phone) override {
    Add(manager, "51 " + sessionID + " " + uid + " " + phone);
  }
  void groupCallMemberDidLeaveByUIDOrPhoneNumber(BXCCallManager& manager,
                                                 const std::string& sessionID,
                                                 const std::string& uid,
                                                 const std::string& phone) override {
    Add(manager, "52 " + sessionID + " " + uid + " " + phone);
  }
  void groupCallDidEnd(BXCCallManager& manager, const std::string& sessionID) override {
    Add(manager, "53 " + sessionID);
  }

 private:
  void Add(BXCCallManager& manager, const std::string& event) {
    // Stored before the line is added: a test that has waited for the line can then rely on the
    // manager being set.
    log_->manager = &manager;
    log_->Add(name_ + ":" + event);
  }

  const std::string name_;
  // Not owned. The log has to outlive any delivery to this recorder.
  CallLog* const log_;
};

// Hears only group calls starting; the other events pass it by.
class GroupStartRecorder : public BXCCallManagerDelegate {
 public:
  explicit GroupStartRecorder(CallLog* log) : log_(log) {}
  // The other callbacks are not overridden, so this class also shows that a delegate may implement
  // just part of the interface.
  void groupCallDidStart(BXCCallManager&, const std::string& sessionID) override {
    log_->Add("G:50 " + sessionID);
  }

 private:
  CallLog* const log_;
};

// Writes to a plain vector with no lock, unlike CallLog. The tests read and extend the same vector
// while they pump the main queue, so this callback has to run on that same thread.
class CountRecorder : public BXCCallManagerNumMissedDelegate {
 public:
  explicit CountRecorder(Texts* log) : log_(log) {}
  void numMissedDidChange(BXCCallManager&, uint64_t count) override {
    log_->push_back("delegate " + std::to_string(count));
  }

 private:
  Texts* const log_;
};

class BXCCallManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code would go on to sign in on a broken fixture.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    // Fetched after signing in, because the default manager has to be the one that belongs to this
    // session's director.
    calls_ = BXCCallManager::defaultManager();
    ASSERT_NE(calls_, nullptr);
    ASSERT_EQ(calls_, director_->callManager());
  }

  void TearDown() override {
    // The test's references to the session's objects go first, before the base fixture takes down
    // what they were built on.
    calls_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Sends a stanza to u1 without waiting for it to arrive.
  void Send(const std::string& xml) {
    // A count below 1 fails here, at the send, instead of showing up later as a timeout. The
    // assertion returns from this helper only; the calling test carries on.
    ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }

  // Stanzas arrive in order and each is dispatched before the next one: once
  // `log` holds `lines` lines, every stanza before the last one heard is done.
  static void WaitForLines(CallLog& log, size_t lines) {
    // Waits by running the main queue, so main-thread work goes on meanwhile. More lines than
    // asked for also end the wait; comparing the whole log afterwards catches extras.
    ASSERT_TRUE(MainQueue::RunUntil([&] { return log.size() >= lines; }, kSessionWait));
  }

  // Places a call to `uid`; the session id on success.
  std::string CallUID(const std::string& uid, BXCOutcome* outcome) {
    return RunFor<std::string>(
        [&](auto success, auto failure) { calls_->makeCallByUID(uid, success, failure); }, outcome);
  }

  // Exactly one callback ran, the failure with the core's `text`.
  static void ExpectFailure(const BXCOutcome& outcome, const std::string& text) {
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error, CoreError(text));
  }

  static void ExpectSuccess(const BXCOutcome& outcome) {
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0) << outcome.error.localizedDescription;
  }

  // Puts a call straight into the core's cache for whichever director is the default at that
  // moment, with no request and without passing through the front. The cast lets a test store a
  // kind that cannot be placed, such as 3.
  static void CacheCall(const std::string& id, int kind, const Texts& uids) {
    Director::DefaultDirector()->call_manager()->SaveCallToCache(
        Call(id, static_cast<Call::Type>(kind), uids, {}, false, 0, 1));
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCCallManager> calls_;
};

TEST_F(BXCCallManagerTest, LastSessionIsTheLastCallStartedAndCancelLastCallEndsIt) {
  int cancelled = 0;
  // With no call started yet there is nothing to end, and success has to run inside the call
  // itself, since no queue is run before the check.
  calls_->cancelLastCall([&] { ++cancelled; }, [](const BXCError&) { ADD_FAILURE(); });
  EXPECT_EQ(cancelled, 1) << "before returning";
  EXPECT_FALSE(calls_->lastSessionID().has_value());

  Reply("POST", kCallPath, {{"code", 200}, {"data", "S"}});
  BXCOutcome made;
  EXPECT_EQ(CallUID("u2", &made), "S");
  ExpectSuccess(made);
  EXPECT_EQ(calls_->lastSessionID(), "S");
  EXPECT_EQ(json::Text(RequestEvent("POST", kCallPath), "body"),
            R"({"is_group": false, "phones": [], "uids": ["u2"]})");

  // The same path now answers with a refusal, so the second call fails after the first has already
  // set the last session to "S".
  Route("POST", kCallPath, {{"body", kRefused}});
  BXCOutcome refused;
  CallUID("u3", &refused);
  ExpectFailure(refused, "PERMISSION_DENIED");
  EXPECT_EQ(calls_->lastSessionID(), "S") << "a failed call keeps the last session";

  Reply("DELETE", "/api/mobile/call/S", {{"code", 200}});
  const BXCOutcome cancel =
      Run([&](auto success, auto failure) { calls_->cancelLastCall(success, failure); });
  ExpectSuccess(cancel);
  RequestEvent("DELETE", "/api/mobile/call/S");
  EXPECT_EQ(calls_->lastSessionID(), "S") << "kept after the call ended";
  // Two cancels were made but one DELETE is expected. Had the first cancel, made without a
  // session, reached the service, the count would be 2.
  const auto deletes = std::ranges::count_if(
      RequestEvents(), [](const Json& event) { return json::Text(event, "method") == "DELETE"; });
  EXPECT_EQ(deletes, 1) << "the cancel without a last session sent nothing";
}

TEST_F(BXCCallManagerTest, RepeatingACallThatCannotBePlacedFailsBeforeReturning) {
  CacheCall("kind 3", 3, {"u2"});
  // Taken as a baseline because signing in may already have made requests; only growth from here
  // on matters.
  const size_t requests_before = RequestEvents().size();
  const struct {
    const char* callID;
    // Two separate ways to fail: an ID with no cached call, and a cached call whose kind cannot be
    // repeated.
    std::string error;
  } cases[] = {{"not cached", "NOT_FOUND"}, {"kind 3", "INVALID_INPUT"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.callID);
    std::vector<BXCError> errors;
    calls_->makeCallByCallID(
        test.callID, [](const std::string&) { ADD_FAILURE(); },
        [&](const BXCError& error) { errors.push_back(error); });
    // Comparing the whole vector checks the error and also that it came exactly once. No queue has
    // run yet, so a callback that was posted for later would leave the vector empty.
    EXPECT_EQ(errors, std::vector<BXCError>{CoreError(test.error)}) << "before returning";
  }
  // Gives anything the failed calls may have posted to the main queue a chance to run before the
  // requests are counted.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(RequestEvents().size(), requests_before) << "nothing sent";
  EXPECT_FALSE(calls_->lastSessionID().has_value());
}

TEST_F(BXCCallManagerTest, MissedCountIsStoredAndToldBeforeSuccess) {
  Texts heard;
  auto delegate = std::make_shared<CountRecorder>(&heard);
  // The manager keeps no strong reference, so the local variable is what keeps the delegate alive
  // until it is reset near the end of the test.
  calls_->setNumMissedDelegate(delegate);

  Reply("GET", kMissedCountPath, {{"code", 200}, {"data", 7}});
  calls_->getNumMissedCall(
      [&](uint64_t count) { heard.push_back("success " + std::to_string(count)); }, nullptr);
  // Delegate and success callback write to one list, so its order shows which came first.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return heard.size() == 2; }, kSessionWait));
  EXPECT_EQ(heard, (Texts{"delegate 7", "success 7"}));
  EXPECT_EQ(calls_->numMissedCall(), 7u);
  heard.clear();

  Route("PUT", kMissedCountPath, {{"body", kRefused}});
  std::optional<BXCError> error;
  calls_->clearMissedCallCount(nullptr, [&](const BXCError& failure) { error = failure; });
  // The count drops from 7 to 0 before the service has answered, and the refusal that follows does
  // not bring the 7 back.
  EXPECT_EQ(calls_->numMissedCall(), 0u) << "at once";
  ASSERT_TRUE(MainQueue::RunUntil([&] { return error.has_value(); }, kSessionWait));
  EXPECT_EQ(error, CoreError("PERMISSION_DENIED"));
  EXPECT_EQ(calls_->numMissedCall(), 0u);
  EXPECT_TRUE(heard.empty()) << "not told of a failed clear";

  // Starts from a count other than 0 so that the clear has something to change. Setting it tells
  // the delegate nothing: the list expected below holds no "delegate 4".
  calls_->setNumMissedCall(4);
  Reply("PUT", kMissedCountPath, {{"code", 200}});
  calls_->clearMissedCallCount([&] { heard.push_back("success"); }, nullptr);
  EXPECT_EQ(calls_->numMissedCall(), 0u);
  ASSERT_TRUE(MainQueue::RunUntil([&] { return heard.size() == 2; }, kSessionWait));
  EXPECT_EQ(heard, (Texts{"delegate 0", "success"}));

  Route("GET", kMissedCountPath, {{"body", kRefused}});
  BXCOutcome read;
  RunFor<uint64_t>([&](auto success, auto failure) { calls_->getNumMissedCall(success, failure); },
                   &read);
  ExpectFailure(read, "PERMISSION_DENIED");
  EXPECT_EQ(calls_->numMissedCall(), 0u) << "a failed read keeps the count";

  delegate.reset();
  // Dropping the one strong reference makes the getter return null, rather than a pointer to a
  // dead object.
  EXPECT_EQ(calls_->numMissedDelegate(), nullptr);
  Reply("GET", kMissedCountPath, {{"code", 200}, {"data", 3}});
  EXPECT_EQ(RunFor<uint64_t>(
                [&](auto success, auto failure) { calls_->getNumMissedCall(success, failure); }),
            3u);
  // The list was not emptied after the successful clear, so the 2 entries are still "delegate 0"
  // and "success"; a notification for the 3 would have made it 3 entries.
  EXPECT_EQ(heard.size(), 2u) << "an expired delegate is skipped";
}

TEST_F(BXCCallManagerTest, FeedCallEventsReachTheDelegatesInOrderOnTheReceiveThread) {
  CallLog log;
  const auto a = std::make_shared<CallRecorder>("A", &log);
  const auto b = std::make_shared<CallRecorder>("B", &log);
  calls_->addDelegate(a);
  // The test keeps no pointer to this one, yet expects to hear from it, so the manager must hold
  // call delegates strongly, unlike the missed-count delegate.
  calls_->addDelegate(std::make_shared<GroupStartRecorder>(&log));
  calls_->addDelegate(b);
  // Adding the same delegate again gives it a second place at the end of the order, not a merged
  // one.
  calls_->addDelegate(a);

  const struct {
    const char* body;
    std::string event;
  } events[] = {
      {R"({"type": 48, "call_id": "S48"})", "48 S48"},
      {R"({"type": 49, "call_id": "S49"})", "49 S49"},
      {R"({"type": 50, "group_id": "S50"})", "50 S50"},
      {R"({"type": 51, "call_id": "S51", "member": "u2", "mobile": "138"})", "51 S51 u2 138"},
      {R"({"type": 52, "call_id": "S52", "member": "", "mobile": "139"})", "52 S52  139"},
      {R"({"type": 53, "call_id": "S53"})", "53 S53"},
  };
  int id = 0;
  for (const auto& test : events) {
    SCOPED_TRACE(test.body);
    Send(FeedStanza("f" + std::to_string(++id), test.body));
    // Registration order is A, G, B, A. For type 50 that gives "A:50 S50", "G:50 S50", "B:50 S50",
    // "A:50 S50"; for the other types G is silent and three lines remain.
    Texts expected = {"A:" + test.event, "B:" + test.event, "A:" + test.event};
    if (test.event.starts_with("50")) expected.insert(expected.begin() + 1, "G:" + test.event);
    WaitForLines(log, expected.size());
    EXPECT_EQ(log.Take(), expected);
  }
  EXPECT_FALSE(log.on_main_thread);
  EXPECT_EQ(log.manager, calls_.get());

  // Four bodies that must produce no line: text that does not parse, an object with no type, and
  // the types 47 and 54 just outside the range 48 to 53.
  for (const char* body : {"not json", R"({"call_id": "S"})", R"({"type": 47, "call_id": "S"})",
                           R"({"type": 54, "call_id": "S"})"}) {
    Send(FeedStanza("f" + std::to_string(++id), body));
  }
  // One removal has to drop both places A holds, since the event below is expected from B alone.
  // That event also marks the point where the four bodies before it have been handled.
  calls_->removeDelegate(a);
  Send(FeedStanza("f" + std::to_string(++id), R"({"type": 48, "call_id": "S"})"));
  WaitForLines(log, 1);
  EXPECT_EQ(log.Take(), Texts{"B:48 S"}) << "nothing for the feed without a call event";
}

TEST_F(BXCCallManagerTest, HistoryAndBillFillTheCacheTheFrontReads) {
  // "r1" carries members and two calls, while "r0" leaves those fields out and has to come back
  // with empty lists instead of failing the whole reply.
  const Json records = Json::array({
      {{"_id", "r1"},
       {"category", 1},
       {"members", {{{"uid", "u2"}, {"mobile", "138"}}}},
       {"unread_count", 2},
       {"calls", {{{"start_at", 100}, {"duration", 5}}, {{"start_at", 300}, {"accepted", 1}}}}},
      {{"_id", "r0"}, {"category", 2}},
  });
  Reply("GET", kRecordsPath, {{"code", 200}, {"data", records}});
  const auto history = RunFor<BXCCallManager::Calls>(
      [&](auto success, auto failure) { calls_->getRecentCallingHistory(success, failure); });
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]->numMissed(), 2u);

  const BXCCallManager::Calls cached = calls_->fetchCallsFromCache();
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0]->callID(), "r1");
  EXPECT_EQ(cached[0]->UIDs(), Texts{"u2"});
  EXPECT_EQ(cached[0]->phoneNumbers(), Texts{"138"});
  EXPECT_EQ(cached[1]->callID(), "r0");
  EXPECT_TRUE(cached[1]->UIDs().empty());
  EXPECT_TRUE(cached[1]->phoneNumbers().empty());

  const BXCCallManager::Sessions sessions = calls_->fetchSessionFromCacheByCallID("r1");
  ASSERT_EQ(sessions.size(), 2u);
  // Sessions come latest start first: the reply lists the call at 100 before the one at 300, and
  // the cache returns 300 ahead of it.
  EXPECT_EQ(sessions[0]->startedAt(), 300);
  EXPECT_TRUE(sessions[0]->isAccepted());
  EXPECT_EQ(sessions[1]->talkTime(), 5);
  EXPECT_EQ(calls_->fetchCallByCallID("r1")->type(), 1u);
  // An unknown ID gives null for a single call but an empty list for its sessions, so callers need
  // a null check only for the first.
  EXPECT_EQ(calls_->fetchCallByCallID("unknown"), nullptr);
  EXPECT_TRUE(calls_->fetchSessionFromCacheByCallID("unknown").empty());

  Reply("GET", "/api/mobile/call/duration",
        {{"code", 200},
         {"data",
          {{"uid", "u1"},
           {"basic", 100},
           {"addition", 20},
           {"current", 59},
           {"start_date", 1700000000}}}});
  const auto bill = RunFor<std::shared_ptr<BXCCallingBill>>(
      [&](auto success, auto failure) { calls_->getMyCallingBill(success, failure); });
  ASSERT_NE(bill, nullptr);
  // The remaining time is the reply's "current" value, 59, taken as sent and not worked out from
  // the 100 and 20.
  EXPECT_EQ(bill->remainingTalkTime(), 59);
  const auto cached_bill = calls_->fetchMyBillFromCache();
  ASSERT_NE(cached_bill, nullptr);
  EXPECT_EQ(cached_bill->UID(), "u1");
  EXPECT_EQ(cached_bill->basicTalkTime(), 100);
  EXPECT_EQ(cached_bill->additionalTalkTime(), 20);
  EXPECT_EQ(cached_bill->startedAt(), 1700000000);

  Reply("GET", "/api/mobile/call/S",
        {{"code", 200},
         {"data", {{"participants", {{{"uid", "u2"}, {"active", 1}}, {{"phone", "138"}}}}}}});
  const auto participants = RunFor<BXCCallManager::SessionUsers>([&](auto success, auto failure) {
    calls_->getSessionStatusBySessionID("S", success, failure);
  });
  ASSERT_EQ(participants.size(), 2u);
  EXPECT_EQ(participants[0]->UID(), "u2");
  EXPECT_TRUE(participants[0]->isActive());
  // A participant known by phone has no UID at all, which differs from having an empty one.
  EXPECT_EQ(participants[1]->UID(), std::nullopt);
  EXPECT_EQ(participants[1]->phoneNumber(), "138");
}

TEST_F(BXCCallManagerTest, DelegatesChangingDuringAFeedBurstMissNothingTheyWereRegisteredFor) {
  CallLog steady_log;
  CallLog churn_log;
  // Registered before the first stanza and never removed while the burst runs, so it is owed each
  // of the 40 events whatever happens to the delegates around it.
  const auto steady = std::make_shared<CallRecorder>("S", &steady_log);
  calls_->addDelegate(steady);
  constexpr int kBurst = 40;
  std::vector<std::shared_ptr<CallRecorder>> churn;
  // Adds one delegate and removes the oldest of the last few.
  const auto change_delegates = [&] {
    auto delegate = std::make_shared<CallRecorder>("C", &churn_log);
    calls_->addDelegate(delegate);
    churn.push_back(delegate);
    // From the fourth addition on, each change is one add and one removal, so three churning
    // delegates stay registered while the list keeps changing under the receive thread.
    if (churn.size() > 3) {
      calls_->removeDelegate(churn.front());
      churn.erase(churn.begin());
    }
  };
  for (int i = 0; i < kBurst; ++i) {
    // Each stanza gets its own call ID, "burst-0" to "burst-39", so a lost or repeated event can
    // be told apart afterwards.
    Send(FeedStanza("b" + std::to_string(i),
                    R"({"type": 48, "call_id": "burst-)" + std::to_string(i) + R"("})"));
    change_delegates();
  }
  ASSERT_TRUE(MainQueue::RunUntil(
      [&] {
        // The condition changes the delegates each time it is checked, so the churn lasts until
        // the burst has been delivered and not just while it is being sent.
        change_delegates();
        return steady_log.size() >= size_t{kBurst};
      },
      kSessionWait));
  for (const auto& delegate : churn) calls_->removeDelegate(delegate);

  std::map<std::string, int> heard;
  for (const std::string& line : steady_log.Take()) ++heard[line];
  // 40 different lines rule out a lost event, and a count of 1 for each rules out a double
  // delivery. The churn log is left unchecked, since what it hears depends on timing.
  ASSERT_EQ(heard.size(), size_t{kBurst});
  for (const auto& [line, count] : heard) EXPECT_EQ(count, 1) << line;
}

TEST_F(BXCCallManagerTest, AReplacedFrontFailsWithNotFoundAndHearsNoMoreEvents) {
  CallLog log;
  // This copy keeps the first front alive after the fixture's pointers move to the new session, as
  // an app holding on to an old manager would.
  const auto old_front = calls_;
  old_front->addDelegate(std::make_shared<CallRecorder>("old", &log));
  director_ = SignIn("u1");
  calls_ = BXCCallManager::defaultManager();
  ASSERT_NE(calls_, old_front);
  calls_->addDelegate(std::make_shared<CallRecorder>("new", &log));

  BXCOutcome stale;
  RunFor<std::string>(
      [&](auto success, auto failure) { old_front->makeCallByUID("u2", success, failure); },
      &stale);
  ExpectFailure(stale, "NOT_FOUND");
  // Lands in the new session's cache, because the second sign-in made that director the default.
  // The old front has to come up empty rather than read through to it.
  CacheCall("r-new", 1, {"u2"});
  EXPECT_TRUE(old_front->fetchCallsFromCache().empty());
  EXPECT_EQ(old_front->fetchCallByCallID("r-new"), nullptr);
  EXPECT_NE(calls_->fetchCallByCallID("r-new"), nullptr);

  Send(FeedStanza("f1", R"({"type": 53, "call_id": "S"})"));
  // The second event closes the check on the first: stanzas are dispatched in order, so once "T"
  // is heard, any line the old front had added for "S" would already be in the log.
  Send(FeedStanza("f2", R"({"type": 48, "call_id": "T"})"));
  WaitForLines(log, 2);
  EXPECT_EQ(log.Take(), (Texts{"new:53 S", "new:48 T"}));
}

}  // namespace
}  // namespace brixo::test
