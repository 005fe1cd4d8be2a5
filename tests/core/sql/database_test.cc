/*
 * Tests the SQLite wrapper on real database files: opening and closing, cache size, transactions,
 * and the life of a table from creation to removal. Tables and record sets work on the raw handle
 * of an open Database, so each test opens the database first and builds them from its handle.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "core/sql/sql_exception.h"
#include "core/sql/table.h"
#include "sql_test_support.h"

namespace brixo::test {
namespace {

// Leaves the key unset, so SQLite assigns it: the first row of a new table gets 1, which the test
// of reopening looks up.
sql::Record Row(const sql::Table& table, const char* title) {
  sql::Record row(table.fields());
  row.setString("title", title);
  row.setInteger("hits", 1);
  return row;
}

TEST(DatabaseTest, RowsSurviveCloseAndReopen) {
  const std::string path = MakeTempDir("db") + "/keep.db";
  {
    sql::Database database;
    EXPECT_FALSE(database.isOpen());
    ASSERT_TRUE(database.open(path));
    EXPECT_TRUE(database.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    sql::Table table(database.getHandle(), "t", kSampleFields);
    ASSERT_TRUE(table.create());
    const sql::Record row = Row(table, "stays");
    ASSERT_TRUE(table.addRecord(&row));
    database.close();
    EXPECT_FALSE(database.isOpen());
    EXPECT_EQ(database.getHandle(), nullptr);
  }
  sql::Database database;
  ASSERT_TRUE(database.open(path));
  // Built anew because closing gave up the old handle; a Table made before the close cannot be
  // used with the reopened database.
  sql::Table table(database.getHandle(), "t", kSampleFields);
  ASSERT_NE(table.getRecordByKeyId(1), nullptr);
  EXPECT_EQ(table.getTopRecord()->getValue("title")->asString(), "stays");
  EXPECT_EQ(table.getRecordByKeyId(2), nullptr);
}

// However much a connection reads, its page cache holds at most 512 KiB.
TEST(DatabaseTest, TheCacheOfPagesReadStaysSmall) {
  const std::string path = MakeTempDir("db") + "/large.db";
  sql::Database database;
  ASSERT_TRUE(database.open(path));
  sqlite3* const handle = database.getHandle();
  // Writes 2000 rows of 2000 characters, about 4 MB and so several times the cache limit.
  ASSERT_EQ(sqlite3_exec(handle,
                         "CREATE TABLE t (text TEXT); BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2000) INSERT INTO t SELECT printf('%.2000c', 'x') FROM n;"
                         "COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Reopening drops the pages cached while writing, so the figure below comes from the scan alone.
  database.close();
  ASSERT_TRUE(database.open(path));
  ASSERT_EQ(sqlite3_exec(database.getHandle(), "SELECT sum(length(text)) FROM t", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  int used = 0;
  int highest = 0;
  ASSERT_EQ(sqlite3_db_status(database.getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0),
            SQLITE_OK);
  // Without this lower bound the limit below would also hold for a cache that was hardly used. The
  // 600 leaves some room above 512 for SQLite's own bookkeeping.
  EXPECT_GT(used, 256 * 1024) << "the scan went past the cache";
  EXPECT_LE(used, 600 * 1024);
}

TEST(DatabaseTest, TransactionsCommitAndRollBack) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kSampleFields);
  ASSERT_TRUE(table.create());
  ASSERT_TRUE(db.database().transactionBegin());
  const sql::Record dropped = Row(table, "dropped");
  ASSERT_TRUE(table.addRecord(&dropped));
  ASSERT_TRUE(db.database().transactionRollback());
  EXPECT_EQ(table.totalRecordCount(), 0);

  ASSERT_TRUE(db.database().transactionBegin());
  const sql::Record kept = Row(table, "kept");
  ASSERT_TRUE(table.addRecord(&kept));
  ASSERT_TRUE(db.database().transactionCommit());
  EXPECT_EQ(table.totalRecordCount(), 1);
  // The transaction has already ended, and a commit without one throws instead of returning false.
  EXPECT_THROW(db.database().transactionCommit(), sql::Exception);
}

TEST(DatabaseTest, TablesCopyTruncateAndDrop) {
  TempDatabase db;
  sql::Table source(db.handle(), "source", kSampleFields);
  ASSERT_TRUE(source.create());
  for (const char* title : {"a", "b", "c"}) {
    const sql::Record row = Row(source, title);
    ASSERT_TRUE(source.addRecord(&row));
  }
  sql::Table copy(db.handle(), "copy", kSampleFields);
  // copy.create() is not called, so backup has to make the table as well as fill it. Later
  // truncate empties the table but keeps it, while remove drops it.
  EXPECT_TRUE(copy.backup(source));
  EXPECT_EQ(copy.totalRecordCount(), 3);
  EXPECT_TRUE(copy.truncate());
  EXPECT_EQ(copy.totalRecordCount(), 0);
  EXPECT_TRUE(copy.remove());
  EXPECT_FALSE(copy.exists());

  std::unique_ptr<sql::Table> parsed =
      sql::Table::createFromDefinition(db.handle(), "parsed", "_ID INTEGER PRIMARY KEY, v TEXT");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->getDefinition(), "CREATE TABLE parsed (_ID INTEGER PRIMARY KEY, v TEXT)");
  // A column without a type is not accepted as a definition, and the result is null.
  EXPECT_EQ(sql::Table::createFromDefinition(db.handle(), "bad", "v"), nullptr);
}

TEST(DatabaseTest, IndexesAndViewsAreNoTables) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kSampleFields);
  ASSERT_TRUE(table.create());
  // Reports success for the key column, yet the count from sqlite_master below is still 0.
  EXPECT_TRUE(table.createIndex("t_idx", "_ID"));
  EXPECT_TRUE(table.query("CREATE VIEW v AS SELECT * FROM t"));
  // The view is listed in sqlite_master under its name, so exists must also look at the kind of
  // entry.
  EXPECT_FALSE(sql::Table(db.handle(), "v", kSampleFields).exists());
  sql::RecordSet indexes(db.handle(), kSampleFields);
  indexes.query("select count(*) from sqlite_master where type = 'index'");
  EXPECT_EQ(indexes.getTopRecordFirstValue()->asInteger(), 0);
  // Each record prints as its number counted from 1, a dot, the value and CRLF; here the single
  // value is the count 0.
  EXPECT_EQ(indexes.toString(), "1. 0\r\n");
}

}  // namespace
}  // namespace brixo::test
