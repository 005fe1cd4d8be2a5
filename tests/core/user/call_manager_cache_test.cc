/*
 * Writes calls, call sessions and bills through CallManager into a real SQLite database in a
 * temporary directory and reads them back, through its fetch methods or as the raw text of a
 * column. The fixture can replace the director with a new one over the same directory, so a check
 * made after that sees what reached the file and not what stayed in memory. The manager pointer
 * belongs to the current director and is taken again at each such change. The last test drops a
 * table to see what a failing statement leaves behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "core/director/director.h"
#include "core/sql/record_set.h"
#include "core/user/call.h"
#include "core/user/call_manager.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

using Texts = std::vector<std::string>;

// Type 2 differs from the 1 that a new Session starts with, so a type that was not stored or not
// read back shows in the checks.
Session MakeSession(const std::string& call_id, int64_t start_at, int32_t duration) {
  Session session;
  session.set_call_id(call_id);
  session.set_start_at(start_at);
  session.set_duration(duration);
  session.set_type(2);
  session.set_accepted(true);
  return session;
}

// Keeps the order of the input, so one comparison covers both which sessions came back and how
// they were sorted.
std::vector<int64_t> StartTimes(const std::vector<Session>& sessions) {
  std::vector<int64_t> times;
  for (const Session& session : sessions) times.push_back(session.start_at());
  return times;
}

class CallManagerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempDir("calls");
    Reopen();
  }
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  // A new session over the same per-user database.
  void Reopen() {
    Director::ResetDefaultDirector(nullptr);
    director_ = test::InstallTestDirector(root_);
    // The pointer taken from the previous director must not be used any more, so it is fetched
    // again here.
    calls_ = director_->call_manager();
  }

  // The stored texts of one column, in row order.
  Texts Column(const std::string& table, const std::string& column) const {
    // The array closes with a kUseEnd entry instead of being passed with a count.
    const sql::Field text_column[] = {sql::Field("v", sql::kTypeText), sql::Field(sql::kUseEnd)};
    sql::RecordSet rows(calls_->MainDatabaseHandler(), text_column);
    // Both names are pasted into the statement, so tests pass plain literals. There is no ORDER
    // BY: the call checks expect rows in the order they were saved, while the bill check compares
    // without order.
    EXPECT_TRUE(rows.query("SELECT " + column + " FROM " + table));
    Texts texts;
    for (int i = 0; i < rows.count(); ++i)
      texts.push_back(rows.getRecord(i)->getValue(0)->asString());
    return texts;
  }

  std::string root_;
  std::shared_ptr<Director> director_;
  CallManager* calls_ = nullptr;
};

// Each list is stored as one text joined by commas: {"a", "b"} becomes "a,b". An empty list
// becomes an empty text, which has to read back as no entries and not as one empty entry.
TEST_F(CallManagerCacheTest, CallsSurviveARestartWithTheirListsAsText) {
  std::vector<std::unique_ptr<Call>> calls;
  // The time 4102444800 is above 2147483647, so a column read as a signed 32-bit number would not
  // return it.
  calls.push_back(std::make_unique<Call>("c1", Call::kIndividual, Texts{"a", "b"}, Texts{}, true, 3,
                                         4102444800));
  calls.push_back(
      std::make_unique<Call>("c'2", Call::kGroup, Texts{"u1"}, Texts{"138", "139"}, false, 0, 5));
  calls_->SaveCallsToCache(calls);
  EXPECT_EQ(Column("calls", "uids"), (Texts{"a,b", "u1"}));
  EXPECT_EQ(Column("calls", "phones"), (Texts{"", "138,139"}));

  Reopen();
  const auto stored = calls_->FetchCallsFromCache();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->id(), "c1");
  EXPECT_EQ(stored[0]->type(), Call::kIndividual);
  EXPECT_EQ(stored[0]->uids(), (Texts{"a", "b"}));
  EXPECT_TRUE(stored[0]->phone_numbers().empty());
  EXPECT_TRUE(stored[0]->latest_status());
  EXPECT_EQ(stored[0]->unread_count(), 3);
  EXPECT_EQ(stored[0]->latest_time(), 4102444800);

  const auto quoted = calls_->FetchCallFromCacheByCallId("c'2");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->type(), Call::kGroup);
  EXPECT_EQ(quoted->phone_numbers(), (Texts{"138", "139"}));
  EXPECT_FALSE(quoted->latest_status());
  // Pasted between quotes this text would make the condition true for both rows; as a bound or
  // escaped value it is an id that no row has.
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("c' OR '1'='1"), nullptr);

  // Saving again replaces the row.
  calls_->SaveCallToCache(Call("c1", Call::kGroup, Texts{}, Texts{"1"}, false, 0, 6));
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("c1")->phone_numbers(), Texts{"1"});
  // Still two: the second save of "c1" took the place of the first instead of adding a third row.
  EXPECT_EQ(calls_->FetchCallsFromCache().size(), 2u);
}

TEST_F(CallManagerCacheTest, SessionsBelongToTheirRecordLatestFirst) {
  // The two sessions of "c1" go in oldest first with one of "c2" between them, so 300 before 100
  // can only come from sorting.
  calls_->InsertSessionsToCache(
      {MakeSession("c1", 100, 5), MakeSession("c2", 500, 1), MakeSession("c1", 300, 7)});
  calls_->InsertSessionToCache(MakeSession("c'3", 50, 0));

  const std::vector<Session> first = calls_->FetchSessionsFromCacheByCallId("c1");
  EXPECT_EQ(StartTimes(first), (std::vector<int64_t>{300, 100}));
  EXPECT_EQ(first[0].duration(), 7);
  EXPECT_EQ(first[0].type(), 2);
  EXPECT_TRUE(first[0].accepted());
  EXPECT_EQ(first[0].call_id(), "c1");
  EXPECT_EQ(calls_->FetchSessionsFromCacheByCallId("c'3").size(), 1u);
  // "c" begins each stored id, so a prefix match would find sessions here; the id must match
  // whole.
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("c").empty());

  // A record that repeats an unknown group is found by its members.
  const std::string members_id = Call::CallIdFromUidsAndNumbers({"u2", "u1"}, {"138"});
  calls_->InsertSessionToCache(MakeSession(members_id, 9, 1));
  // The same three members, split differently between uids and numbers, lead to the stored session
  // because the id is built from the sorted mix of both.
  EXPECT_EQ(StartTimes(calls_->FetchSessionsFromCacheByMembers({"u1"}, {"138", "u2"})),
            std::vector<int64_t>{9});

  calls_->SaveCallToCache(Call("c1", Call::kIndividual, Texts{"a"}, Texts{}, false, 0, 1));
  // Removes the call together with its sessions, while the session of "c2" stays.
  calls_->RazeCallFromCacheByCallId("c1");
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("c1"), nullptr);
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("c1").empty());
  EXPECT_EQ(calls_->FetchSessionsFromCacheByCallId("c2").size(), 1u);

  calls_->DeleteAllSessionsFromCache();
  EXPECT_TRUE(Column("callingSessions", "callID").empty());
}

TEST_F(CallManagerCacheTest, TheBillIsKeptPerUser) {
  EXPECT_EQ(calls_->FetchMyBillFromCache(), nullptr);

  CallingBill bill;
  bill.set_uid("u1");
  // Above the signed 32-bit maximum, so the amount must be stored and read without turning
  // negative.
  bill.set_basic(4000000000u);
  bill.set_addition(2);
  bill.set_current(3);
  bill.set_start_date(4102444800);
  calls_->SaveBillToCache(bill);
  bill.set_uid("u2");
  calls_->SaveBillToCache(bill);
  bill.set_uid("u1");
  bill.set_current(1);
  // The third save replaces the first bill of "u1", changing current from 3 to 1; the bill of "u2"
  // saved between them stays.
  calls_->SaveBillToCache(bill);

  Reopen();
  const auto mine = calls_->FetchMyBillFromCache();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->uid(), "u1");
  EXPECT_EQ(mine->basic(), 4000000000u);
  EXPECT_EQ(mine->addition(), 2u);
  EXPECT_EQ(mine->current(), 1u);
  EXPECT_EQ(mine->start_date(), 4102444800);
  EXPECT_THAT(Column("bill", "uid"), ::testing::UnorderedElementsAre("u1", "u2"));

  calls_->DeleteAllBillsFromCache();
  EXPECT_EQ(calls_->FetchBillFromCacheByUid("u2"), nullptr);
}

TEST_F(CallManagerCacheTest, AnSQLiteFailureEndsTheOperationAndReleasesLockAndTransaction) {
  ASSERT_EQ(
      sqlite3_exec(calls_->MainDatabaseHandler(), "DROP TABLE calls", nullptr, nullptr, nullptr),
      SQLITE_OK);
  Call call;
  std::vector<std::unique_ptr<Call>> calls;
  // One entry makes the batch save reach an insert into the dropped table.
  calls.push_back(std::make_unique<Call>());
  calls_->SaveCallToCache(call);
  calls_->SaveCallsToCache(calls);
  calls_->DeleteAllCallsFromCache();
  EXPECT_TRUE(calls_->FetchCallsFromCache().empty());
  EXPECT_EQ(calls_->FetchCallFromCacheByCallId("c1"), nullptr);

  // SQLite returns zero here between BEGIN and the matching COMMIT or ROLLBACK, so nonzero means
  // the failed batch was closed.
  EXPECT_NE(sqlite3_get_autocommit(calls_->MainDatabaseHandler()), 0) << "no transaction open";
  // Would deadlock if the mutex stayed taken.
  calls_->DeleteAllSessionsFromCache();
  EXPECT_TRUE(calls_->FetchSessionsFromCacheByCallId("c1").empty());
}

}  // namespace
}  // namespace brixo
