/*
 * Checks that four fetches (sessions, team members, member states, recent messages) report failure
 * when the database refuses the write, and succeed once it accepts it. The operations sit in a
 * table, each with its canned reply, a starter, a query that finds the stored row and a reader for
 * its time stamp. The one test walks the table in order on a single session. For each entry it
 * locks the file from a second connection, runs the operation, releases the lock and runs it
 * again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/chat/chat_manager.h"
#include "core/im/im_manager.h"
#include "core/sql/sql_database.h"
#include "core/user/user_manager.h"
#include "tests/core/chat/chat_manager_web_fixture.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

using Done = std::function<void(bool ok, const std::string& error)>;

// An operation that stores the server's answer in one batch, and what shows
// that answer stored and the operation's stamp moved.
struct FetchingOperation {
  const char* name;
  const char* path;
  Json reply;
  std::function<void(const Director&, Done)> start;
  const char* stored_query;
  // Read before and after the locked run. The two user operations return a constant 0 here, so the
  // stamp comparison tells something only for sessions and messages.
  std::function<long(const Director&)> stamp;
};

// The order counts, because the entries share one database: the status entry updates the u3 row
// that the members entry stored.
const FetchingOperation kOperations[] = {
    {"GetIMs",
     "/api/sessions",
     {{"code", 200}, {"data", {{{"_id", "s1"}}}}},
     [](const Director& director, Done done) {
       director.im_manager()->GetIMs(
           [done](bool ok, const std::string& error, IMManager::IMs) { done(ok, error); });
     },
     "SELECT IMID FROM sessions WHERE IMID='s1'",
     [](const Director& director) { return director.im_manager()->LastTimestamp(); }},
    {"GetTeamMembers",
     "/api/team/members",
     {{"code", 200},
      {"data",
       {{"new", {{{"uid", "u3"}, {"name", "cy"}}}},
        {"updated", Json::array()},
        {"deleted", Json::array()}}}},
     [](const Director& director, Done done) {
       director.user_manager()->GetTeamMembers(
           [done](bool ok, const std::string& error, UserManager::Users) { done(ok, error); });
     },
     "SELECT userID FROM contacts WHERE userID='u3'",
     [](const Director&) { return 0L; }},
    // After the members' run, u3 is cached.
    {"GetUsersStatus",
     "/api/team/members/state",
     {{"code", 200}, {"data", {{{"uid", "u3"}, {"state", 2}}}}},
     [](const Director& director, Done done) {
       director.user_manager()->GetUsersStatus(std::move(done));
     },
     "SELECT userID FROM contacts WHERE userID='u3' AND status=2",
     [](const Director&) { return 0L; }},
    {"SyncRecentMessagesWithServer",
     "/api/messages/personal",
     {{"code", 200},
      {"data",
       {{{"messages",
          {{{"_id", "m1"},
            {"from", {{"uid", "u2"}, {"type", 1}}},
            {"to", {{"id", "c1"}, {"type", 1}}},
            {"type", 1},
            {"body", {{"content", "hi"}}},
            {"created_at", 1'700'000'000}}}}}}}},
     [](const Director& director, Done done) {
       director.chat_manager()->SyncRecentMessagesWithServer(10, std::move(done));
     },
     "SELECT messageId FROM message_c1 WHERE messageId='m1'",
     [](const Director& director) { return director.chat_manager()->LastTimestamp(); }},
};

class FetchedAnswerStoreTest : public ChatManagerWebTest {
 protected:
  // Must name the file the session itself has open, since both the competing lock and the row
  // queries go through this path.
  std::string DatabasePath() const { return root_ + "/t1/u1/Brixo.db"; }
  bool Stored(const FetchingOperation& operation) const {
    return !QueryRows(DatabasePath(), operation.stored_query).empty();
  }
};

// Another connection holds the write lock past the session's wait: the
// answer is not stored, so the operation fails and leaves its stamp, and the
// next run fetches and stores it.
TEST_F(FetchedAnswerStoreTest, AnAnswerNotStoredFailsTheOperationAndIsFetchedAgain) {
  // Waits one millisecond for a lock instead of the session's usual time, so each locked run fails
  // quickly.
  sqlite3_busy_timeout(director_->main_db()->getHandle(), 1);
  for (const FetchingOperation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    Reply("GET", operation.path, operation.reply);
    const long stamp_before = operation.stamp(*director_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at this
    // connection's first write, and the operation would get through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto [locked_ok, locked_error] =
        Run([&](Done done) { operation.start(*director_, std::move(done)); });
    EXPECT_FALSE(locked_ok) << "reported stored";
    EXPECT_FALSE(locked_error.empty());
    EXPECT_FALSE(Stored(operation));
    // A stamp moved without its rows would make the next fetch start after data that was never
    // stored.
    EXPECT_EQ(operation.stamp(*director_), stamp_before);

    // The lock has to go before the second run, which would otherwise fail like the first. The
    // reply set above serves both runs.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    const auto [ok, error] = Run([&](Done done) { operation.start(*director_, std::move(done)); });
    EXPECT_TRUE(ok) << error;
    EXPECT_TRUE(Stored(operation));
  }
}

}  // namespace
}  // namespace brixo::test
