/*
 * Checks what the managers share through their base class: time stamps kept as text in the
 * key-value table, the lock and transactions around the one main database connection, and access
 * to its handle. The fixture installs a director over a new folder for each test, and tests reach
 * the base through whichever manager is at hand. Two tests use several threads, to see that a
 * stamp stays with its write and that reading during writes works. The last one goes without a
 * database.
 */
#include "core/director/object_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/chat/action_delegate.h"
#include "core/chat/chat_manager.h"
#include "core/chat/conversation_tables.h"
#include "core/chat/star_manager.h"
#include "core/director/director.h"
#include "core/director/scoped_transaction.h"
#include "core/entity/entity_manager.h"
#include "core/im/im_manager.h"
#include "core/service/service_manager.h"
#include "core/sql/kv_table.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_exception.h"
#include "core/sql/table.h"
#include "core/user/call_manager.h"
#include "core/user/user_manager.h"
#include "core/utils/check.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

// Stamps under a key of its own; before stamping it lets another thread that
// wants the database have it, if the lock allows.
class StampingManager : public ObjectManager {
 public:
  explicit StampingManager(Director* director) : ObjectManager(director) {}
  using ObjectManager::WriteThenStamp;

  // Called by WriteThenStamp after the write. The wait gives up `mutex`, so the other thread can
  // report itself. If the database lock is held throughout, that thread can't begin, the wait
  // times out and the stamp is written. If not, the stamp would land in the other thread's
  // transaction and be lost with it.
  bool UpdateTimestamp(long timestamp) const override {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, test::Scaled(std::chrono::milliseconds(200)),
                     [&] { return other_began; });
    return UpdateTimestampForKey(timestamp, "test_stamp");
  }
  long LastTimestamp() const override { return LastTimestampForKey("test_stamp"); }

  // Guards the two flags below, and is mutable because the stamping override is const.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool other_began = false;
  bool stamp_returned = false;
};

class ObjectManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { director_ = test::InstallTestDirector(test::MakeTempDir("managers")); }
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  std::shared_ptr<Director> director_;
};

// A key that changed would lose the stamps already stored in users' databases, so each is spelled
// out here.
TEST_F(ObjectManagerTest, EachManagerKeepsItsTimeStampUnderItsOwnKey) {
  const ActionDelegate actions(director_.get());
  struct Case {
    const ObjectManager* manager;
    std::string key;  // empty: the manager keeps no time stamp
  };
  const std::vector<Case> cases = {
      {director_->user_manager(), "user_last_time_stamp"},
      {director_->channel_manager(), "channel_last_time_stamp"},
      {director_->im_manager(), "im_last_time_stamp"},
      {director_->chat_manager(), "message_last_time_stamp"},
      {director_->star_manager(), "starTimestamp"},
      {director_->service_manager(), "service_ts"},
      {&actions, "action_last_timestamp"},
      {director_->entity_manager(), ""},
      {director_->call_manager(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.manager->LastTimestamp(), 0) << c.key << ": nothing written yet";
    EXPECT_TRUE(c.manager->UpdateTimestamp(1700000000)) << c.key;
    std::string stored;
    // Managers without a key still accept a stamp, but go on reading 0.
    if (c.key.empty()) {
      EXPECT_EQ(c.manager->LastTimestamp(), 0);
      continue;
    }
    EXPECT_EQ(c.manager->LastTimestamp(), 1700000000) << c.key;
    ASSERT_TRUE(director_->kv_table()->Get(c.key, &stored)) << c.key;
    EXPECT_EQ(stored, "1700000000");
  }
  // Seven of the nine cases have a key, so a count of 7 also shows that no manager wrote a second
  // one.
  EXPECT_EQ(director_->kv_table()->AllKeys().size(), 7u) << "entity and call write nothing";
}

TEST_F(ObjectManagerTest, StampStaysWithItsWriteWhenAnotherThreadRollsBack) {
  StampingManager manager(director_.get());
  std::thread other;
  // The write only starts the other thread and returns, so that thread competes for the database
  // just as the stamp is due.
  ASSERT_TRUE(manager.WriteThenStamp("test", 1700000000, [&] {
    // Another thread's transaction on the same connection, left to roll back.
    other = std::thread([&] {
      // Declared before the transaction and so released after it: the rollback happens while the
      // lock is still held.
      const auto lock = manager.ScopedLock();
      const ScopedTransaction transaction = manager.Transaction();
      std::unique_lock wait(manager.mutex);
      manager.other_began = true;
      manager.changed.notify_all();
      // Keeps the uncommitted transaction open until WriteThenStamp has returned, or for 5
      // seconds, so that a stamp caught in it would be rolled back.
      manager.changed.wait_for(wait, std::chrono::seconds(5),
                               [&] { return manager.stamp_returned; });
    });
    return true;
  }));
  {
    std::lock_guard lock(manager.mutex);
    manager.stamp_returned = true;
    manager.changed.notify_all();
  }
  // The rollback must be over before the stamp is read, or a lost stamp could still look present.
  other.join();
  EXPECT_EQ(manager.LastTimestamp(), 1700000000);
}

TEST_F(ObjectManagerTest, TimeStampsAreReadFromManyThreadsWhileOneWrites) {
  const ObjectManager* manager = director_->user_manager();
  // A first stamp is written before the readers start, so a value of 0 or less can only mean a
  // failed read.
  ASSERT_TRUE(manager->UpdateTimestamp(1));
  std::atomic<bool> done{false};
  std::atomic<int> unreadable{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        if (manager->LastTimestamp() <= 0) ++unreadable;
      }
    });
  }
  for (long stamp = 2; stamp < 500; ++stamp) {
    // Only the writer takes the lock here; the readers call LastTimestamp without holding it.
    const auto lock = manager->ScopedLock();
    EXPECT_TRUE(manager->UpdateTimestamp(stamp));
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unreadable, 0);
  // The loop stops before 500, so 499 is the last stamp written.
  EXPECT_EQ(manager->LastTimestamp(), 499);
}

TEST_F(ObjectManagerTest, TimeStampsAreReadAsSixtyFourBitNumbers) {
  const ObjectManager* manager = director_->user_manager();
  struct Case {
    std::string stored;
    long expected;
  };
  // 4102444800 is above 2147483647, the largest signed 32-bit number. Leading digits count
  // ("12abc" gives 12), text without any gives 0, and a number too large for 64 bits gives 0
  // rather than the nearest limit.
  for (const Case& c : std::vector<Case>{{"4102444800", 4102444800L},
                                         {"-5", -5},
                                         {"12abc", 12},
                                         {"abc", 0},
                                         {"99999999999999999999", 0}}) {
    director_->kv_table()->Set("k", c.stored);
    EXPECT_EQ(manager->LastTimestampForKey("k"), c.expected) << c.stored;
  }
  EXPECT_TRUE(manager->UpdateTimestampForKey(4102444800L, "k"));
  EXPECT_EQ(manager->LastTimestampForKey("k"), 4102444800L);
}

TEST_F(ObjectManagerTest, FailingStatementRollsBackAndFreesTheLock) {
  const ObjectManager* manager = director_->user_manager();
  sql::RecordSet table(manager->MainDatabaseHandler());
  try {
    auto lock = manager->ScopedLock();
    auto transaction = manager->Transaction();
    table.query("INSERT INTO contacts (userID, username) VALUES ('u9', 'zed')");
    // Throws, so Commit is not reached. Leaving the block destroys the transaction first, which
    // undoes the insert, and then the lock.
    table.query("INSERT INTO no_such_table VALUES (1)");
    transaction.Commit();
    ADD_FAILURE() << "the second statement should throw";
  } catch (const sql::Exception& e) {
    EXPECT_NE(e.msg().find("no such table"), std::string::npos) << e.msg();
  }
  ASSERT_TRUE(director_->main_db_mutex().try_lock()) << "the mutex is free";
  director_->main_db_mutex().unlock();
  ASSERT_TRUE(table.query("SELECT * FROM contacts WHERE userID = 'u9'"));
  EXPECT_EQ(table.count(), 0) << "the insert was rolled back";

  // SQLite refuses BEGIN inside an open transaction, so success here shows that the rollback
  // really ended the last one.
  ASSERT_TRUE(manager->BeginTransaction()) << "no transaction is left open";
  EXPECT_TRUE(manager->CommitTransaction());
}

TEST_F(ObjectManagerTest, CommittedTransactionKeepsItsRows) {
  const ObjectManager* manager = director_->chat_manager();
  sql::RecordSet table(manager->MainDatabaseHandler());
  {
    auto lock = manager->ScopedLock();
    auto transaction = manager->Transaction();
    table.query("INSERT INTO Drafts (channelId, content, timestamp) VALUES ('c1', 'hi', 1)");
    // The block then ends with the transaction already committed, and its destructor must leave
    // the row alone.
    EXPECT_TRUE(transaction.Commit());
  }
  ASSERT_TRUE(table.query("SELECT * FROM Drafts"));
  EXPECT_EQ(table.count(), 1);
}

TEST_F(ObjectManagerTest, LaterTablesUseTheirDeclaredColumns) {
  sqlite3* handle = director_->user_manager()->MainDatabaseHandler();
  // One definition serves many tables, as the name is given separately: here the member and
  // message tables of c1.
  sql::Table members(handle, "c_mem_c1", definition_channel_members);
  sql::Table messages(handle, "message_c1", definition_messages);
  EXPECT_EQ(members.getDefinition(),
            "CREATE TABLE c_mem_c1 (_ID INTEGER PRIMARY KEY, uid TEXT NOT NULL, nickname TEXT, "
            "isActive INTEGER)");
  EXPECT_EQ(messages.getDefinition(),
            "CREATE TABLE message_c1 (messageId TEXT PRIMARY KEY, fromId TEXT NOT NULL, toId "
            "TEXT NOT NULL, sessionId TEXT, content TEXT, attachment TEXT, channelType INTEGER "
            "NOT NULL, timestamp INTEGER NOT NULL, type INTEGER NOT NULL, senderType INTEGER NOT "
            "NULL, visible INTEGER NOT NULL, markdown INTEGER NOT NULL, read INTEGER NOT NULL, "
            "uid TEXT NOT NULL, entityJson TEXT, isStarred INTEGER NOT NULL, preview TEXT NOT "
            "NULL, state INTEGER NOT NULL)");
  // The text was compared above; creating the tables shows that SQLite accepts it too.
  EXPECT_TRUE(members.create());
  EXPECT_TRUE(messages.create());
}

TEST(ObjectManagerWithoutDatabaseTest, HandlerOfAClosedDatabaseIsAFailedCheck) {
  // Never initialised, so it has no open database.
  Director director;
  const StarManager manager(&director);
  std::vector<CheckFailure> failures;
  const CheckHandler previous =
      SetCheckHandler([&](const CheckFailure& failure) { failures.push_back(failure); });
  // The test's handler returns instead of stopping the program, so the call goes on and gives
  // null.
  EXPECT_EQ(manager.MainDatabaseHandler(), nullptr);
  // Put back before the assertion, which may leave the test early: the handler refers to the local
  // `failures`.
  SetCheckHandler(previous);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].function, "MainDatabaseHandler");
  EXPECT_EQ(failures[0].expression, "director_->main_db_->isOpen()");
}

}  // namespace
}  // namespace brixo
