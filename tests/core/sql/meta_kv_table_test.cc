/*
 * Checks the two small tables that hold a version pair and key-value texts, from creation through
 * changes to a reopened file. Both classes work on a borrowed SQLite handle and need InitOrDie
 * before they can store something. The tests look past the classes where it matters: at the stored
 * table definitions, at the statement text that runs, and at the check failures reported for a
 * file that is not a database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sql/kv_table.h"
#include "core/sql/meta_table.h"
#include "core/utils/check.h"
#include "sql_test_support.h"

namespace brixo::test {
namespace {

std::vector<std::string> StoredDefinitions(sqlite3* handle) {
  return ColumnTexts(handle, "select sql from sqlite_master where type = 'table' order by name");
}

TEST(MetaTableTest, CreatesItsTableOnceAndKeepsTheStoredRow) {
  TempDatabase db;
  // With no table yet, reading gives -1 instead of throwing, and it does not create the table, as
  // the next check shows.
  EXPECT_EQ(MetaTable(db.handle()).GetVersion(), -1);
  EXPECT_FALSE(MetaTable::DoesTableExist(db.handle()));
  MetaTable first(db.handle());
  ASSERT_TRUE(first.InitOrDie(7, 6));
  KvTable kv(db.handle());
  ASSERT_TRUE(kv.InitOrDie());
  // The definitions are compared letter for letter, column spelling included, because databases
  // already on disk carry them.
  EXPECT_EQ(StoredDefinitions(db.handle()),
            (std::vector<std::string>{
                "CREATE TABLE kvTable (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                "CREATE TABLE metaTable (_ID INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
                "compatitableVersion INTEGER NOT NULL)"}));
  EXPECT_TRUE(MetaTable::DoesTableExist(db.handle()));

  MetaTable later(db.handle());
  // The stored row wins over the arguments: 7 and 6 stay in the table, while this object remembers
  // 9 and 9.
  ASSERT_TRUE(later.InitOrDie(9, 9));
  EXPECT_EQ(later.GetVersion(), 7);
  EXPECT_EQ(later.GetCompatibleVersion(), 6);

  StatementTrace trace(db.handle());
  later.SetVersion(11);
  // The second traced statement is the update. Its condition names the stored version 7, but the
  // compatible version it writes is the remembered 9, so the stored 6 is lost.
  EXPECT_EQ(trace.Take().at(1),
            "update metaTable set version=11, compatitableVersion=9 WHERE version='7'");
  EXPECT_EQ(later.GetVersion(), 11);
  // Writes 8 together with the remembered version 9, which replaces the 11 stored just before.
  later.SetCompatibleVersion(8);
  EXPECT_EQ(later.GetCompatibleVersion(), 8);
  EXPECT_EQ(later.GetVersion(), 9);  // the setters write the remembered numbers

  // An empty table and a dropped one both read as -1, the same answer as before creation.
  sql::RecordSet(db.handle()).query("delete from metaTable");
  EXPECT_EQ(later.GetVersion(), -1);
  EXPECT_EQ(later.GetCompatibleVersion(), -1);
  sql::RecordSet(db.handle()).query("drop table metaTable");
  EXPECT_EQ(later.GetVersion(), -1);
}

TEST(MetaTableTest, AFileThatIsNoDatabaseFailsTheStartUpCheck) {
  const std::string path = MakeTempDir("meta") + "/garbage.db";
  std::ofstream(path) << std::string(4096, 'x');
  sql::Database database;
  // Opening succeeds because SQLite does not read the file header until the first statement, so
  // the damage first shows in InitOrDie.
  ASSERT_TRUE(database.open(path));
  std::vector<CheckFailure> failures;
  const CheckHandler previous =
      SetCheckHandler([&](const CheckFailure& failure) { failures.push_back(failure); });
  EXPECT_FALSE(MetaTable(database.getHandle()).InitOrDie(9, 9));
  EXPECT_FALSE(KvTable(database.getHandle()).InitOrDie());
  // The handler refers to the local failures list, so it is taken out before an ASSERT below can
  // leave the function.
  SetCheckHandler(previous);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].function, "InitOrDie");
  EXPECT_EQ(failures[0].expression, "success");
  EXPECT_NE(failures[0].file.find("core/sql/meta_table"), std::string::npos);
  EXPECT_NE(failures[1].file.find("core/sql/kv_table"), std::string::npos);
}

TEST(KvTableTest, SetGetReplaceAndDelete) {
  TempDatabase db;
  KvTable kv(db.handle());
  EXPECT_FALSE(kv.Set("early", "x"));
  ASSERT_TRUE(kv.InitOrDie());
  EXPECT_TRUE(kv.AllKeys().empty());

  ASSERT_TRUE(kv.Set("team", "one"));
  ASSERT_TRUE(kv.Set("team", "two"));
  std::string value;
  ASSERT_TRUE(kv.Get("team", &value));
  EXPECT_EQ(value, "two");
  EXPECT_EQ(kv.AllKeys(), std::vector<std::string>{"team"});
  // A null target asks only whether the key exists.
  EXPECT_TRUE(kv.Get("team", nullptr));
  EXPECT_FALSE(kv.Get("other", nullptr));

  // Setting an empty text removes the key: Set succeeds, Get then fails without touching its
  // output, and the key list is empty.
  ASSERT_TRUE(kv.Set("team", ""));
  value = "untouched";
  EXPECT_FALSE(kv.Get("team", &value));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(kv.AllKeys().empty());
}

TEST(KvTableTest, OddTextsRoundTripAcrossAReopen) {
  const std::string path = MakeTempDir("kv") + "/kv.db";
  // The third key is written as two literals because the letter e is also a hex digit and would
  // otherwise be read as part of the escape before it.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"O'Brien", "O'Brien"},
      {"\"quoted\"", "value with \"double\" and 'single'"},
      {"gr\xc3\xbc\xc3\x9f"
       "e",
       "\xe2\x9c\x93 ok"},
      {"x'); DROP TABLE kvTable; --", "--"},
  };
  {
    // The first connection lives only in this block, so the checks below read what reached the
    // file.
    sql::Database database;
    database.open(path);
    KvTable kv(database.getHandle());
    ASSERT_TRUE(kv.InitOrDie());
    for (const auto& [key, value] : entries) ASSERT_TRUE(kv.Set(key, value)) << key;
    // A key with a zero byte inside is refused. The key count after the reopen confirms that no
    // shortened key was stored.
    EXPECT_FALSE(kv.Set(std::string("nul\0key", 7), "v"));
  }
  sql::Database database;
  database.open(path);
  KvTable kv(database.getHandle());
  ASSERT_TRUE(kv.InitOrDie());
  EXPECT_EQ(kv.AllKeys().size(), entries.size());
  for (const auto& [key, value] : entries) {
    std::string read;
    ASSERT_TRUE(kv.Get(key, &read)) << key;
    EXPECT_EQ(read, value);
  }
}

}  // namespace
}  // namespace brixo::test
