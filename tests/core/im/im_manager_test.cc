/*
 * Checks the manager of one-to-one sessions: its cache of rows with the time of the last change,
 * and the service calls that update it. Each test signs in first and scripts the service's
 * replies; a call's outcome reaches its callback through the main queue. The cache follows only
 * what the service has confirmed, so the failure cases look at the rows as well as at the reported
 * error.
 */
#include "core/im/im_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "core/utils/clock.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

const Json kAccepted = {{"code", 200}};
const Json kNotFound = {{"code", 404}};

class IMManagerTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    if (HasFatalFailure()) return;
    SignIn();
  }

  void TearDown() override {
    // One test installs a clock that reads its own local variable. That variable is gone when the
    // test body ends, so the source is taken back here.
    Clock::SetSource({});
    WebApiTest::TearDown();
  }

  // Fetched anew each time because SignIn can replace the session in the middle of a test.
  static IMManager* ims() { return IMManager::DefaultManager(); }

  // Starts GetIMs; `result` gets (ok, error, number of sessions reported).
  static void List(int* calls, std::tuple<bool, std::string, size_t>* result) {
    ims()->GetIMs([calls, result](bool ok, const std::string& error, IMManager::IMs sessions) {
      ++*calls;
      *result = {ok, error, sessions.size()};
    });
  }

  static std::pair<bool, std::string> Close(const std::string& id) {
    return Run([&id](auto done) { ims()->CloseIM(id, done); });
  }
};

TEST_F(IMManagerTest, CacheKeepsIdsWithQuotesApart) {
  // An empty batch is allowed and still carries a time; the next save moves it from 5 to 7.
  ims()->SaveImsToCache({}, 5);
  IMManager::IMs batch;
  batch.push_back(std::make_unique<IM>("s'1;", "u1", "u'2", "u1", 10, true));
  batch.push_back(std::make_unique<IM>("s2", "u1", "u3", "u1", 11, false));
  ims()->SaveImsToCache(batch, 7);
  // The time passed with the batch counts, not the creation times 10 and 11 of its rows.
  EXPECT_EQ(ims()->LastTimestamp(), 7);
  const auto quoted = ims()->FetchImFromCacheByToUid("u'2");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->id(), "s'1;");
  EXPECT_TRUE(quoted->starred());
  EXPECT_EQ(ims()->FetchImFromCacheByToUid("nobody"), nullptr);
  EXPECT_TRUE(ims()->DeleteImInCache("s'1;", 9));
  EXPECT_EQ(ims()->FetchImsFromCache().size(), 1u);
  EXPECT_EQ(ims()->LastTimestamp(), 9);
}

TEST_F(IMManagerTest, CloseStopsAtTheFirstFailingStep) {
  // The row is starred, so closing takes two steps: unstar, then delete.
  ims()->InsertImIntoCache(IM("s1", "u1", "u2", "u1", 1, true), 1);
  Reply("PUT", "/api/sessions/s1/unstar", kNotFound);
  EXPECT_EQ(Close("s1"), std::make_pair(false, std::string("NOT_FOUND")));
  for (const Json& request : RequestEvents()) EXPECT_NE(json::Text(request, "method"), "DELETE");
  ASSERT_NE(ims()->FetchImFromCacheByImId("s1"), nullptr);

  Reply("PUT", "/api/sessions/s1/unstar", kAccepted);
  Reply("DELETE", "/api/sessions/s1", kNotFound);
  EXPECT_EQ(Close("s1"), std::make_pair(false, std::string("NOT_FOUND")));
  const auto kept = ims()->FetchImFromCacheByImId("s1");
  ASSERT_NE(kept, nullptr);
  // The service accepted the unstar but refused the delete. The cached row still has its star,
  // because the cache changes only after the whole close has succeeded.
  EXPECT_TRUE(kept->starred());

  Reply("DELETE", "/api/sessions/s1", kAccepted);
  EXPECT_EQ(Close("s1"), std::make_pair(true, std::string()));
  EXPECT_EQ(ims()->FetchImFromCacheByImId("s1"), nullptr);
}

TEST_F(IMManagerTest, StarOfAnUncachedSessionWritesNothing) {
  Reply("PUT", "/api/sessions/s9/star", kAccepted);
  EXPECT_EQ(Run([](auto done) { ims()->StarIM("s9", done); }), std::make_pair(true, std::string()));
  // The star is accepted by the service, yet no row is made up for a session the cache does not
  // know.
  EXPECT_TRUE(ims()->FetchImsFromCache().empty());
}

TEST_F(IMManagerTest, NewSessionKeepsAStarredRowAndHandsOnTheServersSession) {
  ims()->InsertImIntoCache(IM("s1", "u1", "u2", "u1", 1, true), 1);
  // The reply says nothing about a star, so the one checked at the end can only come from the row
  // already cached.
  Reply("POST", "/api/session",
        {{"code", 200}, {"data", {{"_id", "s1"}, {"to", {{"uid", "u2"}}}}}});
  int calls = 0;
  ims()->NewIM("u2", [&](bool ok, const std::string& error, std::unique_ptr<IM> session) {
    ++calls;
    EXPECT_TRUE(ok) << error;
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->id(), "s1");
  });
  ASSERT_TRUE(CompletedOnce(calls));
  const auto row = ims()->FetchImFromCacheByImId("s1");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->starred());
}

TEST_F(IMManagerTest, ListingTwiceKeepsOneRowEachAndReportsCacheOnlySessions) {
  // The service does not list s0, yet it is reported: s1 and s2 from the reply plus s0 make 3. The
  // second round must give 3 again, not add rows.
  ims()->InsertImIntoCache(IM("s0", "u1", "u9", "u1", 1, false), 1);
  const Json list = {{"code", 200}, {"data", {{{"_id", "s1"}}, {{"_id", "s2"}}}}};
  for (int round = 0; round < 2; ++round) {
    Reply("GET", "/api/sessions", list);
    int calls = 0;
    size_t reported = 0;
    ims()->GetIMs([&](bool ok, const std::string& error, IMManager::IMs sessions) {
      ++calls;
      EXPECT_TRUE(ok) << error;
      reported = sessions.size();
    });
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(reported, 3u);
  }
  EXPECT_EQ(ims()->FetchImsFromCache().size(), 3u);
}

TEST_F(IMManagerTest, ListingIsStampedWithTheTimeOfTheCall) {
  int64_t now_seconds = 1000;
  Clock::SetSource([&now_seconds] { return now_seconds * 1000; });
  Route("GET", "/api/sessions",
        {{"hold", true}, {"body", {{"code", 200}, {"data", Json::array()}}}});
  int calls = 0;
  std::tuple<bool, std::string, size_t> result;
  List(&calls, &result);
  WaitHeld();
  // The clock moves on while the reply is held, so the two possible stamps differ: 1000 for the
  // call, 2000 for the reply.
  now_seconds = 2000;
  Release("GET", "/api/sessions");
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_TRUE(std::get<0>(result)) << std::get<1>(result);
  EXPECT_EQ(ims()->LastTimestamp(), 1000);
}

TEST_F(IMManagerTest, ARefusedListingLeavesTheCacheAlone) {
  ims()->InsertImIntoCache(IM("s0", "u1", "u9", "u1", 1, false), 3);
  RefuseConnections();
  int calls = 0;
  std::tuple<bool, std::string, size_t> result;
  List(&calls, &result);
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_FALSE(std::get<0>(result));
  EXPECT_FALSE(std::get<1>(result).empty());
  EXPECT_EQ(std::get<2>(result), 0u);
  EXPECT_EQ(ims()->FetchImsFromCache().size(), 1u);
  // The stamp stays at 3 as well, so a failed listing does not pass for a fresh one.
  EXPECT_EQ(ims()->LastTimestamp(), 3);
}

TEST_F(IMManagerTest, ALateReplyForAReplacedSessionTouchesNoCache) {
  Route("GET", "/api/sessions",
        {{"hold", true}, {"body", {{"code", 200}, {"data", {{{"_id", "s1"}}}}}}});
  int calls = 0;
  std::tuple<bool, std::string, size_t> result;
  List(&calls, &result);
  WaitHeld();
  SignIn();  // a new session, on a fresh data root
  Release("GET", "/api/sessions");
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(result, std::make_tuple(false, std::string("session replaced"), size_t{0}));
  // This reads the new session's cache, where s1 would turn up if the late reply were stored
  // through the current default.
  EXPECT_TRUE(ims()->FetchImsFromCache().empty());
}

}  // namespace
}  // namespace brixo::test
