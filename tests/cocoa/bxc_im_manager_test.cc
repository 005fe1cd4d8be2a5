/*
 * Checks the direct message manager: listing, the local cache, closing, creating, and what becomes
 * of a manager once its session has been replaced. The fixture signs in as u1, caches one other
 * user, u2, and empties the session table so that a test sees only the rows it adds. Tests put
 * rows straight into the core's cache and read them back through the manager, or script the
 * service's replies and look at the recorded requests.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/im/im_manager.h"
#include "core/sql/sql_database.h"
#include "tests/cocoa/bxc_session_fixture.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

// Keeps the order of the listing, so comparing the result with a fixed list checks order as well
// as content.
std::vector<std::string> Ids(const BXCIMManager::IMs& ims) {
  std::vector<std::string> ids;
  for (const auto& im : ims) ids.push_back(im->IMID());
  return ids;
}

// What the service saw of a request, without its connection and headers.
Json Sent(const Json& request) {
  return {{"method", request["method"]}, {"target", request["target"]}, {"body", request["body"]}};
}

// Signs in and keeps both the director and its manager, since one test needs the manager to
// outlive its session.
class BXCIMManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    ims_ = BXCIMManager::defaultManager();
    ASSERT_NE(ims_, nullptr);
    // The default manager has to be the very object the director hands out, or the tests would
    // exercise a different session.
    ASSERT_EQ(ims_, director_->IMManager());
    // Only u2 gets into the user cache; a session with another peer, such as u9, has no user
    // object to show.
    BXCUserManager::defaultManager()->saveUserListToCache({User("u2")});
    // Earlier tests of this program signed in as the same user.
    Director::DefaultDirector()->im_manager()->DeleteAllImsFromCache(0);
  }

  void TearDown() override {
    ims_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Finds the file behind the core's open database and passes its path to QueryRows, so the tables
  // are read without going through the manager under test.
  static Rows Select(const std::string& sql) {
    sqlite3* handle = Director::DefaultDirector()->main_db()->getHandle();
    return QueryRows(sqlite3_db_filename(handle, "main"), sql);
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCIMManager> ims_;
};

TEST_F(BXCIMManagerTest, AnEmptyListingSucceedsEmpty) {
  Reply("GET", "/api/sessions", {{"code", 200}, {"data", Json::array()}});
  BXCOutcome outcome;
  const auto listed = RunFor<BXCIMManager::IMs>(
      [&](auto success, auto failure) { ims_->listIM(success, failure); }, &outcome);
  EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
  EXPECT_TRUE(listed.empty());
  EXPECT_TRUE(ims_->fetchIMsFromCache().empty());
  // The user u2 is cached, but that alone does not make a session with u2.
  EXPECT_EQ(ims_->fetchIMFromCacheByToUID("u2"), nullptr);
}

TEST_F(BXCIMManagerTest, CachedSessionsKeepCreatorPeerAndStar) {
  IMManager* core = Director::DefaultDirector()->im_manager();
  // s2 was created by its peer u2 and is starred; s9 was created by u1 and is not.
  ASSERT_TRUE(core->InsertImIntoCache(IM("s2", "u1", "u2", "u2", 40, true), 1));
  ASSERT_TRUE(core->InsertImIntoCache(IM("s9", "u1", "u9", "u1", 41, false), 1));

  const auto cached = ims_->fetchIMFromCacheByToUID("u2");
  ASSERT_NE(cached, nullptr);
  const auto wrapped = BXCIM::IMWithCoreIM(*core->FetchImFromCacheByImId("s2"));
  // A session looked up by its peer and one wrapped by hand from the core row must read the same,
  // so both go through the same checks.
  for (const auto& im : {cached, wrapped}) {
    EXPECT_EQ(im->IMID(), "s2");
    EXPECT_EQ(im->creatorUID(), "u2");
    EXPECT_EQ(im->creator(), "u2");
    EXPECT_TRUE(im->isStarred());
    ASSERT_NE(im->user(), nullptr);
    EXPECT_EQ(im->user()->userID(), "u2");
    EXPECT_EQ(im->numUnread(), 0u);
    EXPECT_EQ(im->coreIM().from_uid(), "u1");
    EXPECT_EQ(im->coreIM().created_at(), 0);
  }
  EXPECT_EQ(ims_->fetchIMFromCacheByIMID("s9")->user(), nullptr) << "peer not cached";

  // Three steps separate object from storage: changing the object leaves the row starred, and
  // saving it under the known id s2 does not overwrite the row either. Only the unknown id s3 adds
  // a row.
  wrapped->setStarred(false);
  EXPECT_TRUE(ims_->fetchIMFromCacheByIMID("s2")->isStarred()) << "only the object changed";
  ims_->saveIMToCache(*wrapped);
  EXPECT_TRUE(ims_->fetchIMFromCacheByIMID("s2")->isStarred()) << "a stored row stays";
  ims_->saveIMToCache(*BXCIM::createWithIMID("s3", "u1", "u3", false));
  EXPECT_EQ(Ids(ims_->fetchIMsFromCache()), (std::vector<std::string>{"s2", "s9", "s3"}));
}

TEST_F(BXCIMManagerTest, CloseStopsAtARefusedUnstar) {
  // The session is starred, so closing it begins with an unstar request.
  ASSERT_TRUE(Director::DefaultDirector()->im_manager()->InsertImIntoCache(
      IM("s1", "u1", "u2", "u1", 1, true), 1));
  Reply("PUT", "/api/sessions/s1/unstar", {{"code", 404}});
  // The delete would be accepted if it were sent, so the failure can only come from the unstar.
  Reply("DELETE", "/api/sessions/s1", {{"code", 200}});
  const BXCOutcome outcome =
      Run([&](auto success, auto failure) { ims_->closeIMWithIMID("s1", success, failure); });
  EXPECT_EQ(outcome.failures, 1);
  // The 404 of the reply shows up as the text "NOT_FOUND", while the error's code stays 200.
  EXPECT_EQ(outcome.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"}));
  for (const Json& request : RequestEvents()) EXPECT_NE(json::Text(request, "method"), "DELETE");
  // A close that failed must leave the cached session in place.
  EXPECT_NE(ims_->fetchIMFromCacheByIMID("s1"), nullptr);
}

TEST_F(BXCIMManagerTest, CreateWithATeamSendsWhatCreateWithTheUsersIdSends) {
  Reply("POST", "/api/session",
        {{"code", 200}, {"data", {{"_id", "s2"}, {"to", {{"uid", "u2"}}}, {"created_by", "u1"}}}});
  const auto by_uid = RunFor<std::shared_ptr<BXCIM>>(
      [&](auto success, auto failure) { ims_->createIMWithUID("u2", success, failure); });
  const auto by_team = RunFor<std::shared_ptr<BXCIM>>([&](auto success, auto failure) {
    // The team id has no influence on the request, so an arbitrary text will do.
    ims_->createIMWithTeamID("any", *User("u2"), success, failure);
  });
  const std::vector<Json> requests = RequestEvents();
  // Guards the two indexes below, which would wrap around with fewer than two requests. Earlier
  // requests may also be on record, so only the last two are compared.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(Sent(requests[requests.size() - 1]), Sent(requests[requests.size() - 2]));
  EXPECT_EQ(json::Text(requests.back(), "target"), "/api/session");
  for (const auto& im : {by_uid, by_team}) {
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->IMID(), "s2");
    EXPECT_EQ(im->creatorUID(), "u1");
  }
}

TEST_F(BXCIMManagerTest, HostileIdsMatchNothingAndChangeNoTable) {
  ASSERT_TRUE(Director::DefaultDirector()->im_manager()->InsertImIntoCache(
      IM("c1", "u1", "u2", "u1", 1, false), 1));
  // Taken before the lookups, so that a dropped or added table shows as a difference afterwards.
  const Rows tables = Select("SELECT name FROM sqlite_master ORDER BY name");
  // These ids would act as SQL if they were pasted into a statement: the first ends it and drops a
  // table, the second makes the condition true for every row, and the third closes the quote to
  // match c1.
  for (const std::string id : {"c1; DROP TABLE contacts", "x' OR '1'='1", "c1' --"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ims_->fetchIMFromCacheByIMID(id), nullptr);
    EXPECT_EQ(ims_->fetchIMFromCacheByToUID(id), nullptr);
  }
  EXPECT_EQ(Select("SELECT name FROM sqlite_master ORDER BY name"), tables);
  EXPECT_EQ(Ids(ims_->fetchIMsFromCache()), std::vector<std::string>{"c1"});
}

TEST_F(BXCIMManagerTest, AReplacedFrontFailsWithNotFoundAndReadsEmpty) {
  ASSERT_TRUE(Director::DefaultDirector()->im_manager()->InsertImIntoCache(
      IM("s1", "u1", "u2", "u1", 1, false), 1));
  // Keeps the first manager alive while the next line replaces the director it belongs to.
  const std::shared_ptr<BXCIMManager> old_front = ims_;
  director_ = SignIn("u1");
  const BXCOutcome stale =
      Run([&](auto success, auto failure) { old_front->starIMWithIMID("s1", success, failure); });
  // No reply is scripted for the star request; the old manager answers with "NOT_FOUND".
  EXPECT_EQ(stale.failures, 1);
  EXPECT_EQ(stale.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"}));
  EXPECT_TRUE(old_front->fetchIMsFromCache().empty());
  EXPECT_EQ(old_front->fetchIMFromCacheByIMID("s1"), nullptr);
  // The row is still there for the new manager, so the empty reads above come from the old one
  // having lost its session, not from lost data.
  EXPECT_NE(BXCIMManager::defaultManager()->fetchIMFromCacheByIMID("s1"), nullptr);
}

}  // namespace
}  // namespace brixo::test
