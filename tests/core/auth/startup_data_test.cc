/*
 * Stores one parsed start-up payload in a test database and checks both the rows and the way they
 * were written. The first test calls the store directly and watches the connection through a
 * commit hook and a statement trace. The second drops one table per round and runs the background
 * store, whose outcome arrives through the main queue. Both work on the default director, which
 * SetUp installs and TearDown clears again.
 */
#include "core/auth/startup_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/im/im_manager.h"
#include "core/service/service_manager.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_test_support.h"
#include "core/user/user_manager.h"
#include "core/utils/main_queue.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

// The three channels carry two members, one member and no members key at all, so the store meets
// each of these shapes. The one message is addressed to c1.
const char kStartupData[] = R"({
  "timestamp": 42,
  "members": {"new": [{"uid": "u2", "name": "bo"}], "updated": [{"uid": "u3", "name": "cy"}],
              "deleted": [{"uid": "u4", "name": "di"}]},
  "services": [{"service_id": "s1", "display_name": "Builds"}],
  "channels": [{"_id": "c1", "name": "one", "members": [{"uid": "u2"}, {"uid": "u3"}]},
               {"_id": "c2", "name": "two", "members": [{"uid": "u2"}]},
               {"_id": "c3", "name": "three"}],
  "sessions": [{"_id": "i1"}],
  "messages": [{"messages": [{"_id": "m1", "to": {"id": "c1", "type": 1},
                              "from": {"uid": "u2", "type": 1}, "body": {"content": "hi"},
                              "created_at": 5}]}]
})";

class StartupDataTest : public ::testing::Test {
 protected:
  void SetUp() override { director_ = test::InstallTestDirector(test::MakeTempDir("startup")); }
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  std::shared_ptr<Director> director_;
};

// SQLite calls this just before a commit takes effect. Returning 0 lets the commit go on; another
// value would turn it into a rollback.
int CountCommit(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

TEST_F(StartupDataTest, EachTableFamilyCommitsApartAndTheChannelsReadTheSchemaOnce) {
  const WebApi::MiscInitData init = WebApi::ReadMiscInitData(Json::parse(kStartupData));
  sqlite3* handle = director_->main_db()->getHandle();
  int commits = 0;
  sqlite3_commit_hook(handle, &CountCommit, &commits);
  test::StatementTrace trace(handle);
  StartupData::Store(*director_, init);
  // The hook points at a counter on this stack frame, so it is taken off as soon as the store has
  // returned.
  sqlite3_commit_hook(handle, nullptr, nullptr);

  // Users, services with their stamp, the channels' members (in slices of
  // the lock: at least one, at most one per channel), the channel rows,
  // sessions, messages.
  EXPECT_GE(commits, 6);
  // Five batches commit once and the members commit one to three times, so with three channels the
  // count lies between 6 and 5 + 3 = 8.
  EXPECT_LE(commits, 5 + static_cast<int>(init.channels.size()));
  int schema_reads = 0;
  // One read for the batch of three channels and one for c1, the single conversation the payload
  // has a message for, make the two expected below.
  for (const std::string& text : trace.Take()) {
    if (text.find("sqlite_master") != std::string::npos) ++schema_reads;
  }
  // The channel batch reads the schema once; each new conversation table is
  // checked once before it is made.
  EXPECT_EQ(schema_reads, 2);

  // Three lists and the robot.
  EXPECT_EQ(director_->user_manager()->FetchUsersFromCache().size(), 4u);
  EXPECT_EQ(director_->service_manager()->FetchServicesFromCache().size(), 1u);
  EXPECT_EQ(director_->channel_manager()->FetchChannelsFromCache().size(), 3u);
  EXPECT_EQ(director_->channel_manager()->FetchMembersOfChannelFromCache(*init.channels[0]).size(),
            2u);
  EXPECT_EQ(director_->im_manager()->FetchImsFromCache().size(), 1u);
  EXPECT_EQ(director_->chat_manager()
                ->FetchMessagesFromCache("c1", 0, 10, 20, nullptr, nullptr, false)
                .size(),
            1u);
  // The payload has one timestamp, 42, and each of these managers must report it, not just the one
  // stored last.
  for (const ObjectManager* manager :
       std::vector<const ObjectManager*>{director_->user_manager(), director_->channel_manager(),
                                         director_->im_manager(), director_->chat_manager()}) {
    EXPECT_EQ(manager->LastTimestamp(), 42);
  }
}

// A batch rolled back for a cause that is not the folder's (here its table
// is gone) still fails the store, which tells why.
TEST_F(StartupDataTest, ARolledBackBatchFailsTheStore) {
  // Each round breaks a different batch. The director is installed anew, so the table dropped in
  // the round before is back.
  for (const char* table : {"contacts", "services", "Channels", "sessions"}) {
    SCOPED_TRACE(table);
    director_ = test::InstallTestDirector(test::MakeTempDir("startup"));
    const std::string drop = std::string("DROP TABLE ") + table;
    ASSERT_EQ(
        sqlite3_exec(director_->main_db()->getHandle(), drop.c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // failure. A store that went well would leave the outer set and the inner empty.
    std::optional<std::optional<LocalFileFailure>> outcome;
    StartupData::StoreInBackground(
        director_, WebApi::ReadMiscInitData(Json::parse(kStartupData)),
        [&outcome](std::shared_ptr<WebApi::Models<Message>>,
                   std::optional<LocalFileFailure> failure) { outcome = std::move(failure); });
    // The test thread has to run the main queue itself, or the callback would not be delivered.
    ASSERT_TRUE(MainQueue::RunUntil([&] { return outcome.has_value(); }, test::kExpectedWait));
    ASSERT_TRUE(outcome->has_value()) << "the store said it was done";
    EXPECT_EQ((*outcome)->reason, LocalFileFailure::Reason::kOther);
    // SQLite names the table in its own message, as in "no such table: contacts", and that text
    // has to reach the caller.
    EXPECT_NE((*outcome)->detail.find(table), std::string::npos) << (*outcome)->detail;
  }
}

}  // namespace
}  // namespace brixo
